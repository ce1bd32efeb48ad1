#ifndef QUORVEL_FOLLOW_H
#define QUORVEL_FOLLOW_H
// One step of following a table: the first tree of a source record, or a
// tree brought up to date with the rows that came since its newest reading
// (TreeFollower). A failed step leaves the caller's tree as it was.
//
//    quorvel::TreeFollower follower;
//    quorvel::FollowResult r = quorvel::Follow(follower, {tree, std::time(nullptr)});
//    if (r) tree = r.Value().tree.release(); else puts(r.Reason().c_str());

#include "Result.h"
#include "TreeFollower.h"

#include "Rtypes.h"

#include <memory>

class TTree;

namespace quorvel {

struct ProvenanceRecord;

struct FollowRequest {
   // The tree to bring up to date (the caller's, unchanged); null: the
   // first tree of `source` over [start, now].
   TTree *tree = nullptr;
   long long now = 0; // UNIX seconds
   // `tree` is the caller's own, or the user has accepted its record and
   // cut; else a record with a cut is refused (nobody here can confirm it).
   bool trusted = false;
   const ProvenanceRecord *source = nullptr; // the caller's
   long long start = 0;
};

struct FollowedTree {
   std::unique_ptr<TTree> tree; // in memory, in no directory
   Long64_t added = 0;          // rows appended
};

// The new tree, or why there is none (a record that may not be followed, the
// server down, a timeout).
using FollowResult = Result<FollowedTree>;

FollowResult Follow(TreeFollower &follower, const FollowRequest &request);

} // namespace quorvel

#endif
