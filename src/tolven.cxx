#include "tolven.h"

#include "TChain.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

ClassImp(tolven);

namespace {
const char *const kDefaultFile = "tolven.root";

bool IsChain(TTree *tree)
{
   return tree->IsA() == TChain::Class();
}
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

   if (!tree) {
      // Opening a file makes it the current directory; keep the caller's, so
      // that objects created afterwards do not land in (and die with) this file.
      TDirectory::TContext keepCurrentDirectory;
      TFile *file = dynamic_cast<TFile *>(gROOT->GetListOfFiles()->FindObject(kDefaultFile));
      bool opened = false;
      if (!file) {
         file = new TFile(kDefaultFile, "", "", 1);
         opened = true;
         if (file->IsZombie()) {
            delete file;
            file = nullptr;
         }
      }
      if (file) {
         tree = dynamic_cast<TTree *>(file->Get("tree"));
         if (!tree && opened)
            delete file;
      }
   }
   Init(tree);
}

tolven::~tolven()
{
   if (!fChain)
      return;
   // A chain owns and closes its files itself; deleting its current file here
   // would free it twice.
   if (IsChain(fChain))
      return;
   // Deleting the file closes it and releases the tree with it.
   delete fChain->GetCurrentFile();
   fChain = nullptr;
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
   if (!fChain)
      return 0;
   // Let a chain change tree through LoadTree, so that Notify sizes the text
   // buffers for the new tree before anything is read into them.
   if (IsChain(fChain) && LoadTree(entry) < 0)
      return 0;
   Int_t nbytes = fChain->GetEntry(entry, 0);
   if (nbytes > 0)
      CopyTexts();
   return nbytes;
}

Int_t tolven::LoadTree(Int_t entry)
{
   if (!fChain)
      return -5;
   Long64_t centry = fChain->LoadTree(entry);
   if (centry < 0)
      return static_cast<Int_t>(centry);
   if (!IsChain(fChain))
      return static_cast<Int_t>(centry);
   auto *chain = static_cast<TChain *>(fChain);
   if (chain->GetTreeNumber() != fCurrent) {
      fCurrent = chain->GetTreeNumber();
      Notify();
   }
   return static_cast<Int_t>(centry);
}

void tolven::Show(Int_t entry)
{
   if (!fChain)
      return;
   if (entry >= 0 && IsChain(fChain))
      LoadTree(entry);
   fChain->Show(entry, 20);
   // Show reads the entry into the members; the texts follow suit.
   if (entry >= 0 && fChain->GetReadEntry() == entry)
      CopyTexts();
}

Int_t tolven::Cut(Int_t)
{
   return 1;
}

void tolven::Loop()
{
   if (!fChain)
      return;
   Int_t nentries = static_cast<Int_t>(fChain->GetEntries());
   Long64_t nbytes = 0;
   for (Int_t jentry = 0; jentry < nentries; ++jentry) {
      if (LoadTree(jentry) < 0)
         break;
      nbytes += GetEntry(jentry);
   }
   (void)nbytes;
}
