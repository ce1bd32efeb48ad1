#ifndef QUORVEL_TREEVIEWERLIST_H
#define QUORVEL_TREEVIEWERLIST_H
// The tree viewers a panel opened, each with the tree it shows.
//
// The framework's tree viewer keeps a plain pointer to its tree and reads it
// again at every refresh, draw and even at its own deletion. It cannot be
// told that its tree is gone, so a viewer is closed before the tree it shows
// is released: by the panel, before it lets go of a tree, and through the
// framework's cleanup list when a tree is deleted anywhere else.
#include "TObject.h"

#include <utility>
#include <vector>

class TGMainFrame;
class TTree;

namespace quorvel {

class TreeViewerList final : public TObject {
public:
   TreeViewerList();
   ~TreeViewerList() override;
   TreeViewerList(const TreeViewerList &) = delete;
   TreeViewerList &operator=(const TreeViewerList &) = delete;

   // Opens the framework's viewer on `tree` (TTree::StartViewer) and keeps
   // it. The viewer belongs to the framework: the user closes it, or this
   // list does when its tree goes.
   void Open(TTree *tree);
   // Closes the viewers of `tree`.
   void CloseFor(const TTree *tree);
   // Closes the viewers of every tree read from `dir` (a file about to close).
   void CloseIn(const TObject *dir);
   void CloseAll();
   int Count() const { return static_cast<int>(fViewers.size()); }

   // A kept viewer the user closed is forgotten; the viewers of a tree
   // deleted are closed.
   void RecursiveRemove(TObject *obj) override;

private:
   void Close(std::size_t i);

   std::vector<std::pair<TGMainFrame *, const TTree *>> fViewers;
};

} // namespace quorvel

#endif
