#ifndef QUORVEL_TREEFOLLOWER_H
#define QUORVEL_TREEFOLLOWER_H
// Keeps a tree up to date with its table: each Update extracts, with the
// query, corrections and tagging of the tree's provenance record, only the
// rows newer than the newest reading in the tree, and returns the tree with
// them appended and the window's end moved to now. A failed update (server
// down, timeout) returns no tree and leaves the caller's tree as it was.
//
// Rows of the newest second are asked for again, since the table may have
// received more of them after the last update; those the tree already holds
// (same values in every leaf) are not added twice. Rows stamped earlier than
// the newest reading when they arrive are not looked for.
//
//    quorvel::TreeFollower follower;
//    quorvel::FollowUpdate u = follower.Update(tree, std::time(nullptr));
//    if (u.tree) { replace tree by u.tree.release(); } else puts(u.problem.c_str());

#include "Rtypes.h"

#include <memory>
#include <string>

class TTree;

namespace quorvel {

class AlignmentCalibration;
struct ProvenanceRecord;

struct FollowUpdate {
   std::unique_ptr<TTree> tree; // in memory, in no directory; null on failure
   Long64_t added = 0;          // rows appended
   std::string problem;         // why there is no tree
};

class TreeFollower {
public:
   TreeFollower();
   ~TreeFollower();
   TreeFollower(const TreeFollower &) = delete;
   TreeFollower &operator=(const TreeFollower &) = delete;

   // The first tree of the record's source: its extraction over [t1, now].
   FollowUpdate Start(const ProvenanceRecord &source, long long t1, long long now);
   // `current` (unchanged) with the rows up to `now` appended, in a new tree.
   // Unless `trusted` (the caller's own tree, or the user has accepted its
   // record and cut), its record must be one an extraction writes, without a
   // cut (RecordedQuery): nobody here can confirm one.
   FollowUpdate Update(TTree *current, long long now, bool trusted = false);

private:
   AlignmentCalibration &Calibration(int tableFlag);

   std::unique_ptr<AlignmentCalibration> fCalibration;
};

// The branch holding a table's reading time ("stime", "tsec" for flag 1);
// null for a table flag that reads the whole table and has no window.
const char *TimeBranch(int tableFlag);

} // namespace quorvel

#endif
