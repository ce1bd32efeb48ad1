// Prints where the mapped widgets of the running session are on the screen,
// for the end-to-end test that drives them with X input events. One line
// per widget: "E2E <kind> <window name>|<label>|x y w h" (root coordinates),
// the state of the channel browsers: "E2E channelplot <last drawn id>|<cut>",
// the status line of each panel: "E2E status <text>", and where each canvas
// draws: "E2E canvas <name>|x y w h" for its drawing area and
// "E2E pad <name>|<n>|x y w h" for its pads 1..N (root coordinates).

#include "TCanvas.h"
#include "TGButton.h"
#include "TGClient.h"
#include "TGFrame.h"
#include "TGMenu.h"
#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TROOT.h"
#include "TString.h"
#include "TVirtualX.h"

#include <cstdio>
#include <cstring>

namespace {
void Print(const char *kind, const TGWindow *w, const char *label, int dx = 0, int dy = 0, int width = -1,
           int height = -1)
{
   Window_t child;
   Int_t x = 0, y = 0;
   gVirtualX->TranslateCoordinates(w->GetId(), gClient->GetDefaultRoot()->GetId(), 0, 0, x, y, child);
   const TGFrame *f = dynamic_cast<const TGFrame *>(w);
   const auto *top = dynamic_cast<const TGMainFrame *>(w->GetMainFrame());
   const char *name = top ? top->GetWindowName() : "";
   printf("E2E %s %s|%s|%d %d %d %d\n", kind, name ? name : "", label, x + dx, y + dy,
          width >= 0 ? width : (f ? (int)f->GetWidth() : 0), height >= 0 ? height : (f ? (int)f->GetHeight() : 0));
}

void PrintCanvas(TCanvas *c)
{
   if (c->IsBatch() || c->GetCanvasID() < 0)
      return;
   Window_t child;
   Int_t x = 0, y = 0;
   gVirtualX->TranslateCoordinates(gVirtualX->GetWindowID(c->GetCanvasID()), gClient->GetDefaultRoot()->GetId(), 0, 0,
                                   x, y, child);
   const int w = c->GetWw(), h = c->GetWh();
   printf("E2E canvas %s|%d %d %d %d\n", c->GetName(), x, y, w, h);
   for (int n = 1; c->GetPad(n); ++n) {
      TVirtualPad *pad = c->GetPad(n);
      const int x0 = int(pad->GetAbsXlowNDC() * w), x1 = int((pad->GetAbsXlowNDC() + pad->GetAbsWNDC()) * w);
      const int y0 = int((1 - pad->GetAbsYlowNDC() - pad->GetAbsHNDC()) * h), y1 = int((1 - pad->GetAbsYlowNDC()) * h);
      printf("E2E pad %s|%d|%d %d %d %d\n", c->GetName(), n, x + x0, y + y0, x1 - x0, y1 - y0);
   }
}
} // namespace

void test_e2e_widgets()
{
   // Entries have no label: they are numbered in creation order, per window.
   struct Counter {
      const TGWindow *window[32] = {};
      int n[32] = {};
      int Next(const TGWindow *w)
      {
         for (int i = 0; i < 32; ++i)
            if (window[i] == w || !window[i]) {
               window[i] = w;
               return n[i]++;
            }
         return -1;
      }
   } numberEntry, textEntry;
   for (TObject *o : *gClient->GetListOfWindows()) {
      auto *w = dynamic_cast<TGFrame *>(o);
      if (!w || !w->IsMapped())
         continue;
      if (auto *b = dynamic_cast<TGTextButton *>(w))
         Print("button", w, b->GetText()->Data());
      else if (auto *t = dynamic_cast<TGMenuTitle *>(w))
         Print("menutitle", w, t->GetName());
      else if (auto *p = dynamic_cast<TGPopupMenu *>(w)) {
         for (TObject *e : *p->GetListOfEntries()) {
            auto *entry = static_cast<TGMenuEntry *>(e);
            if (entry->GetLabel())
               Print("menuentry", w, entry->GetLabel()->GetString(), entry->GetEx(), entry->GetEy(),
                     (int)p->GetWidth() - 2 * entry->GetEx(), entry->GetEh());
         }
      } else if (dynamic_cast<TGNumberEntryField *>(w))
         Print("numberentry", w, TString::Format("%d", numberEntry.Next(w->GetMainFrame())).Data());
      else if (dynamic_cast<TGTextEntry *>(w))
         Print("textentry", w, TString::Format("%d", textEntry.Next(w->GetMainFrame())).Data());
   }
   for (TObject *o : *gClient->GetListOfWindows())
      if (auto *c = dynamic_cast<ChannelPlot *>(o))
         if (c->IsMapped())
            printf("E2E channelplot %d|%s\n", c->GetLastDrawId(), c->GetCut().Data());
   for (TObject *o : *gClient->GetListOfWindows())
      if (auto *p = dynamic_cast<PannelQuorvel *>(o))
         printf("E2E status %s\n", p->StatusText().c_str());
   for (TObject *o : *gROOT->GetListOfCanvases())
      PrintCanvas(static_cast<TCanvas *>(o));
   printf("E2E end\n");
   fflush(stdout);
}
