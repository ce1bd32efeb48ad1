#ifndef QUORVEL_MACROWAITBAR_H
#define QUORVEL_MACROWAITBAR_H
// The small window beside a paging macro's canvas: which page of how many
// is shown, whether the run waits, and the buttons "Next page" (what Return
// at the terminal does) and "Stop" (what closing the canvas does: the run
// ends, the pages so far are kept). Its own window, never part of the
// canvas, so nothing of it reaches the pages written.

#include "TGFrame.h"

#include <string>

class TCanvas;
class TGLabel;
class TGTextButton;

class MacroWaitBar : public TGMainFrame {
public:
   // Placed beside the window of canvas (not owned), where the screen has
   // room.
   explicit MacroWaitBar(TCanvas *canvas);
   ~MacroWaitBar() override;

   // page: pages shown so far; pages: how many the run makes, 0 when not
   // known beforehand. waiting: the run waits for the user.
   void ShowPage(int page, int pages, bool waiting);
   std::string Text() const;

   // Slots of the buttons.
   void Next();
   void Stop();
   // The window manager's close is a Stop; the bar goes with its run.
   void CloseWindow() override;

   // True once for each press of "Next page".
   bool TakeNext();
   bool StopPressed() const { return fStopPressed; }

   TGTextButton *fNextButton;
   TGTextButton *fStopButton;

private:
   void PlaceBeside(TCanvas *canvas);

   std::string fTitle; // the canvas's
   TGLabel *fText;
   bool fNext = false;
   bool fStopPressed = false;

   MacroWaitBar(const MacroWaitBar &) = delete;
   MacroWaitBar &operator=(const MacroWaitBar &) = delete;

   ClassDefOverride(MacroWaitBar, 0) // Page and Next/Stop buttons of a paging macro
};

#endif
