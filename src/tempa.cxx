/*
 * Reads the entries of a ROOT tree or chain into plain members, one for each branch. Init binds
 * the members to the branches, Notify looks up the branch pointers for the tree now loaded, and
 * LoadTree calls Notify again when a chain moves to another tree. The text branch takes a detour:
 * it is read into fChamberText, whose buffer is fitted to each tree, and CopyTexts then brings it
 * into the fixed array chamber. Without a tree fChain stays null, and the methods return early.
 */
#include "tempa.h"

#include "TChain.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

namespace {
const char *const kDefaultFile = "tempa.root";

// Compares the exact class, which is what makes the static_cast to TChain in LoadTree valid.
bool IsChain(TTree *tree)
{
   return tree->IsA() == TChain::Class();
}
} // namespace

// Without a tree from the caller, looks for one named "tree" in the default file, first among the
// files ROOT already has open. If none is found, the object is still built, but with no tree to
// read.
tempa::tempa(TTree *tree) : fChain(nullptr), fCurrent(-1)
{
   // Gives the members defined values until the first entry is read.
   since_t = 0;
   till_t = 0;
   chamber[0] = '\0';
   seqnr = 0;
   stime = 0;
   T00 = 0;
   T01 = 0;
   T02 = 0;
   T03 = 0;
   T04 = 0;
   T05 = 0;
   T06 = 0;
   T07 = 0;
   T08 = 0;
   T09 = 0;
   T10 = 0;
   T11 = 0;
   T12 = 0;
   T13 = 0;
   T14 = 0;
   T15 = 0;
   T16 = 0;
   T17 = 0;
   T18 = 0;
   T19 = 0;
   T20 = 0;
   T21 = 0;
   T22 = 0;
   T23 = 0;
   T24 = 0;
   T25 = 0;
   T26 = 0;
   T27 = 0;
   T28 = 0;
   T29 = 0;
   b_since_t = nullptr;
   b_till_t = nullptr;
   b_chamber = nullptr;
   b_seqnr = nullptr;
   b_stime = nullptr;
   b_T00 = nullptr;
   b_T01 = nullptr;
   b_T02 = nullptr;
   b_T03 = nullptr;
   b_T04 = nullptr;
   b_T05 = nullptr;
   b_T06 = nullptr;
   b_T07 = nullptr;
   b_T08 = nullptr;
   b_T09 = nullptr;
   b_T10 = nullptr;
   b_T11 = nullptr;
   b_T12 = nullptr;
   b_T13 = nullptr;
   b_T14 = nullptr;
   b_T15 = nullptr;
   b_T16 = nullptr;
   b_T17 = nullptr;
   b_T18 = nullptr;
   b_T19 = nullptr;
   b_T20 = nullptr;
   b_T21 = nullptr;
   b_T22 = nullptr;
   b_T23 = nullptr;
   b_T24 = nullptr;
   b_T25 = nullptr;
   b_T26 = nullptr;
   b_T27 = nullptr;
   b_T28 = nullptr;
   b_T29 = nullptr;

   if (!tree) {
      // Opening a file makes it the current directory; keep the caller's, so
      // that objects created afterwards do not land in (and die with) this file.
      TDirectory::TContext keepCurrentDirectory;
      TFile *file = dynamic_cast<TFile *>(gROOT->GetListOfFiles()->FindObject(kDefaultFile));
      bool opened = false;
      if (!file) {
         file = new TFile(kDefaultFile, "", "", 1);
         opened = true;
         // A TFile that could not be opened still exists as an object, marked as a zombie, and has
         // to be deleted.
         if (file->IsZombie()) {
            delete file;
            file = nullptr;
         }
      }
      if (file) {
         tree = dynamic_cast<TTree *>(file->Get("tree"));
         // Only a file opened just above is deleted; one found already open is still in use
         // elsewhere.
         if (!tree && opened)
            delete file;
      }
   }
   Init(tree);
}

tempa::~tempa()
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

// A null tree leaves the object as it was.
void tempa::Init(TTree *tree)
{
   if (!tree)
      return;
   fChain = tree;
   // Tree numbers in a chain start at 0, so -1 makes the first LoadTree call Notify.
   fCurrent = -1;
   // Must precede the addresses: in this mode ROOT writes the leaf data straight to them, without
   // looking for the class of a branch.
   fChain->SetMakeClass(1);

   fChain->SetBranchAddress("since_t", &since_t);
   fChain->SetBranchAddress("till_t", &till_t);
   // Bound to the helper's buffer and not to chamber, because the array cannot grow when a tree
   // holds longer texts.
   fChamberText.Bind(fChain, "chamber");
   fChain->SetBranchAddress("seqnr", &seqnr);
   fChain->SetBranchAddress("stime", &stime);
   fChain->SetBranchAddress("T00", &T00);
   fChain->SetBranchAddress("T01", &T01);
   fChain->SetBranchAddress("T02", &T02);
   fChain->SetBranchAddress("T03", &T03);
   fChain->SetBranchAddress("T04", &T04);
   fChain->SetBranchAddress("T05", &T05);
   fChain->SetBranchAddress("T06", &T06);
   fChain->SetBranchAddress("T07", &T07);
   fChain->SetBranchAddress("T08", &T08);
   fChain->SetBranchAddress("T09", &T09);
   fChain->SetBranchAddress("T10", &T10);
   fChain->SetBranchAddress("T11", &T11);
   fChain->SetBranchAddress("T12", &T12);
   fChain->SetBranchAddress("T13", &T13);
   fChain->SetBranchAddress("T14", &T14);
   fChain->SetBranchAddress("T15", &T15);
   fChain->SetBranchAddress("T16", &T16);
   fChain->SetBranchAddress("T17", &T17);
   fChain->SetBranchAddress("T18", &T18);
   fChain->SetBranchAddress("T19", &T19);
   fChain->SetBranchAddress("T20", &T20);
   fChain->SetBranchAddress("T21", &T21);
   fChain->SetBranchAddress("T22", &T22);
   fChain->SetBranchAddress("T23", &T23);
   fChain->SetBranchAddress("T24", &T24);
   fChain->SetBranchAddress("T25", &T25);
   fChain->SetBranchAddress("T26", &T26);
   fChain->SetBranchAddress("T27", &T27);
   fChain->SetBranchAddress("T28", &T28);
   fChain->SetBranchAddress("T29", &T29);
   // For a plain tree this is the one call to Notify made in this class, since LoadTree makes it
   // only for chains.
   Notify();
}

