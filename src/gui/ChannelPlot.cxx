#include "ChannelPlot.h"

#include "ChannelList.h"
#include "InputBox.h"
#include "IntervalMarks.h"
#include "TimeGraph.h"

#include "TCanvas.h"
#include "TDirectory.h"
#include "TGButton.h"
#include "TGClient.h"
#include "TGLayout.h"
#include "TGMenu.h"
#include "TGraphErrors.h"
#include "TH2F.h"
#include "TList.h"
#include "TRootEmbeddedCanvas.h"
#include "TStyle.h"
#include "TTree.h"
#include "TVirtualPad.h"

#include <algorithm>
#include <cstdio>
#include <string>

ClassImp(ChannelPlot);

namespace {

const char *kDefaultCut = "anal_err==0 && glob_err==0 && rotZ<0.707 && rotZ>-0.707";

// A column the tree draw can use: a branch, a leaf or an alias.
bool HasColumn(TTree *tree, const char *name)
{
   return tree->GetBranch(name) || tree->GetLeaf(name) || tree->GetAlias(name);
}

} // namespace

const char *ChannelPlot::DefaultCut()
{
   return kDefaultCut;
}

ChannelPlot::ChannelPlot(TTree *tree, const TGWindow *p, UInt_t w, UInt_t h)
   : TGMainFrame(p, w, h, kVerticalFrame)
{
   _tree = tree;
   if (_tree)
      _tree->SetEstimate(static_cast<Long64_t>(_tree->GetEntries()));
   _lastDrawId = 0;
   _varNames = {"x", "y", "scale", "rotZ"};
   _nchannel = 0;
   _displayBad = kTRUE;
   ResetCut();

   CreateMenus();
   CreateButtons();

   _eCanvas = new TRootEmbeddedCanvas("Ecanvas", this, 900, 450, kSunkenFrame | kDoubleBorder,
                                      GetDefaultFrameBackground());
   AddFrame(_eCanvas, new TGLayoutHints(kLHintsExpandX | kLHintsExpandY, 10, 10, 10, 10));

   SetWindowName("Barrel Alignment Sensors");
   MapSubwindows();
   Resize(GetDefaultSize());
   MapWindow();
}

ChannelPlot::~ChannelPlot()
{
   // The frame histograms live in the current directory, not in the pads:
   // the ones still shown here would outlive the window otherwise.
   if (_eCanvas && _eCanvas->GetCanvas()) {
      TCanvas *canvas = _eCanvas->GetCanvas();
      for (Int_t i = 1; i <= 4; ++i) {
         TVirtualPad *pad = canvas->GetPad(i);
         if (!pad || !pad->GetListOfPrimitives())
            continue;
         const TString hname = TString("htemp") + pad->GetName();
         if (TObject *frame = pad->GetListOfPrimitives()->FindObject(hname))
            if (frame->InheritsFrom(TH2F::Class()))
               delete frame;
      }
   }
   // Menu bar, button row and canvas with their layout hints; the popup
   // menus belong to the menu bar.
   Cleanup();
}

