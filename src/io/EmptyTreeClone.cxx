#include "EmptyTreeClone.h"

#include "TBranch.h"
#include "TObjArray.h"
#include "TTree.h"

#include <csignal>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

// The baskets of every branch of a tree, out of their branches for as long
// as this lives.
class BasketsAside {
public:
   explicit BasketsAside(TTree &tree) { TakeFrom(*tree.GetListOfBranches()); }
   ~BasketsAside()
   {
      for (Held &h : fHeld) {
         for (auto &slot : h.baskets)
            h.list->AddAt(slot.second, slot.first);
         h.list->SetLast(h.last);
      }
   }
   BasketsAside(const BasketsAside &) = delete;
   BasketsAside &operator=(const BasketsAside &) = delete;

private:
   struct Held {
      TObjArray *list;
      Int_t last;
      std::vector<std::pair<Int_t, TObject *>> baskets;
   };

   void TakeFrom(TObjArray &branches)
   {
      for (TObject *o : branches) {
         auto *branch = static_cast<TBranch *>(o);
         Take(*branch->GetListOfBaskets());
         TakeFrom(*branch->GetListOfBranches());
      }
   }

   void Take(TObjArray &baskets)
   {
      Held h{&baskets, baskets.GetLast(), {}};
      for (Int_t i = 0; i < baskets.GetSize(); ++i)
         if (TObject *b = baskets.UncheckedAt(i))
            h.baskets.emplace_back(i, b);
      for (auto &slot : h.baskets)
         baskets.RemoveAt(slot.first);
      fHeld.push_back(std::move(h));
   }

   std::vector<Held> fHeld;
};

// Holds back SIGINT, SIGTERM and SIGHUP while it lives: ROOT's interrupt
// handler jumps to the prompt without unwinding, and a tree left without its
// baskets would have lost its data. A signal that came meanwhile is handled
// as soon as they are back.
class SignalsHeld {
public:
   SignalsHeld()
   {
      sigset_t held;
      sigemptyset(&held);
      for (int sig : {SIGINT, SIGTERM, SIGHUP})
         sigaddset(&held, sig);
      pthread_sigmask(SIG_BLOCK, &held, &fPrevious);
   }
   ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &fPrevious, nullptr); }
   SignalsHeld(const SignalsHeld &) = delete;
   SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
   sigset_t fPrevious;
};

} // namespace

TTree *CloneEmptyTree(TTree &tree)
{
   SignalsHeld signals;
   BasketsAside aside(tree);
   return tree.CloneTree(0);
}

} // namespace quorvel
