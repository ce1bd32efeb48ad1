/*
 * Binds the branches of an alignment tree to plain members, so that the values of an entry can be
 * used directly once it is read. The constructor takes a tree or opens the default one, and Init
 * and Notify hand the same slot table to the shared support functions, which also do the reading,
 * printing and looping. Texts are bound to separate text objects and copied from there into the
 * fixed-size members.
 */
#include "tolven.h"

#include "SensorReaderSupport.h"
#include "WorkFiles.h"

#include "TTree.h"

ClassImp(tolven);

tolven::tolven(TTree *tree) : fChain(nullptr), fCurrent(-1)
{
   fRefused = 0;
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

   // If no default tree comes back either, Init returns at once and the reader keeps a null fChain
   // with the zeroed members above.
   if (!tree)
      tree = quorvel::SensorReaderSupport::OpenDefaultTree(quorvel::kAlignmentTreeFile);
   Init(tree);
}

tolven::~tolven()
{
   quorvel::SensorReaderSupport::ReleaseTree(fChain);
}

// Ties each branch name to the variable it fills and to its TBranch pointer, for binding and
// refreshing alike. The slots of "name" and "ctime" point at the text objects, so the char arrays
// change only when CopyTexts runs.
std::vector<quorvel::SensorReaderSupport::Slot> tolven::Slots()
{
   return {
      {"since_t", &since_t, &b_since_t},
      {"till_t", &till_t, &b_till_t},
      {"name", &fNameText, &b_name},
      {"chanid", &chanid, &b_chanid},
      {"seqnr", &seqnr, &b_seqnr},
      {"glob_err", &glob_err, &b_glob_err},
      {"anal_err", &anal_err, &b_anal_err},
      {"stime", &stime, &b_stime},
      {"ctime", &fCtimeText, &b_ctime},
      {"x", &x, &b_x},
      {"y", &y, &b_y},
      {"scale", &scale, &b_scale},
      {"rotZ", &rotZ, &b_rotZ},
      {"x_err", &x_err, &b_x_err},
      {"y_err", &y_err, &b_y_err},
      {"scale_err", &scale_err, &b_scale_err},
      {"rotZ_err", &rotZ_err, &b_rotZ_err},
      {"chapos", &chapos, &b_chapos},
      {"bolnr", &bolnr, &b_bolnr},
   };
}

void tolven::Init(TTree *tree)
{
   if (!tree)
      return;
   fChain = tree;
   fCurrent = -1;
   // MakeClass mode lets branches be read into plain members, so it is set before the slots are
   // bound.
   fChain->SetMakeClass(1);
   fRefused = quorvel::SensorReaderSupport::BindSlots(fChain, Slots(), "tolven::Init");
   Notify();
}

Bool_t tolven::Notify()
{
   if (fChain)
      fRefused = quorvel::SensorReaderSupport::RefreshSlots(fChain, Slots(), "tolven::Notify");
   return kTRUE;
}

void tolven::CopyTexts()
{
   fNameText.CopyTo(name, sizeof(name));
   fCtimeText.CopyTo(ctime, sizeof(ctime));
}

Int_t tolven::GetEntry(Int_t entry)
{
   return quorvel::SensorReaderSupport::GetEntry(*this, fChain, entry);
}

Int_t tolven::LoadTree(Int_t entry)
{
   bool notify = false;
   Int_t centry = quorvel::SensorReaderSupport::LoadTree(fChain, entry, fCurrent, notify);
   // Moving to another tree of a chain brings other TBranch objects, so the slots must be
   // refreshed before the next read.
   if (notify)
      Notify();
   return centry;
}

void tolven::Show(Int_t entry)
{
   quorvel::SensorReaderSupport::Show(*this, fChain, entry);
}

Int_t tolven::Cut(Int_t)
{
   return 1;
}

void tolven::Loop()
{
   quorvel::SensorReaderSupport::Loop(*this, fChain);
}
