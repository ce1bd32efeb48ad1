#include "SensorReaderSupport.h"

#include "QuorvelReaderText.h"

#include "TBranch.h"

#include "TChain.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TROOT.h"

namespace quorvel {
namespace SensorReaderSupport {

int BindSlots(TTree *tree, const std::vector<Slot> &slots, const char *where)
{
   int refused = 0;
   for (const Slot &s : slots) {
      if (quorvel::CheckBranchShape(tree, s.name, s.typeName, where) == quorvel::BranchShape::kRefused) {
         ++refused;
         continue;
      }
      if (s.text)
         s.text->Bind(tree, s.name);
      else
         tree->SetBranchAddress(s.name, s.address);
   }
   return refused;
}

int RefreshSlots(TTree *tree, const std::vector<Slot> &slots, const char *where)
{
   int refused = 0;
   for (const Slot &s : slots) {
      *s.branch = tree->GetBranch(s.name);
      if (*s.branch && quorvel::CheckBranchShape(tree, s.name, s.typeName, nullptr) == quorvel::BranchShape::kRefused) {
         ++refused;
         // Refused at binding time it was never bound (and a tree of the
         // caller's keeps its own address); bound, it is the chain that
         // carried the binding over into a tree of another shape.
         if (IsChain(tree) && (*s.branch)->GetAddress()) {
            quorvel::CheckBranchShape(tree, s.name, s.typeName, where);
            (*s.branch)->ResetAddress();
         }
         if (s.text)
            s.text->Unbind();
         continue;
      }
      // A tree of a chain may hold longer texts than the one before it.
      if (s.text)
         s.text->Fit(tree, s.name);
   }
   return refused;
}

bool IsChain(TTree *tree)
{
   return tree->IsA() == TChain::Class();
}

TTree *OpenDefaultTree(const char *fileName)
{
   // Opening a file makes it the current directory; keep the caller's, so
   // that objects created afterwards do not land in (and die with) this file.
   TDirectory::TContext keepCurrentDirectory;
   TFile *file = dynamic_cast<TFile *>(gROOT->GetListOfFiles()->FindObject(fileName));
   bool opened = false;
   if (!file) {
      file = new TFile(fileName, "", "", 1);
      opened = true;
      if (file->IsZombie()) {
         delete file;
         return nullptr;
      }
   }
   TTree *tree = dynamic_cast<TTree *>(file->Get("tree"));
   if (!tree && opened)
      delete file;
   return tree;
}

void ReleaseTree(TTree *&tree)
{
   if (!tree)
      return;
   TFile *file = IsChain(tree) ? nullptr : tree->GetCurrentFile();
   if (file) {
      // Deleting the file closes it and releases the tree with it.
      delete file;
   } else {
      // A chain or a tree in memory outlives the reader: its branches must
      // stop writing into the reader's members once these are gone.
      tree->ResetBranchAddresses();
   }
   tree = nullptr;
}

Int_t LoadTree(TTree *tree, Int_t entry, Int_t &current, bool &notify)
{
   notify = false;
   if (!tree)
      return -5;
   Long64_t centry = tree->LoadTree(entry);
   if (centry < 0 || !IsChain(tree))
      return static_cast<Int_t>(centry);
   auto *chain = static_cast<TChain *>(tree);
   if (chain->GetTreeNumber() != current) {
      current = chain->GetTreeNumber();
      notify = true;
   }
   return static_cast<Int_t>(centry);
}

} // namespace SensorReaderSupport
} // namespace quorvel
