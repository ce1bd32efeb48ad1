#ifndef QUORVEL_TREECOMPARISON_H
#define QUORVEL_TREECOMPARISON_H
// Entry by entry comparison of two trees of the same layout, by the values
// of their leaves as text (all values of an array leaf, a character leaf up
// to its NUL), so that a number compares bit for bit as it prints. The order
// of the entries does not count (a query without an order returns its rows
// in any): identical entries pair up wherever they stand, the others by
// their first leaf and then in their order, and a differing entry is named
// by its number in `before`. An entry of `before` with no partner left
// differs in every leaf; entries only in `after` show in the counts alone.
//
//    quorvel::TreeDifference d = quorvel::CompareTrees(before, after, 10);
//    if (d.Identical()) ...

#include "Rtypes.h"

#include <string>
#include <vector>

class TTree;

namespace quorvel {

struct EntryDifference {
   Long64_t entry;
   std::vector<std::string> leaves; // the leaves whose values differ
};

struct TreeDifference {
   Long64_t entriesBefore = 0, entriesAfter = 0;
   Long64_t differing = 0;                         // entries of both trees that differ
   std::vector<EntryDifference> first;             // the first differing entries, at most as asked
   std::vector<std::string> onlyBefore, onlyAfter; // leaves found in one tree only
   bool Identical() const
   {
      return entriesBefore == entriesAfter && differing == 0 && onlyBefore.empty() && onlyAfter.empty();
   }
};

TreeDifference CompareTrees(TTree *before, TTree *after, std::size_t listed);

// The values of one entry, leaf by leaf in the tree's leaf order, as text;
// reads the entry into the tree's own buffers.
std::vector<std::string> EntryTexts(TTree *tree, Long64_t entry);

} // namespace quorvel

#endif
