#ifndef QUORVEL_TEST_MACRO_SCREEN_H
#define QUORVEL_TEST_MACRO_SCREEN_H
// What a user sees while a paging macro waits: standard input becomes a
// pipe, and at every wait a helper thread screenshots the macro's canvas
// window from outside the process, then answers the wait with a Return.
// One wait can close the canvas window instead, as the window manager's
// close button does.

#include "MacroWait.h"

#include "TCanvas.h"
#include "TCanvasImp.h"
#include "TGClient.h"
#include "TGFrame.h"
#include "TRootCanvas.h"
#include "TImage.h"
#include "TList.h"
#include "TTimer.h"
#include "TVirtualPad.h"
#include "TVirtualX.h"
#include "GuiTypes.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace macro_screen {

void CloseWindowOf(TCanvas *canvas);

// True while the main thread of process pid is blocked waiting for input:
// in read(2) on its standard input, or in select(2) or poll(2), as the
// event loop of a macro's wait is.
inline bool MainThreadWaitsForInput(pid_t pid)
{
   std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall");
   std::string nr, fd;
   in >> nr >> fd;
   return (nr == "0" && fd == "0x0") || nr == "7" || nr == "23" || nr == "270" || nr == "271";
}

// Standard input from a pipe for the object's length, as a user at the
// terminal: Return() types one.
class PipedStdin {
public:
   PipedStdin()
   {
      int p[2];
      if (pipe(p) != 0)
         return;
      fflush(stdin);
      fSaved = dup(0);
      dup2(p[0], 0);
      close(p[0]);
      clearerr(stdin);
      fWrite = p[1];
   }
   ~PipedStdin() { Restore(); }
   PipedStdin(const PipedStdin &) = delete;
   PipedStdin &operator=(const PipedStdin &) = delete;
   bool Ok() const { return fWrite >= 0; }
   bool Return() const { return fWrite >= 0 && write(fWrite, "\n", 1) == 1; }
   // Standard input is back to what it was.
   void Restore()
   {
      if (fWrite < 0)
         return;
      close(fWrite);
      fWrite = -1;
      dup2(fSaved, 0);
      close(fSaved);
      clearerr(stdin);
   }

private:
   int fSaved = -1, fWrite = -1;
};

class WaitWatcher {
public:
   // dir: where the screenshots go (wait<N>.png). canvas: where the macro
   // stores its canvas (read at each wait). closeAt: the wait (1-based) at
   // which the window is closed, 0 for none.
   WaitWatcher(const std::string &dir, TCanvas *const *canvas, int closeAt = 0)
      : fDir(dir), fCanvas(canvas), fCloseAt(closeAt)
   {
      if (fIn.Ok())
         fThread = std::thread([this] { Loop(); });
   }
   ~WaitWatcher() { Stop(); }

   // Ends the watch: standard input is back to what it was.
   void Stop()
   {
      if (!fThread.joinable())
         return;
      fDone = true;
      fThread.join();
      fIn.Restore();
   }
   int Waits() const { return fWaits; }
   std::string Shot(int wait) const { return fDir + "/wait" + std::to_string(wait) + ".png"; }

private:
   void Loop()
   {
      int answered = quorvel::MacroWait::Count();
      while (!fDone) {
         if (!quorvel::MacroWait::Waiting() || quorvel::MacroWait::Count() == answered) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
         }
         answered = quorvel::MacroWait::Count();
         const int wait = ++fWaits;
         TCanvas *canvas = *fCanvas;
         if (canvas) {
            const Window_t id = gVirtualX->GetWindowID(canvas->GetCanvasID());
            char cmd[512];
            snprintf(cmd, sizeof cmd, "timeout 20 import -window 0x%lx '%s' 2>/dev/null", (unsigned long)id,
                     Shot(wait).c_str());
            if (system(cmd) != 0)
               fprintf(stderr, "screenshot of wait %d failed\n", wait);
            if (wait == fCloseAt) {
               // The close alone ends the wait.
               CloseWindowOf(canvas);
               continue;
            }
         }
         if (!fIn.Return())
            return;
      }
   }
   PipedStdin fIn;
   std::string fDir;
   TCanvas *const *fCanvas;
   int fCloseAt;
   std::atomic<bool> fDone{false};
   std::atomic<int> fWaits{0};
   std::thread fThread;
};

// Standard input from a pipe the test writes to, as a user at the terminal.
class StdinPipe {
public:
   StdinPipe()
   {
      if (fIn.Ok())
         fWatchdog = std::thread([this] { Watch(); });
   }
   ~StdinPipe()
   {
      if (!fWatchdog.joinable())
         return;
      fDone = true;
      fWatchdog.join();
   }
   StdinPipe(const StdinPipe &) = delete;
   StdinPipe &operator=(const StdinPipe &) = delete;
   void Return()
   {
      if (!fIn.Return())
         fprintf(stderr, "no Return written\n");
   }
   // Waits that nothing in the session answered within 10 s: the user at
   // the terminal gave up and pressed Return.
   int Rescued() const { return fRescued; }

private:
   void Watch()
   {
      int seen = -1, tenths = 0;
      while (!fDone) {
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         const int now = quorvel::MacroWait::Count();
         tenths = quorvel::MacroWait::Waiting() && now == seen ? tenths + 1 : 0;
         seen = now;
         if (tenths == 100) {
            ++fRescued;
            Return();
         }
      }
   }
   PipedStdin fIn;
   std::atomic<bool> fDone{false};
   std::atomic<int> fRescued{0};
   std::thread fWatchdog;
};

