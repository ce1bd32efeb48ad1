#ifndef QUORVEL_TREESUMMARY_H
#define QUORVEL_TREESUMMARY_H
// The summary of a tree on the terminal, as TTree::Print("") gives it, for
// trees of any size.
//
// ROOT measures the "Total" sizes of a tree by streaming the whole tree into
// one buffer, and once more each branch. A tree kept in memory carries all
// its baskets in that stream: past the 1073741822 bytes a byte count holds
// ROOT prints errors, past 2 GB the buffer cannot grow and ROOT aborts the
// process. Below the limit the summary is ROOT's own; above it the same
// lines, with the streamed sizes worked out from the baskets instead
// (TreeStreamEstimate) and the rest taken from the tree's counters. A tree
// of plain branches held in memory, whose estimate is exact, is shown from
// the estimate at every size: the same lines as ROOT's, without streaming
// every basket.
//
//    quorvel::PrintTreeSummary(*tree);

#include "Rtypes.h"

class TTree;

namespace quorvel {

// Streamed size up to which the summary is ROOT's own: safely below the
// 1073741822 bytes of a byte count, also for trees whose estimate is not
// exact (see TreeStreamEstimate).
constexpr Long64_t kTreeSummaryStreamLimit = 1000000000;

// The summary of tree on standard output: tree.Print("") when the tree's
// streamed size is below limit, else (and for a tree of plain branches in
// memory) the same lines with estimated sizes.
void PrintTreeSummary(TTree &tree, Long64_t limit = kTreeSummaryStreamLimit);

// The number of bytes TTree::Print would stream to measure tree, worked out
// from its baskets without streaming them. Exact for trees of plain
// branches, the trees this system makes; other branch classes stream fields
// of their own that it leaves out, some bytes per branch.
Long64_t TreeStreamEstimate(TTree &tree);

} // namespace quorvel

#endif
