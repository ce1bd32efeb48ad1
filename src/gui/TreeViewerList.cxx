#include "TreeViewerList.h"

#include "TDirectory.h"
#include "TGClient.h"
#include "THashList.h"
#include "TList.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTimer.h"
#include "TTree.h"
#include "TTreeViewer.h"

#include <algorithm>

namespace quorvel {

namespace {

// The viewer of `tree` that is not yet in `known`; owned by the framework.
TTreeViewer *NewViewerOf(const TTree *tree, const std::vector<std::pair<TTreeViewer *, const TTree *>> &known)
{
   TTreeViewer *found = nullptr;
   if (!gClient)
      return nullptr;
   for (TObject *o : *gClient->GetListOfWindows()) {
      // By name: the viewer's library is loaded only when a viewer starts.
      if (!o->InheritsFrom("TTreeViewer"))
         continue;
      auto *v = static_cast<TTreeViewer *>(o);
      if (v->GetTree() != tree)
         continue;
      bool isKnown = std::any_of(known.begin(), known.end(), [v](const auto &k) { return k.first == v; });
      if (!isKnown)
         found = v;
   }
   return found;
}

// A viewer the user closed is deleted by a single-shot timer a little
// later; once deleted here, that timer must not reach it.
void CancelPendingDeletion(TTreeViewer *v)
{
   TGWindow *w = v;
   TIter next(gSystem->GetListOfTimers());
   while (TObject *o = next())
      if (auto *t = dynamic_cast<TTimer *>(o))
         t->Disconnect("Timeout()", w, "ReallyDelete()");
}

} // namespace

TreeViewerList::TreeViewerList()
{
   R__LOCKGUARD(gROOTMutex);
   gROOT->GetListOfCleanups()->Add(this);
}

TreeViewerList::~TreeViewerList()
{
   CloseAll();
   R__LOCKGUARD(gROOTMutex);
   gROOT->GetListOfCleanups()->Remove(this);
}

void TreeViewerList::Open(TTree *tree)
{
   if (!tree)
      return;
   // So that this list hears of the tree's deletion wherever it happens.
   tree->SetBit(kMustCleanup);
   tree->StartViewer();
   if (TTreeViewer *v = NewViewerOf(tree, fViewers)) {
      v->SetBit(kMustCleanup);
      fViewers.emplace_back(v, tree);
   }
}

void TreeViewerList::Close(std::size_t i)
{
   TTreeViewer *v = fViewers[i].first;
   fViewers.erase(fViewers.begin() + i);
   // At once, not through the window's delayed deletion: the viewer must be
   // gone before its tree is.
   CancelPendingDeletion(v);
   delete v;
}

void TreeViewerList::CloseFor(const TTree *tree)
{
   for (std::size_t i = fViewers.size(); i-- > 0;)
      if (i < fViewers.size() && fViewers[i].second == tree)
         Close(i);
}

void TreeViewerList::CloseIn(const TObject *dir)
{
   if (!dir)
      return;
   for (std::size_t i = fViewers.size(); i-- > 0;) {
      if (i >= fViewers.size())
         continue;
      const TTree *t = fViewers[i].second;
      if (t && static_cast<const TObject *>(const_cast<TTree *>(t)->GetDirectory()) == dir)
         Close(i);
   }
}

void TreeViewerList::CloseAll()
{
   while (!fViewers.empty())
      Close(fViewers.size() - 1);
}

void TreeViewerList::RecursiveRemove(TObject *obj)
{
   if (!obj)
      return;
   for (std::size_t i = fViewers.size(); i-- > 0;) {
      if (i >= fViewers.size())
         continue;
      if (fViewers[i].first == obj)
         fViewers.erase(fViewers.begin() + i);
      else if (fViewers[i].second == obj)
         Close(i);
   }
}

} // namespace quorvel
