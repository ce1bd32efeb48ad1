#ifndef QUORVEL_STIMEBINDING_H
#define QUORVEL_STIMEBINDING_H
// The reading time "stime" of a tree's entries, for the macros that read it
// into a variable of their own; the binding is undone when the binding goes,
// so the tree never writes into a dead frame.

#include "Rtypes.h"

class TBranch;
class TTree;

namespace quorvel {

class StimeBinding {
public:
   // The tree stays the caller's and must outlive the binding.
   explicit StimeBinding(TTree *tree);
   ~StimeBinding();
   StimeBinding(const StimeBinding &) = delete;
   StimeBinding &operator=(const StimeBinding &) = delete;

   // Reads entry i of the "stime" branch only (other branches may be bound
   // to memory of their own readers); a missing entry gives 0.
   int Read(Long64_t i);
   int Value() const { return fStime; }

private:
   TTree *fTree;
   TBranch *fBranch = nullptr;
   bool fBound = false;
   Int_t fStime = 0;
};

} // namespace quorvel

#endif