void ChannelPlot::CreateMenus()
{
   _menuBarLayout = new TGLayoutHints(kLHintsTop | kLHintsLeft | kLHintsExpandX, 0, 0, 1, 1);
   _menuBarItemLayout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 0, 4, 0, 0);

   const TGWindow *root = gClient->GetRoot();
   _windowMenu = new TGPopupMenu(root, 10, 10, 0);
   _windowMenu->AddEntry("Close Window", M_CLOSE_WINDOW);
   _windowMenu->AddEntry("Edit Cut", M_EDIT_CUT);
   _windowMenu->AddEntry("Reset Cut", M_RESET_CUT);
   _windowMenu->AddEntry("Set Cut to Bad Entries", M_BAD_ENTRIES);
   _windowMenu->Connect("Activated(Int_t)", "ChannelPlot", this, "HandleWindowMenu(Int_t)");

   TGPopupMenu **menus[] = {&_inplaneMenu, &_praxialMenu, &_axialMenu,
                            &_projectiveMenu, &_cccMenu, &_referenceMenu};
   for (TGPopupMenu **m : menus) {
      *m = new TGPopupMenu(root, 10, 10, 0);
      (*m)->Connect("Activated(Int_t)", "ChannelPlot", this, "HandleAlignmentMenu(Int_t)");
   }

   CreateMenuItems();

   _menuBar = new TGMenuBar(this, 1, 1, kHorizontalFrame);
   _menuBar->AddPopup("Main", _windowMenu, _menuBarItemLayout);
   _menuBar->AddPopup("Inplane", _inplaneMenu, _menuBarItemLayout);
   _menuBar->AddPopup("Praxial", _praxialMenu, _menuBarItemLayout);
   _menuBar->AddPopup("Axial", _axialMenu, _menuBarItemLayout);
   _menuBar->AddPopup("Projective", _projectiveMenu, _menuBarItemLayout);
   _menuBar->AddPopup("CCC", _cccMenu, _menuBarItemLayout);
   _menuBar->AddPopup("Reference", _referenceMenu, _menuBarItemLayout);
   AddFrame(_menuBar, _menuBarLayout);
}

void ChannelPlot::CreateMenuItems()
{
   for (const std::string &name : quorvel::ReadChannelNames("channels.dat"))
      MenuItem(name.c_str());
}

void ChannelPlot::MenuItem(TString name)
{
   std::string title, system;
   if (!quorvel::ChannelFamily(name.Data(), &title, &system)) {
      // Every recorded channel needs a menu entry, so a name of no known
      // family cannot be offered.
      Warning("MenuItem", "channel \"%s\" in \"channels.dat\" begins with none of "
                          "inp, pra, axi, pro, ccc, ref: skipped", name.Data());
      return;
   }
   TGPopupMenu *menu = GetChannelMenu(title.c_str());
   menu->AddEntry(name, _nchannel);
   _channels.emplace_back(name, TString(system.c_str()));
   ++_nchannel;
}

TGPopupMenu *ChannelPlot::GetChannelMenu(const char *title) const
{
   const std::string t = title ? title : "";
   if (t == "Inplane")
      return _inplaneMenu;
   if (t == "Praxial")
      return _praxialMenu;
   if (t == "Axial")
      return _axialMenu;
   if (t == "Projective")
      return _projectiveMenu;
   if (t == "CCC")
      return _cccMenu;
   if (t == "Reference")
      return _referenceMenu;
   return nullptr;
}

TGTextButton *ChannelPlot::GetButton(const char *label) const
{
   TGTextButton *buttons[] = {_quitButton, _closeButton, _redrawButton,
                              _nextButton, _previousButton, _toggleBadButton};
   for (TGTextButton *b : buttons)
      if (b && label && b->GetString() == label)
         return b;
   return nullptr;
}

void ChannelPlot::CreateButtons()
{
   _hframe = new TGHorizontalFrame(this, 200, 40, 0, GetDefaultFrameBackground());

   auto make = [this](const char *label, const char *cmd) {
      TGTextButton *b = cmd ? new TGTextButton(_hframe, label, cmd, -1, TGTextButton::GetDefaultGC()(),
                                               TGTextButton::GetDefaultFontStruct(),
                                               kRaisedFrame | kDoubleBorder)
                            : new TGTextButton(_hframe, label, -1, TGTextButton::GetDefaultGC()(),
                                               TGTextButton::GetDefaultFontStruct(),
                                               kRaisedFrame | kDoubleBorder);
      _hframe->AddFrame(b, new TGLayoutHints(kLHintsLeft, 5, 5, 3, 4));
      return b;
   };

   _quitButton = make("Quit Quorvel", "gApplication->Terminate(0)");
   _closeButton = make("Close Window", nullptr);
   _closeButton->Connect("Clicked()", "ChannelPlot", this, "CloseWindow()");
   _redrawButton = make("Redraw Current Channel", nullptr);
   _redrawButton->Connect("Clicked()", "ChannelPlot", this, "ReDraw()");
   _nextButton = make("Next Channel", nullptr);
   _nextButton->Connect("Clicked()", "ChannelPlot", this, "NextDraw()");
   _previousButton = make("Previous Channel", nullptr);
   _previousButton->Connect("Clicked()", "ChannelPlot", this, "PreviousDraw()");
   _toggleBadButton = make("Toggle Display of Failed", nullptr);
   _toggleBadButton->Connect("Clicked()", "ChannelPlot", this, "ToggleBad()");

   AddFrame(_hframe, new TGLayoutHints(kLHintsCenterX, 2, 2, 2, 2));
}