// Branch pointers belong to a single tree, so after a chain has changed trees the old ones must
// not be used. The member addresses need no renewal here, as a chain passes them on to each tree
// it loads.
Bool_t tempa::Notify()
{
   if (!fChain)
      return kTRUE;
   b_since_t = fChain->GetBranch("since_t");
   b_till_t = fChain->GetBranch("till_t");
   b_chamber = fChain->GetBranch("chamber");
   b_seqnr = fChain->GetBranch("seqnr");
   b_stime = fChain->GetBranch("stime");
   b_T00 = fChain->GetBranch("T00");
   b_T01 = fChain->GetBranch("T01");
   b_T02 = fChain->GetBranch("T02");
   b_T03 = fChain->GetBranch("T03");
   b_T04 = fChain->GetBranch("T04");
   b_T05 = fChain->GetBranch("T05");
   b_T06 = fChain->GetBranch("T06");
   b_T07 = fChain->GetBranch("T07");
   b_T08 = fChain->GetBranch("T08");
   b_T09 = fChain->GetBranch("T09");
   b_T10 = fChain->GetBranch("T10");
   b_T11 = fChain->GetBranch("T11");
   b_T12 = fChain->GetBranch("T12");
   b_T13 = fChain->GetBranch("T13");
   b_T14 = fChain->GetBranch("T14");
   b_T15 = fChain->GetBranch("T15");
   b_T16 = fChain->GetBranch("T16");
   b_T17 = fChain->GetBranch("T17");
   b_T18 = fChain->GetBranch("T18");
   b_T19 = fChain->GetBranch("T19");
   b_T20 = fChain->GetBranch("T20");
   b_T21 = fChain->GetBranch("T21");
   b_T22 = fChain->GetBranch("T22");
   b_T23 = fChain->GetBranch("T23");
   b_T24 = fChain->GetBranch("T24");
   b_T25 = fChain->GetBranch("T25");
   b_T26 = fChain->GetBranch("T26");
   b_T27 = fChain->GetBranch("T27");
   b_T28 = fChain->GetBranch("T28");
   b_T29 = fChain->GetBranch("T29");
   // A tree of a chain may hold longer texts than the one before it.
   fChamberText.Fit(fChain, "chamber");
   return kTRUE;
}

// Has to follow each read of an entry; until then chamber still shows the text of the one before.
void tempa::CopyTexts()
{
   fChamberText.CopyTo(chamber, sizeof(chamber));
}

// Returns the number of bytes read, and 0 if there is no tree or the chain cannot load the entry.
// For a chain, entry counts over all its trees.
Int_t tempa::GetEntry(Int_t entry)
{
   if (!fChain)
      return 0;
   // Let a chain change tree through LoadTree, so that Notify sizes the text
   // buffers for the new tree before anything is read into them.
   if (IsChain(fChain) && LoadTree(entry) < 0)
      return 0;
   Int_t nbytes = fChain->GetEntry(entry, 0);
   // If nothing was read, chamber keeps its earlier text.
   if (nbytes > 0)
      CopyTexts();
   return nbytes;
}

// Returns the entry's number within its own tree, or a negative code on failure, with -5 for a
// missing tree. In a chain of two trees with 100 entries each, entry 150 gives 50; fCurrent goes
// from 0 to 1, and Notify runs.
Int_t tempa::LoadTree(Int_t entry)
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

void tempa::Show(Int_t entry)
{
   if (!fChain)
      return;
   // Loading first lets Notify fit the text buffer to the right tree before Show reads into it. A
   // negative entry skips this, as ROOT then prints the current values without reading.
   if (entry >= 0 && IsChain(fChain))
      LoadTree(entry);
   // The 20 limits how many elements of an array are printed.
   fChain->Show(entry, 20);
   // Show reads the entry into the members; the texts follow suit.
   if (entry >= 0 && fChain->GetReadEntry() == entry)
      CopyTexts();
}

Int_t tempa::Cut(Int_t)
{
   return 1;
}

// Walks through all entries in order, leaving each one in the members until the next is read, and
// stops at the first that cannot be loaded.
void tempa::Loop()
{
   if (!fChain)
      return;
   Int_t nentries = static_cast<Int_t>(fChain->GetEntries());
   Long64_t nbytes = 0;
   for (Int_t jentry = 0; jentry < nentries; ++jentry) {
      if (LoadTree(jentry) < 0)
         break;
      // Takes the number in the whole chain, not the local one LoadTree returned: 150 in the
      // example above, not 50. For a chain GetEntry calls LoadTree again, but the tree is
      // unchanged by then, so Notify does not run twice.
      nbytes += GetEntry(jentry);
   }
   (void)nbytes;
}
