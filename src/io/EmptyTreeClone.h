#ifndef QUORVEL_EMPTYTREECLONE_H
#define QUORVEL_EMPTYTREECLONE_H
// An empty copy of a tree (TTree::CloneTree(0)) that can be made of a tree of
// any size. CloneTree streams the whole tree object into one buffer to copy
// it, and a tree kept in memory carries its baskets inside that object: past
// the 1 GB a streamed object may have, the copy comes back garbled (branches
// lost, or a crash). Here the baskets are set aside while the structure is
// copied; the copy is reset by CloneTree anyway, so it is the same as before.

class TTree;

namespace quorvel {

// The empty copy, in the current directory (which owns it, as with
// CloneTree), with tree's branches, leaves, user-info and settings; null if
// ROOT could not make it. Fill it with copy->CopyEntries(&tree).
TTree *CloneEmptyTree(TTree &tree);

} // namespace quorvel

#endif