void ChannelPlot::HandleWindowMenu(Int_t id)
{
   switch (id) {
   case M_CLOSE_WINDOW: CloseWindow(); break;
   case M_EDIT_CUT: new InputBox(&_cut, gClient->GetRoot(), this, 400, 200, kVerticalFrame); break;
   case M_RESET_CUT: ResetCut(); break;
   case M_BAD_ENTRIES: _cut = "1"; break;
   default: break;
   }
}

void ChannelPlot::HandleAlignmentMenu(Int_t id)
{
   DoDraw(id);
}

void ChannelPlot::ReDraw()
{
   DoDraw(_lastDrawId);
}

void ChannelPlot::NextDraw()
{
   if (_nchannel < 1) {
      DoDraw(0); // reports the empty channel list
      return;
   }
   DoDraw((_lastDrawId + 1) % _nchannel);
}

void ChannelPlot::PreviousDraw()
{
   if (_nchannel < 1) {
      DoDraw(0);
      return;
   }
   DoDraw((_nchannel + _lastDrawId - 1) % _nchannel);
}

void ChannelPlot::ToggleBad()
{
   _displayBad = !_displayBad;
   ReDraw();
}

void ChannelPlot::ResetCut()
{
   _cut = kDefaultCut;
}

TimeGraph *ChannelPlot::getIntervalGraph()
{
   const std::vector<double> times = quorvel::ReadIntervalMarks("intervals.txt");
   if (times.empty())
      return nullptr;
   const std::vector<double> ys(times.size(), -1000.);
   auto *g = new TimeGraph(static_cast<Int_t>(times.size()), times.data(), ys.data());
   g->SetLineColor(3);
   return g;
}

