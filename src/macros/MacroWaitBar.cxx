/*
 * Builds a small top-level window with a status label and two buttons, and turns clicks into flags
 * that the run polls. The button signals reach Next() and Stop(), which set fNext and
 * fStopPressed; nothing here ends the run itself. TakeNext() reads and clears the first flag,
 * while the second stays set for the life of the bar. ShowPage() rewrites the label and decides
 * whether "Next page" can be pressed.
 */
#include "MacroWaitBar.h"

#include "TCanvas.h"
#include "TCanvasImp.h"
#include "TGButton.h"
#include "TGClient.h"
#include "TGLabel.h"
#include "TGLayout.h"
#include "TVirtualX.h"

#include <algorithm>
#include <string>

ClassImp(MacroWaitBar);

namespace {

// Room for the longest text ("page 22 of 22: Return or Next page goes on").
constexpr UInt_t kWidth = 330, kHeight = 64;

} // namespace

MacroWaitBar::MacroWaitBar(TCanvas *canvas) : TGMainFrame(gClient->GetRoot(), kWidth, kHeight, kVerticalFrame)
{
   SetCleanup(kDeepCleanup);
   fText = new TGLabel(this, "page 1");
   fText->SetTextJustify(kTextLeft);
   AddFrame(fText, new TGLayoutHints(kLHintsExpandX | kLHintsTop, 6, 6, 6, 2));
   auto *buttons = new TGHorizontalFrame(this);
   fNextButton = new TGTextButton(buttons, "Next page");
   fStopButton = new TGTextButton(buttons, "Stop");
   fNextButton->Connect("Clicked()", "MacroWaitBar", this, "Next()");
   fStopButton->Connect("Clicked()", "MacroWaitBar", this, "Stop()");
   buttons->AddFrame(fNextButton, new TGLayoutHints(kLHintsLeft, 0, 6, 0, 0));
   buttons->AddFrame(fStopButton, new TGLayoutHints(kLHintsLeft));
   AddFrame(buttons, new TGLayoutHints(kLHintsLeft | kLHintsTop, 6, 6, 2, 6));
   fTitle = canvas ? canvas->GetTitle() : "pages";
   // Needs fTitle, the label and the buttons, so it comes after them; page 0 is shown as "page 1".
   ShowPage(0, 0, false);
   MapSubwindows();
   Resize(kWidth, kHeight);
   PlaceBeside(canvas);
   MapWindow();
}

MacroWaitBar::~MacroWaitBar() = default;

void MacroWaitBar::PlaceBeside(TCanvas *canvas)
{
   auto *window = canvas ? dynamic_cast<TGFrame *>(canvas->GetCanvasImp()) : nullptr;
   if (!window)
      return;
   Int_t x = 0, y = 0;
   Window_t child;
   gVirtualX->TranslateCoordinates(window->GetId(), gClient->GetDefaultRoot()->GetId(), 0, 0, x, y, child);
   const int screenW = static_cast<int>(gClient->GetDisplayWidth());
   const int screenH = static_cast<int>(gClient->GetDisplayHeight());
   const int right = x + static_cast<int>(window->GetWidth()) + 4;
   const int below = y + static_cast<int>(window->GetHeight()) + 4;
   int bx = 0, by = 0;
   // With a canvas at x = 100, 800 wide, right is 904 and 904 + 330 fits a 1920 screen, so the bar
   // goes beside it. At x = 1000 right is 1804, which does not fit, and the bar goes below, held
   // above the screen's lower edge.
   if (right + static_cast<int>(kWidth) <= screenW) {
      bx = right;
      by = std::max(0, y);
   } else {
      bx = std::max(0, x);
      by = std::min(below, screenH - static_cast<int>(kHeight));
   }
   Move(bx, by);
   SetWMPosition(bx, by);
}

void MacroWaitBar::ShowPage(int page, int pages, bool waiting)
{
   std::string text = "page " + std::to_string(std::max(page, 1));
   if (pages > 0)
      text += " of " + std::to_string(pages);
   if (waiting)
      text += ": Return or Next page goes on";
   fText->SetText(text.c_str());
   // The window's name says it too, for the window list of the desktop.
   SetWindowName((fTitle + ": " + text).c_str());
   // fStopPressed is never reset, so no later page enables the button again after a stop.
   fNextButton->SetState(waiting && !fStopPressed ? kButtonUp : kButtonDisabled);
   Layout();
}

std::string MacroWaitBar::Text() const
{
   return fText->GetText()->Data();
}

void MacroWaitBar::Next()
{
   fNext = true;
}

void MacroWaitBar::Stop()
{
   fStopPressed = true;
   fNextButton->SetState(kButtonDisabled);
   fStopButton->SetState(kButtonDisabled);
}

// The base class would delete the window here, but MacroPages owns the bar through a unique_ptr.
void MacroWaitBar::CloseWindow()
{
   Stop();
}

bool MacroWaitBar::TakeNext()
{
   const bool next = fNext;
   fNext = false;
   return next;
}
