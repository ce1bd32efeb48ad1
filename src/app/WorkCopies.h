#ifndef QUORVEL_WORKCOPIES_H
#define QUORVEL_WORKCOPIES_H
// The extractions of a session that keeps its trees in a TreeMaker, as the
// panel does, and the work copies the merge reads: every alignment tree is
// also written to "tolven.root", every temperature tree to "tempa.root".
// A copy whose writing failed still holds an earlier extraction: it is
// remembered as stale until a copy into it succeeds.
//
//    quorvel::WorkCopies copies;
//    auto r = copies.Extract(*maker, {dataType, table, from, to});
//    status->SetText((r ? r.Value().status : r.Reason()).c_str());

#include "Result.h"
#include "TimeWindow.h"

#include <set>
#include <string>

class TTree;
class TreeMaker;

namespace quorvel {

struct ExtractionRequest;

struct SessionExtraction {
   TTree *tree = nullptr; // owned by the TreeMaker, released by its next extraction
   std::string copied;    // the work copy written, if any
   std::string status;    // what the status line shows
};

class WorkCopies {
public:
   // The window's own checks, as the panel has always made them before it
   // reads anything else: the refusal is on the terminal too.
   static Result<TimeWindow> CheckWindow(const LocalDateTime &from, const LocalDateTime &to);

   // The extraction of `request` (its window already checked) into `maker`,
   // whose tree it becomes, with `dataType` for the record, then the work
   // copy of its table flag. Refused, with the status line's text, when no
   // tree was made; a copy that failed is named in the status of the tree.
   Result<SessionExtraction> Extract(TreeMaker &maker, int dataType, const ExtractionRequest &request);

   // The copies that hold an earlier extraction.
   const std::set<std::string> &Stale() const { return fStale; }

private:
   // False, with the reason on the terminal, when the copy failed.
   bool WriteCopy(TTree &tree, const char *name);
   std::string Copy(TTree &tree, int tableFlag, std::string &copied);

   std::set<std::string> fStale;
};

} // namespace quorvel

#endif