// A timer of the session's own event loop, looking every 20 ms for a
// macro's wait: at each new one it calls action(wait) (1-based, counted from
// the timer's making), which does what the user does meanwhile; a false
// answer is followed by a Return at the terminal.
class OnEachWait : public TTimer {
public:
   OnEachWait(StdinPipe &in, std::function<bool(int)> action)
      : TTimer(20), fIn(in), fAction(std::move(action)), fSeen(quorvel::MacroWait::Count())
   {
      TurnOn();
   }
   ~OnEachWait() override { TurnOff(); }
   Bool_t Notify() override
   {
      if (quorvel::MacroWait::Waiting() && quorvel::MacroWait::Count() != fSeen) {
         fSeen = quorvel::MacroWait::Count();
         if (!fAction(++fWaits))
            fIn.Return();
      }
      Reset();
      return kTRUE;
   }
   int Waits() const { return fWaits; }

private:
   StdinPipe &fIn;
   std::function<bool(int)> fAction;
   int fSeen;
   int fWaits = 0;
};

// A click of the first mouse button in the middle of frame, made by the X
// server as for a user's mouse; the session sees it when it next looks.
inline bool ClickOn(const TGFrame *frame)
{
   Int_t x = 0, y = 0;
   Window_t child;
   gVirtualX->TranslateCoordinates(frame->GetId(), gClient->GetDefaultRoot()->GetId(), frame->GetWidth() / 2,
                                   frame->GetHeight() / 2, x, y, child);
   gVirtualX->Update(1);
   return system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str()) == 0;
}

// Pixels that are not the white background, inside each pad of canvas as
// it lies in the screenshot of its drawing area (pads 1..N in order).
inline std::vector<int> InkPerPad(TCanvas *canvas, const std::string &png)
{
   std::vector<int> ink;
   TImage *img = TImage::Open(png.c_str());
   if (!img)
      return ink;
   const int w = img->GetWidth(), h = img->GetHeight();
   UInt_t *argb = img->GetArgbArray();
   for (int n = 1;; ++n) {
      TVirtualPad *pad = canvas->GetPad(n);
      if (!pad)
         break;
      const int x0 = int(pad->GetAbsXlowNDC() * w) + 2;
      const int x1 = int((pad->GetAbsXlowNDC() + pad->GetAbsWNDC()) * w) - 2;
      const int y0 = int((1 - pad->GetAbsYlowNDC() - pad->GetAbsHNDC()) * h) + 2;
      const int y1 = int((1 - pad->GetAbsYlowNDC()) * h) - 2;
      int count = 0;
      for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
         for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
            if ((argb[y * w + x] & 0xffffff) != 0xffffff)
               ++count;
      ink.push_back(count);
   }
   delete img;
   return ink;
}

} // namespace macro_screen

#include <dlfcn.h>

namespace macro_screen {

// The window manager's close: WM_DELETE_WINDOW to the canvas's main frame,
// sent over a connection of its own as another client would; the session
// handles it when it next looks at its events. Xlib is reached through the
// library ROOT loaded, with the event in its documented layout, so that its
// macros (None, Bool, Status) stay out of the tests.
inline void CloseWindowOf(TCanvas *canvas)
{
   struct ClientMessageEvent {
      int type;
      unsigned long serial;
      int send_event;
      void *display;
      unsigned long window;
      unsigned long message_type;
      int format;
      long l[5];
   };
   union Event {
      ClientMessageEvent client;
      long pad[24];
   };
   const int kClientMessageType = 33;
   auto *frame = dynamic_cast<TRootCanvas *>(canvas->GetCanvasImp());
   void *x11 = frame ? dlopen("libX11.so.6", RTLD_NOW) : nullptr;
   if (!x11)
      return;
   auto open = (void *(*)(const char *))dlsym(x11, "XOpenDisplay");
   auto atom = (unsigned long (*)(void *, const char *, int))dlsym(x11, "XInternAtom");
   auto send = (int (*)(void *, unsigned long, int, long, Event *))dlsym(x11, "XSendEvent");
   auto sync = (int (*)(void *, int))dlsym(x11, "XSync");
   auto closeDisplay = (int (*)(void *))dlsym(x11, "XCloseDisplay");
   void *d = open(nullptr);
   if (!d)
      return;
   Event ev{};
   ev.client.type = kClientMessageType;
   ev.client.window = frame->GetId();
   ev.client.message_type = atom(d, "WM_PROTOCOLS", 0);
   ev.client.format = 32;
   ev.client.l[0] = long(atom(d, "WM_DELETE_WINDOW", 0));
   send(d, frame->GetId(), 0, 0, &ev);
   // Once the server has handled it, the event is queued for the session
   // before anything the session asks for after the Return.
   sync(d, 0);
   closeDisplay(d);
}

} // namespace macro_screen

#endif
