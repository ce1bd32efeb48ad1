#ifndef QUORVEL_BENCH_MERGEFLOOR_H
#define QUORVEL_BENCH_MERGEFLOOR_H
// The write floor of the merge: its output tree filled and written with
// nothing else. The branches (names, leaf lists, order) and every entry are
// taken from a "dcs.root" the merge wrote and held in memory, so that the
// timed part only copies an entry into the branch buffers, fills, compresses
// and writes, with the tree and file settings of the merge and on its
// thread pool. The same
// branch-by-branch copy saves an extracted tree for the browser benchmark.

#include "ImplicitMTScope.h"
#include "QuorvelSettings.h"

#include "TBranch.h"
#include "TError.h"
#include "TFile.h"
#include "TLeaf.h"
#include "TObjArray.h"
#include "TTree.h"

#include <cstring>
#include <string>
#include <vector>

namespace bench {

class MergeFloor {
public:
   // Reads the tree "tree" of path; false if it has none or a leaf type
   // this copy does not know.
   bool Load(const char *path)
   {
      TFile in(path);
      TTree *t = in.Get<TTree>("tree");
      if (!t || !Bind(*t))
         return false;
      fEntries = t->GetEntries();
      fData.assign(size_t(fEntries) * fEntrySize, 0);
      for (Long64_t k = 0; k < fEntries; ++k) {
         t->GetEntry(k);
         memcpy(&fData[size_t(k) * fEntrySize], fBuffer.data(), fEntrySize);
      }
      return fEntries > 0;
   }

   // Writes the entries of src to a new tree of the same name, title and
   // branches in path, one entry at a time. Unlike CloneTree, which streams
   // the whole tree object, this also copies a tree held in memory whose
   // baskets pass the 1 GB a streamed object may have.
   bool CopyTree(TTree &src, const char *path)
   {
      if (!Bind(src))
         return false;
      TFile out(path, "recreate");
      auto *t = MakeTree(src.GetName(), src.GetTitle(), out);
      for (Long64_t k = 0; k < src.GetEntries(); ++k) {
         src.GetEntry(k);
         t->Fill();
      }
      src.ResetBranchAddresses();
      out.Write();
      out.Close();
      return true;
   }

   Long64_t Entries() const { return fEntries; }
   size_t Branches() const { return fColumns.size(); }

   // Fills and writes every entry into path at compression 1, the merge's
   // tree title, split level and basket size, on the thread pool the merge
   // compresses on.
   void Write(const char *path)
   {
      quorvel::ImplicitMTScope pool(quorvel::QuorvelSettings::MergeThreads());
      TFile out(path, "recreate", "", 1);
      TTree *t = MakeTree("tree", "MySql plot", out);
      t->SetImplicitMT(pool.Active());
      for (Long64_t k = 0; k < fEntries; ++k) {
         memcpy(fBuffer.data(), &fData[size_t(k) * fEntrySize], fEntrySize);
         t->Fill();
      }
      out.Write();
      out.Close();
   }

private:
   struct Column {
      std::string name, leaflist;
      size_t offset;
   };

   // Room for one value of a leaf type; texts get the merge's 50 characters
   // and more.
   static size_t Bytes(const std::string &type)
   {
      if (type == "Double_t" || type == "ULong64_t" || type == "Long64_t")
         return 8;
      if (type == "Int_t")
         return 8; // kept 8-aligned
      if (type == "Char_t")
         return 64;
      return 0;
   }

   // Columns and buffers for the branches of t, t's addresses set to them.
   bool Bind(TTree &t)
   {
      fColumns.clear();
      fEntrySize = 0;
      for (TObject *o : *t.GetListOfBranches()) {
         auto *b = static_cast<TBranch *>(o);
         auto *leaf = static_cast<TLeaf *>(b->GetListOfLeaves()->At(0));
         const size_t bytes = Bytes(leaf->GetTypeName());
         if (bytes == 0)
            return false;
         fColumns.push_back({b->GetName(), b->GetTitle(), fEntrySize});
         fEntrySize += bytes;
      }
      fBuffer.assign(fEntrySize, 0);
      for (const Column &c : fColumns)
         t.SetBranchAddress(c.name.c_str(), &fBuffer[c.offset]);
      return true;
   }

   // A tree in out with the bound columns as branches; owned by out.
   TTree *MakeTree(const char *name, const char *title, TFile &out)
   {
      auto *t = new TTree(name, title, 99, &out);
      const Int_t level = gErrorIgnoreLevel;
      gErrorIgnoreLevel = kError; // the "C50" descriptors warn, as in the merge
      for (const Column &c : fColumns)
         t->Branch(c.name.c_str(), &fBuffer[c.offset], c.leaflist.c_str(), 32000);
      gErrorIgnoreLevel = level;
      return t;
   }

   std::vector<Column> fColumns;
   std::vector<char> fBuffer, fData;
   size_t fEntrySize = 0;
   Long64_t fEntries = 0;
};

} // namespace bench

#endif
