#include "TreeFileWriter.h"

#include "FileReplacement.h"
#include "RootFileName.h"

#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TTree.h"

#include <cstdio>
#include <memory>

namespace quorvel {

namespace {

// Writes the clone into `file`, which is the current directory.
bool WriteClone(TTree *tree, TFile &file)
{
   TTree *copy = tree->CloneTree(-1);
   if (!copy || copy->Write() <= 0)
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
   bool ok = WriteClone(tree, *file);
   file.reset();
   keep.reset();
   return ok && out.Commit();
}

} // namespace quorvel
