#ifndef QUORVEL_ALIGNMENTWINDOW_H
#define QUORVEL_ALIGNMENTWINDOW_H
// The alignment entries the merge works on, read from the alignment tree's
// reader once each.

#include "Rtypes.h"

class tolven;

namespace quorvel {

// Values of one alignment entry, kept while the group step reads the others.
struct AlignmentEntry {
   ULong64_t since_t, till_t;
   // Whole as the alignment tree holds them, up to the merged tree's 49
   // characters: the reader's own members keep only the first 9 and 8.
   char name[50], ctime[50];
   Int_t chanid, seqnr, glob_err, anal_err, stime, chapos, bolnr;
   Double_t x, y, scale, rotZ, x_err, y_err, scale_err, rotZ_err;

   // The values of the entry the reader holds.
   void Take(const tolven &t);
};

// The alignment entries around the current one, each read from the tree
// once. The group step looks up to twelve entries ahead, and the entry loop
// comes back to every one of them; reading through the reader each time cost
// three quarters of a read more per entry.
class AlignmentWindow {
public:
   // reader: of a tree of n entries; it must outlive the window.
   AlignmentWindow(tolven &reader, int n);

   // Entry k, or null outside the tree. Loading an entry beyond the end
   // changes nothing in the reader, so a group reaching past the end would
   // see its previous channel again and fail its test: null says the same.
   // The entry is owned by the window and valid until the window reads an
   // entry sixteen or more places away.
   const AlignmentEntry *At(int k);

private:
   static constexpr int kSize = 16; // more than the 13 entries k .. k + 12
   tolven &fReader;
   int fN;
   AlignmentEntry fSlot[kSize];
   int fIndex[kSize];
};

} // namespace quorvel

#endif
