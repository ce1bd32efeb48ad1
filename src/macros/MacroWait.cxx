#include "MacroWait.h"

#include "MacroWaitBar.h"

#include "TSysEvtHandler.h"
#include "TSystem.h"
#include "TTimer.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace quorvel {

namespace {

std::atomic<bool> gWaiting{false};
std::atomic<int> gWaits{0};
volatile std::sig_atomic_t gInterrupted = 0;

// One character from standard input, read when it is there, so the
// session's events go on while the user thinks.
class TerminalKey final : public TFileHandler {
public:
   TerminalKey() : TFileHandler(0, kRead) {}
   // The framework calls either, as its version has it.
   Bool_t ReadNotify() override { return Take(); }
   Bool_t Notify() override { return Take(); }
   bool fAnswered = false;
   bool fEnd = false;

private:
   Bool_t Take()
   {
      char c;
      const ssize_t n = read(0, &c, 1);
      if (n < 0 && (errno == EINTR || errno == EAGAIN))
         return kTRUE;
      fAnswered = true;
      fEnd = n <= 0;
      return kTRUE;
   }
};

// Ctrl-C during the wait stops the run. Called from the signal handler
// itself: it only notes the interrupt.
class InterruptKey final : public TSignalHandler {
public:
   InterruptKey() : TSignalHandler(kSigInterrupt, kFALSE) {}
   Bool_t Notify() override
   {
      gInterrupted = 1;
      return kTRUE;
   }
};

// The prompt's own reader of standard input would take the Return as a
// command line, and its interrupt handler would jump back to the prompt
// past the run; both are set aside for the wait and active again after it.
class PromptAside {
public:
   PromptAside()
   {
      for (TObject *o : *gSystem->GetListOfFileHandlers()) {
         auto *h = static_cast<TFileHandler *>(o);
         if (h->GetFd() == 0)
            SetAside(h);
      }
      for (TObject *o : *gSystem->GetListOfSignalHandlers()) {
         auto *h = static_cast<TSignalHandler *>(o);
         if (h->GetSignal() == kSigInterrupt)
            SetAside(h);
      }
   }
   ~PromptAside()
   {
      for (TSysEvtHandler *h : fAside)
         h->Activate();
   }
   PromptAside(const PromptAside &) = delete;
   PromptAside &operator=(const PromptAside &) = delete;

private:
   void SetAside(TSysEvtHandler *h)
   {
      if (!h->IsActive())
         return;
      h->DeActivate();
      fAside.push_back(h);
   }
   std::vector<TSysEvtHandler *> fAside;
};

// The handlers of the wait, in place for its length.
class WaitHandlers {
public:
   WaitHandlers()
   {
      gInterrupted = 0;
      gSystem->AddFileHandler(&fKey);
      gSystem->AddSignalHandler(&fInterrupt);
      // An interrupt noted in the signal handler does not end a round of
      // events by itself; the tick does.
      fTick.TurnOn();
   }
   ~WaitHandlers()
   {
      fTick.TurnOff();
      gSystem->RemoveSignalHandler(&fInterrupt);
      gSystem->RemoveFileHandler(&fKey);
   }
   WaitHandlers(const WaitHandlers &) = delete;
   WaitHandlers &operator=(const WaitHandlers &) = delete;
   const TerminalKey &Key() const { return fKey; }

private:
   PromptAside fAside;
   TerminalKey fKey;
   InterruptKey fInterrupt;
   TTimer fTick{50};
};

MacroWait::EAnswer Answer(const TerminalKey &key, MacroWaitBar *bar, const std::function<bool()> &gone,
                          bool &answered)
{
   answered = true;
   if (gInterrupted)
      return MacroWait::kInterrupt;
   if (gone())
      return MacroWait::kGone;
   if (key.fAnswered)
      return key.fEnd ? MacroWait::kEndOfInput : MacroWait::kNext;
   if (bar && bar->TakeNext())
      return MacroWait::kNext;
   answered = false;
   return MacroWait::kNext;
}

} // namespace

MacroWait::EAnswer MacroWait::ForPage(MacroWaitBar *bar, const std::function<bool()> &gone)
{
   gSystem->ProcessEvents();
   std::fflush(stdout);
   ++gWaits;
   if (fcntl(0, F_GETFD) == -1)
      return kEndOfInput; // no standard input at all
   if (bar)
      bar->TakeNext(); // a press before the wait is not an answer to it
   WaitHandlers handlers;
   gWaiting = true;
   EAnswer answer = kNext;
   for (bool answered = false;;) {
      answer = Answer(handlers.Key(), bar, gone, answered);
      if (answered)
         break;
      gSystem->InnerLoop();
   }
   gWaiting = false;
   return answer;
}

bool MacroWait::Waiting()
{
   return gWaiting;
}

int MacroWait::Count()
{
   return gWaits;
}

} // namespace quorvel
