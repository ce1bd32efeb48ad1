/*
 * Chooses between updating the given tree and starting a first one from a source record; the tree
 * wins when both are set, and the follower's problem text becomes the refusal.
 */
#include "Follow.h"

#include "Provenance.h"

#include "TTree.h"

#include <utility>

namespace quorvel {

FollowResult Follow(TreeFollower &follower, const FollowRequest &request)
{
   if (!request.tree && !request.source)
      return FollowResult::Refused("no tree to follow: extract one first");
   FollowUpdate u = request.tree ? follower.Update(request.tree, request.now, request.trusted)
                                 : follower.Start(*request.source, request.start, request.now);
   if (!u.tree)
      return FollowResult::Refused(u.problem);
   return FollowResult::Done({std::move(u.tree), u.added});
}

} // namespace quorvel
