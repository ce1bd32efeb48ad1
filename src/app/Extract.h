#ifndef QUORVEL_EXTRACT_H
#define QUORVEL_EXTRACT_H
// One extraction of a conditions table into a tree, without a panel: the
// request names the data type and the window, the result holds the tree
// (corrected and tagged as the panel's are) and its provenance record, or
// the reason nothing was made.
//
//    quorvel::ExtractRequest q{0, "2004-07-01 12:00", "2004-07-01 13:00"};
//    quorvel::ExtractResult r = quorvel::Extract(q);
//    if (r) r.Value().tree->Draw("x");

#include "Provenance.h"
#include "Result.h"

#include <memory>
#include <string>

class TTree;

namespace quorvel {

// One end of a window: local "YYYY-MM-DD hh:mm[:ss]" of the process's time
// zone, or UNIX seconds.
struct WindowEnd {
   WindowEnd(const char *local) : text(local ? local : "") {}
   WindowEnd(const std::string &local) : text(local) {}
   WindowEnd(long long unixSeconds) : seconds(unixSeconds), isText(false) {}
   WindowEnd(int unixSeconds) : seconds(unixSeconds), isText(false) {}

   std::string text;
   long long seconds = 0;
   bool isText = true;
};

struct ExtractRequest {
   int dataType;           // 0 to 4, the panel's data types that have a table
   WindowEnd start, end;   // the window [start, end)
   std::string fields = "*";
   std::string cut;        // the general cut; empty: none
};

struct ExtractedTree {
   // Not an aggregate: PyROOT would offer a member-wise initialiser, which
   // cannot copy the tree's owner and makes the interpreter print an error.
   ExtractedTree() {}

   std::unique_ptr<TTree> tree; // in memory, owned by whoever holds this
   ProvenanceRecord record;     // the record the tree carries
   std::string table;           // the table it came from

   // The tree, now owned by the caller; null once taken.
   TTree *TakeTree() { return tree.release(); }
};

using ExtractResult = Result<ExtractedTree>;

// The window's ends as UNIX seconds, or the reason they are refused (an end
// that does not read as a date, a year outside the ones taken, a start not
// before the end).
Result<std::pair<long long, long long>> ReadWindow(const WindowEnd &start, const WindowEnd &end);

ExtractResult Extract(const ExtractRequest &request);

} // namespace quorvel

#endif
