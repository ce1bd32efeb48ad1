#include "tolven.h"

#include "SensorReaderSupport.h"

#include "TTree.h"

ClassImp(tolven);

namespace {
const char *const kDefaultFile = "tolven.root";
} // namespace

tolven::tolven(TTree *tree) : fChain(nullptr), fCurrent(-1)
{
   since_t = 0;
   till_t = 0;
   name[0] = '\0';
   chanid = 0;
   seqnr = 0;
   glob_err = 0;
   anal_err = 0;
   stime = 0;
   ctime[0] = '\0';
   x = 0;
   y = 0;
   scale = 0;
   rotZ = 0;
   x_err = 0;
   y_err = 0;
   scale_err = 0;
   rotZ_err = 0;
   chapos = 0;
   bolnr = 0;
   b_since_t = nullptr;
   b_till_t = nullptr;
   b_name = nullptr;
   b_chanid = nullptr;
   b_seqnr = nullptr;
   b_glob_err = nullptr;
   b_anal_err = nullptr;
   b_stime = nullptr;
   b_ctime = nullptr;
   b_x = nullptr;
   b_y = nullptr;
   b_scale = nullptr;
   b_rotZ = nullptr;
   b_x_err = nullptr;
   b_y_err = nullptr;
   b_scale_err = nullptr;
   b_rotZ_err = nullptr;
   b_chapos = nullptr;
   b_bolnr = nullptr;

   if (!tree)
      tree = SensorReaderSupport::OpenDefaultTree(kDefaultFile);
   Init(tree);
}

tolven::~tolven()
{
   SensorReaderSupport::ReleaseTree(fChain);
}

void tolven::Init(TTree *tree)
{
   if (!tree)
      return;
   fChain = tree;
   fCurrent = -1;
   fChain->SetMakeClass(1);

   fChain->SetBranchAddress("since_t", &since_t);
   fChain->SetBranchAddress("till_t", &till_t);
   fNameText.Bind(fChain, "name");
   fChain->SetBranchAddress("chanid", &chanid);
   fChain->SetBranchAddress("seqnr", &seqnr);
   fChain->SetBranchAddress("glob_err", &glob_err);
   fChain->SetBranchAddress("anal_err", &anal_err);
   fChain->SetBranchAddress("stime", &stime);
   fCtimeText.Bind(fChain, "ctime");
   fChain->SetBranchAddress("x", &x);
   fChain->SetBranchAddress("y", &y);
   fChain->SetBranchAddress("scale", &scale);
   fChain->SetBranchAddress("rotZ", &rotZ);
   fChain->SetBranchAddress("x_err", &x_err);
   fChain->SetBranchAddress("y_err", &y_err);
   fChain->SetBranchAddress("scale_err", &scale_err);
   fChain->SetBranchAddress("rotZ_err", &rotZ_err);
   fChain->SetBranchAddress("chapos", &chapos);
   fChain->SetBranchAddress("bolnr", &bolnr);
   Notify();
}

Bool_t tolven::Notify()
{
   if (!fChain)
      return kTRUE;
   b_since_t = fChain->GetBranch("since_t");
   b_till_t = fChain->GetBranch("till_t");
   b_name = fChain->GetBranch("name");
   b_chanid = fChain->GetBranch("chanid");
   b_seqnr = fChain->GetBranch("seqnr");
   b_glob_err = fChain->GetBranch("glob_err");
   b_anal_err = fChain->GetBranch("anal_err");
   b_stime = fChain->GetBranch("stime");
   b_ctime = fChain->GetBranch("ctime");
   b_x = fChain->GetBranch("x");
   b_y = fChain->GetBranch("y");
   b_scale = fChain->GetBranch("scale");
   b_rotZ = fChain->GetBranch("rotZ");
   b_x_err = fChain->GetBranch("x_err");
   b_y_err = fChain->GetBranch("y_err");
   b_scale_err = fChain->GetBranch("scale_err");
   b_rotZ_err = fChain->GetBranch("rotZ_err");
   b_chapos = fChain->GetBranch("chapos");
   b_bolnr = fChain->GetBranch("bolnr");
   // A tree of a chain may hold longer texts than the one before it.
   fNameText.Fit(fChain, "name");
   fCtimeText.Fit(fChain, "ctime");
   return kTRUE;
}

void tolven::CopyTexts()
{
   fNameText.CopyTo(name, sizeof(name));
   fCtimeText.CopyTo(ctime, sizeof(ctime));
}

Int_t tolven::GetEntry(Int_t entry)
{
   return SensorReaderSupport::GetEntry(*this, fChain, entry);
}

Int_t tolven::LoadTree(Int_t entry)
{
   bool notify = false;
   Int_t centry = SensorReaderSupport::LoadTree(fChain, entry, fCurrent, notify);
   if (notify)
      Notify();
   return centry;
}

void tolven::Show(Int_t entry)
{
   SensorReaderSupport::Show(*this, fChain, entry);
}

Int_t tolven::Cut(Int_t)
{
   return 1;
}

void tolven::Loop()
{
   SensorReaderSupport::Loop(*this, fChain);
}
