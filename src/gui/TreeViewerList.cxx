#include "TreeViewerList.h"

#include "TDirectory.h"
#include "TGClient.h"
#include "THashList.h"
#include "TList.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTimer.h"
#include "TTree.h"
#include "TGFrame.h"

#include <algorithm>

namespace quorvel {

namespace {

// The tree viewers on the screen; owned by the framework. Known by class
// name only: the viewer's library is loaded when a viewer starts, and this
// library does not depend on it.
std::vector<TGMainFrame *> ViewersOnScreen()
{
   std::vector<TGMainFrame *> found;
   if (!gClient)
      return found;
   for (TObject *o : *gClient->GetListOfWindows())
      if (o->InheritsFrom("TTreeViewer"))
         if (auto *f = dynamic_cast<TGMainFrame *>(o))
            found.push_back(f);
   return found;
}

// A viewer the user closed is deleted by a single-shot timer a little
// later; once deleted here, that timer must not reach it.
void CancelPendingDeletion(TGMainFrame *v)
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
   const std::vector<TGMainFrame *> before = ViewersOnScreen();
   tree->StartViewer();
   for (TGMainFrame *v : ViewersOnScreen()) {
      if (std::find(before.begin(), before.end(), v) != before.end())
         continue;
      v->SetBit(kMustCleanup);
      fViewers.emplace_back(v, tree);
   }
}

void TreeViewerList::Close(std::size_t i)
{
   TGMainFrame *v = fViewers[i].first;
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
