#ifndef QUORVEL_MERGEPAGETREES_H
#define QUORVEL_MERGEPAGETREES_H
// The small in-memory trees the deformation pages draw from, filled by the
// merge's entry loop, and the values of the entries the pages select.

#include "MergedField.h"
#include "TolvenTempaMerge.h"

#include <vector>

class TTree;

namespace quorvel {

// The marker the summary pages draw with; the merged tree keeps it in its
// file.
void MarkPageTree(TTree &tree);

// The summary pages draw, for each chamber position, the entries of its first
// in-plane sensor: a thirty-sixth of the merged tree each. Drawing them from
// the merged tree meant fifty passes over every entry, each reading and
// inflating its baskets again. Instead the entry loop copies the entries of
// those five sensors, with the fifteen fields the pages use, into small
// in-memory trees bound to the same value slots; the draws there select the
// same entries in the same order and make the same histograms and graphs.
// The summed quantities of the entries the pages select are kept as they
// come, so that their spreads add up in the order of a draw.
class MergePageTrees {
public:
   // fields: the merge's value slots; they must outlive this object.
   explicit MergePageTrees(std::vector<MergedField> &fields);
   ~MergePageTrees();
   MergePageTrees(const MergePageTrees &) = delete;
   MergePageTrees &operator=(const MergePageTrees &) = delete;

   // After the merged tree's Fill: the same values, if the entry is one of
   // the five sensors (the name as the merged tree holds it).
   void Fill();
   // The tree of a chamber position; owned by this object.
   TTree *Tree(int page) const { return fTree[page]; }
   // Mean and RMS of a summed quantity over the entries the page selects.
   Spread SpreadOf(int page, int quantity) const;

private:
   TTree *fTree[5] = {};
   const char *fName[5] = {};
   const char *fNameSlot = nullptr;
   const Int_t *fAnalErr = nullptr, *fGlobErr = nullptr;
   const Double_t *fRotZ = nullptr, *fChis = nullptr;
   const Double_t *fSummed[kSummedQuantities] = {};
   std::vector<double> fValues[5][kSummedQuantities];
};

} // namespace quorvel

#endif