void ChannelPlot::DoDraw(Int_t id)
{
   if (_nchannel < 1) {
      if (!_noChannelsReported)
         printf("\"channels.dat\" gave no channels: nothing to draw\n");
      _noChannelsReported = kTRUE;
      return;
   }
   if (id < 0 || id >= _nchannel)
      return;
   _lastDrawId = id;

   if (!_tree) {
      Error("DoDraw", "no tree to draw from");
      return;
   }
   for (const char *col : {"name", "stime"}) {
      if (!HasColumn(_tree, col)) {
         Error("DoDraw", "the tree \"%s\" has no branch \"%s\": nothing drawn", _tree->GetName(), col);
         return;
      }
   }
   // The draw buffers must hold every selected row; the tree may have grown
   // since the window was made.
   if (_tree->GetEstimate() < _tree->GetEntries())
      _tree->SetEstimate(_tree->GetEntries());

   gStyle->SetOptStat(0);

   TCanvas *canvas = _eCanvas->GetCanvas();
   canvas->Clear("");
   canvas->Divide(2, 2, 0.01, 0.01, 0);

   _tree->SetMarkerStyle(8);
   _tree->SetMarkerColor(4);

   const TString &channel = _channels[id].first;
   const TString prefix = "name==\"" + channel + "\" && ";
   const Long64_t kAll = 1000000000;

   for (size_t i = 0; i < _varNames.size(); ++i) {
      const TString &q = _varNames[i];
      TVirtualPad *pad = canvas->cd(static_cast<Int_t>(i) + 1);
      if (!HasColumn(_tree, q)) {
         Warning("DoDraw", "the tree \"%s\" has no branch \"%s\": pad left empty", _tree->GetName(), q.Data());
         continue;
      }

      // Readings passing the cut.
      const TString errName = q + "_err";
      const bool withErr = _tree->GetBranch(errName) != nullptr;
      const TString goodExpr = withErr ? q + ":stime:" + errName : q + ":stime";
      Long64_t rows = _tree->Draw(goodExpr, prefix + _cut, "goff", kAll, 0);
      const Int_t n = rows > 0 ? static_cast<Int_t>(_tree->GetSelectedRows()) : 0;
      TGraph *good = nullptr;
      if (n > 0) {
         if (withErr)
            good = new TGraphErrors(n, _tree->GetV2(), _tree->GetV1(), nullptr, _tree->GetV3());
         else
            good = new TGraph(n, _tree->GetV2(), _tree->GetV1());
         good->SetMarkerStyle(8);
         good->SetMarkerColor(4);
         good->SetBit(kCanDelete);
      }

      // Readings failing it.
      rows = _tree->Draw(q + ":stime", prefix + "!(" + _cut + ")", "goff", kAll, 0);
      const Int_t m = rows > 0 ? static_cast<Int_t>(_tree->GetSelectedRows()) : 0;
      TimeGraph *bad = nullptr;
      if (m > 0) {
         bad = new TimeGraph(m, _tree->GetV2(), _tree->GetV1());
         bad->SetMarkerStyle(8);
         bad->SetLineColor(2);
         bad->SetMarkerColor(2);
         bad->SetBit(kCanDelete);
      }

      TimeGraph *marks = getIntervalGraph();
      if (marks)
         marks->SetBit(kCanDelete);

      if (n == 0 && m == 0) {
         delete marks;
         continue;
      }

      // Frame ranges from the graphs' own copies of the values.
      double xmin, xmax, ymin, ymax;
      if (n > 0) {
         xmin = xmax = good->GetX()[0];
         ymin = ymax = good->GetY()[0];
      } else {
         xmin = xmax = bad->GetX()[0];
         ymin = ymax = bad->GetY()[0];
      }
      if (n > 0) {
         const double *gx = good->GetX(), *gy = good->GetY();
         const double *ge = withErr ? good->GetEY() : nullptr;
         for (Int_t k = 0; k < n; ++k) {
            xmin = std::min(xmin, gx[k]);
            xmax = std::max(xmax, gx[k]);
            const double e = ge ? ge[k] : 0.;
            ymin = std::min(ymin, gy[k] - e);
            ymax = std::max(ymax, gy[k] + e);
         }
      }
      if (m > 0) {
         const double *bx = bad->GetX(), *by = bad->GetY();
         for (Int_t k = 0; k < m; ++k) {
            xmin = std::min(xmin, bx[k]);
            xmax = std::max(xmax, bx[k]);
            if (n == 0) {
               ymin = std::min(ymin, by[k]);
               ymax = std::max(ymax, by[k]);
            }
         }
      }
      if (ymin == ymax) {
         ymax += 0.1;
         ymin -= 0.1;
      }
      if (xmin == xmax) {
         xmax += 10;
         xmin -= 10;
      }
      xmin -= 0.05 * (xmax - xmin);
      xmax += 0.05 * (xmax - xmin);
      ymin -= 0.05 * (ymax - ymin);
      ymax += 0.05 * (ymax - ymin);

      // One frame per pad: the previous draw's frame goes by its name.
      const TString hname = TString("htemp") + pad->GetName();
      if (gDirectory) {
         if (TList *list = gDirectory->GetList())
            if (TObject *old = list->FindObject(hname))
               delete old;
      }
      auto *frame = new TH2F(hname, "", 100, xmin, xmax, 10000, ymin, ymax);
      frame->GetXaxis()->SetTimeDisplay(1);
      frame->SetTitle(channel);
      frame->GetYaxis()->SetTitle(q);
      frame->GetXaxis()->SetTitle("stime");
      // An empty frame with axes and titles. The axis-only option shows
      // the same as the default one, without the default's pass over the
      // million empty cells at every paint.
      frame->Draw("axis");
      pad->Update();

      if (good)
         good->Draw("p");
      if (bad) {
         if (_displayBad)
            bad->Draw("p");
         else
            delete bad;
      }
      if (marks)
         marks->Draw("p");
   }
   canvas->cd();
   canvas->Update();
}
