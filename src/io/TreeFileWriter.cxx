#include "TreeFileWriter.h"

#include "EmptyTreeClone.h"
#include "FileReplacement.h"
#include "RootFileName.h"

#include "TBranch.h"
#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TLeaf.h"
#include "TObjArray.h"
#include "TTree.h"

#include <cstdio>
#include <memory>

namespace quorvel {

namespace {

// Every entry of branch is in a basket that has a place in the file.
bool HasAllBaskets(TBranch &branch, Long64_t entries)
{
   const Int_t written = branch.GetWriteBasket();
   if (branch.GetEntries() != entries || (written > 0 && branch.GetBasketEntry()[written] != entries))
      return false;
   for (Int_t i = 0; i < written; ++i)
      if (branch.GetBasketSeek(i) == 0 || branch.GetBasketBytes()[i] <= 0)
         return false;
   return true;
}

// A message and false unless the tree of source's name in the file at work
// (to become target) has all entries of source in every leaf, each basket
// before the last one placed in the file. A copy can fill all its entries
// and still lose branches or baskets on the way to the file; its own entry
// count then looks right.
bool IsWholeCopy(TTree &source, const std::string &work, const std::string &target)
{
   const char *path = target.c_str();
   RootFileName name(work);
   if (!name.Ok())
      return false;
   TDirectory::TContext keep;
   TFile file(name.Name().c_str(), "read");
   name.Release();
   auto *copy = file.IsZombie() ? nullptr : file.Get<TTree>(source.GetName());
   if (!copy) {
      Error("WriteTreeFile", "the tree written to %s cannot be read back", path);
      return false;
   }
   const Long64_t entries = source.GetEntries();
   TObjArray *leaves = source.GetListOfLeaves();
   TObjArray *written = copy->GetListOfLeaves();
   if (copy->GetEntries() != entries || written->GetEntriesFast() != leaves->GetEntriesFast()) {
      Error("WriteTreeFile", "%s holds %lld entries and %d leaves instead of %lld and %d", path, copy->GetEntries(),
            written->GetEntriesFast(), entries, leaves->GetEntriesFast());
      return false;
   }
   for (TObject *o : *written) {
      TBranch *branch = static_cast<TLeaf *>(o)->GetBranch();
      if (!HasAllBaskets(*branch, entries)) {
         Error("WriteTreeFile", "branch %s in %s has lost entries", branch->GetName(), path);
         return false;
      }
   }
   return true;
}

// Writes the copy into `file`, which is the current directory.
bool WriteCopy(TTree *tree, TFile &file)
{
   TTree *copy = CloneEmptyTree(*tree);
   if (!copy)
      return false;
   copy->CopyEntries(tree, -1);
   if (copy->Write() <= 0)
      return false;
   if (copy->GetEntries() != tree->GetEntries()) {
      Error("WriteTreeFile", "only %lld of the %lld entries of the tree could be read", copy->GetEntries(),
            tree->GetEntries());
      return false;
   }
   file.Close();
   return !file.TestBit(TFile::kWriteError);
}

} // namespace

bool WriteTreeFile(TTree *tree, const std::string &target, const char *where)
{
   if (!tree)
      return false;
   FileReplacement out(target, where);
   if (!out.Ok())
      return false;
   // A work file left by an earlier process of the same id would be
   // replaced through the link, not written into.
   std::remove(out.WorkPath().c_str());
   RootFileName name(out.WorkPath());
   if (!name.Ok())
      return false;

   // The file and the directory context live on the heap: ROOT's interrupt
   // handler jumps back to the prompt without unwinding, and ROOT's list of
   // files and the directory's list of contexts must then not point into a
   // dead stack frame. (After such a jump they are merely leaked, and the
   // file is closed with the others at exit.)
   auto keep = std::make_unique<TDirectory::TContext>();
   auto file = std::make_unique<TFile>(name.Name().c_str(), "recreate", "", 1);
   name.Release();
   if (file->IsZombie())
      return false;
   file->cd();
   bool ok = WriteCopy(tree, *file);
   file.reset();
   keep.reset();
   return ok && IsWholeCopy(*tree, out.WorkPath(), target) && out.Commit();
}

} // namespace quorvel
