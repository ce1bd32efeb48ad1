/*
 * Shows one channel at a time from a conditions tree, as a canvas of four pads with one quantity
 * against time in each. Channel names read from a file become menu entries whose ids index the
 * channel list, and a menu choice, button or new tree ends in the same checked drawing path. That
 * path remembers the last channel id, which redrawing, stepping and saving build on. The cut is
 * shared state: changing it draws nothing by itself and takes effect at the next draw. The tree is
 * borrowed, and the window drops its pointer when the tree is deleted elsewhere.
 */
#include "ChannelPlot.h"

#include "AlignmentQuality.h"
#include "ChannelBrowserOpener.h"
#include "ChannelDrawing.h"
#include "ChannelList.h"
#include "ChannelStatisticsReport.h"
#include "DeleteHistogram.h"
#include "ErrorLevelGuard.h"
#include "FileNameDialog.h"
#include "FileReplacement.h"
#include "InputBox.h"
#include "IntervalMarks.h"
#include "OffScreenPage.h"
#include "TimeGraph.h"
#include "WorkFiles.h"

#include "TCanvas.h"
#include "TPad.h"
#include "TDirectory.h"
#include "TGButton.h"
#include "TGClient.h"
#include "THashList.h"
#include "TGFileDialog.h"
#include "TGLayout.h"
#include "TGMenu.h"
#include "TError.h"
#include "TH2F.h"
#include "TImage.h"
#include "TList.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TRootEmbeddedCanvas.h"
#include "TStyle.h"
#include "TTree.h"
#include "TVirtualPad.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

ClassImp(ChannelPlot);

namespace {

const char *const kDefaultCut = quorvel::kAlignmentQualityCut;

// A column the tree draw can use: a branch, a leaf or an alias.
bool HasColumn(TTree *tree, const char *name)
{
   return tree->GetBranch(name) || tree->GetLeaf(name) || tree->GetAlias(name);
}

// Writes the canvas as type into path, whatever the path's extension (the
// work file has none the printers know). The printers report a failed write
// only through the message functions: an empty or missing file tells it.
void WriteCanvas(TCanvas *canvas, const char *path, const char *type)
{
   // The printer's note names the work file, which the user never sees.
   quorvel::ErrorLevelGuard quiet(kWarning);
   if (TString(type) == "png") {
      // The image writer goes by the file's extension: the bytes are taken
      // from memory instead.
      std::unique_ptr<TImage> img(TImage::Create());
      // The image hands over a buffer allocated with malloc, so it is released with free below,
      // also when no file could be opened. If no image was made, the pointer stays null and free
      // does nothing.
      char *bytes = nullptr;
      int size = 0;
      if (img) {
         img->FromPad(canvas);
         img->GetImageBuffer(&bytes, &size, TImage::kPng);
      }
      if (FILE *f = bytes && size > 0 ? std::fopen(path, "wb") : nullptr) {
         // A short write or a failed close removes the file, so that SaveCanvas finds it missing
         // and does not commit a truncated picture.
         const bool written = std::fwrite(bytes, 1, size, f) == static_cast<size_t>(size);
         if (std::fclose(f) != 0 || !written)
            std::remove(path);
      }
      free(bytes);
   } else {
      canvas->Print(path, type);
   }
}

// The alignment macros open the browser through this, at the size and on the
// root window they always used.
void OpenBrowser(TTree *tree)
{
   new ChannelPlot(tree, gClient->GetRoot(), 200, 200);
}

// The flag exists for its initialiser: the comma expression registers OpenBrowser during static
// initialisation and then yields true. Callers of the opener therefore need no direct dependency
// on this class.
const bool kBrowserOpenerInstalled = (quorvel::SetChannelBrowserOpener(&OpenBrowser), true);

} // namespace

// Borrows the tree without taking ownership. Null is accepted and leaves the window without a
// tree; CanDraw then refuses to draw.
void ChannelPlot::Watch(TTree *tree)
{
   _tree = tree;
   if (_tree) {
      _tree->SetEstimate(static_cast<Long64_t>(_tree->GetEntries()));
      // The panel releases its trees when it extracts or loads again, and a
      // file's trees go with the file: the window is told (RecursiveRemove)
      // and forgets it.
      _tree->SetBit(kMustCleanup);
   }
}

// Draws the channel shown last again from the new tree, so the choice of channel and the cut
// survive the change.
void ChannelPlot::SetTree(TTree *tree)
{
   Watch(tree);
   ReDraw();
}

// Finds the open browsers by walking the client's window list, where the cast picks out windows of
// this class. A null tree gives an empty result, so browsers that have lost their tree are not
// matched by it.
std::vector<ChannelPlot *> ChannelPlot::Showing(const TTree *tree)
{
   std::vector<ChannelPlot *> out;
   if (!tree || !gClient || !gClient->GetListOfWindows())
      return out;
   for (TObject *w : *gClient->GetListOfWindows())
      if (auto *browser = dynamic_cast<ChannelPlot *>(w); browser && browser->GetTree() == tree)
         out.push_back(browser);
   return out;
}

const char *ChannelPlot::DefaultCut()
{
   return kDefaultCut;
}

ChannelPlot::ChannelPlot(TTree *tree, const TGWindow *p, UInt_t w, UInt_t h) : TGMainFrame(p, w, h, kVerticalFrame)
{
   Watch(tree);
   // Works together with the kMustCleanup bit that Watch sets on the tree: the bit makes ROOT
   // report the deletion, and this list is where it finds whom to tell. Without either one, _tree
   // would dangle.
   gROOT->GetListOfCleanups()->Add(this);
   // The frames own their children (buttons, hints, canvas); the popup
   // menus hang off the root window and are deleted by hand.
   SetCleanup(kDeepCleanup);
   // A redraw before any menu choice thus shows the first channel offered.
   _lastDrawId = 0;
   // One name for each pad of the two by two division in DrawChannel; a fifth would have no pad to
   // go to.
   _varNames = {"x", "y", "scale", "rotZ"};
   // Has to be zero before CreateMenus runs, since MenuItem uses it as the id of the next entry.
   _nchannel = 0;
   _displayBad = kTRUE;
   ResetCut();

   CreateMenus();
   CreateButtons();

   _eCanvas =
      new TRootEmbeddedCanvas("Ecanvas", this, 900, 450, kSunkenFrame | kDoubleBorder, GetDefaultFrameBackground());
   AddFrame(_eCanvas, new TGLayoutHints(kLHintsExpandX | kLHintsExpandY, 10, 10, 10, 10));

   SetWindowName("Barrel Alignment Sensors");
   MapSubwindows();
   Resize(GetDefaultSize());
   MapWindow();
}

ChannelPlot::~ChannelPlot()
{
   // Taken off the list first, so that the deletions below are not reported to a window that is
   // being torn down.
   gROOT->GetListOfCleanups()->Remove(this);
   // The frame histograms live in the current directory, not in the pads:
   // the ones still shown here would outlive the window otherwise.
   if (_eCanvas && _eCanvas->GetCanvas()) {
      TCanvas *canvas = _eCanvas->GetCanvas();
      // Pads 1 to 4 exist only once something has been drawn, so a missing one is skipped. The
      // frame is looked up in its pad under the name DrawFrame gave it, and the class check keeps
      // another object of that name from being deleted.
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
   // Menu bar, button row and canvas with their layout hints.
   Cleanup();
   for (TGPopupMenu *m :
        {_windowMenu, _inplaneMenu, _praxialMenu, _axialMenu, _projectiveMenu, _cccMenu, _referenceMenu})
      delete m;
}

// Compares addresses only, because the object is already being destroyed and must not be used. The
// base class gets the call too, for its own children.
void ChannelPlot::RecursiveRemove(TObject *obj)
{
   if (obj && obj == _tree)
      _tree = nullptr;
   TGMainFrame::RecursiveRemove(obj);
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
   _windowMenu->AddEntry("Save as PNG", M_SAVE_PNG);
   _windowMenu->AddEntry("Save as PDF", M_SAVE_PDF);
   _windowMenu->AddEntry("Channel statistics", M_CHANNEL_STATISTICS);
   _windowMenu->Connect("Activated(Int_t)", "ChannelPlot", this, "HandleWindowMenu(Int_t)");

   for (const AlignmentMenu &m : AlignmentMenus()) {
      // Each table entry holds a pointer to member, so this assigns the menu to the member it
      // belongs to, such as _inplaneMenu.
      this->*m.menu = new TGPopupMenu(root, 10, 10, 0);
      (this->*m.menu)->Connect("Activated(Int_t)", "ChannelPlot", this, "HandleAlignmentMenu(Int_t)");
   }

   // The popup menus must exist by now: MenuItem looks up the one for each channel by its title.
   CreateMenuItems();

   _menuBar = new TGMenuBar(this, 1, 1, kHorizontalFrame);
   _menuBar->AddPopup("Main", _windowMenu, _menuBarItemLayout);
   for (const AlignmentMenu &m : AlignmentMenus())
      _menuBar->AddPopup(m.title, this->*m.menu, _menuBarItemLayout);
   AddFrame(_menuBar, _menuBarLayout);
}

// Fills the channel menus in file order. Names that fail a check are reported and left out, and
// the rest are still offered.
void ChannelPlot::CreateMenuItems()
{
   for (const std::string &name : quorvel::ReadChannelNames(quorvel::kChannelListFile)) {
      // The name goes between quotes into the selection of every draw.
      if (!quorvel::IsSelectableChannelName(name)) {
         Warning("CreateMenuItems",
                 "channel %s in \"%s\" holds a quote, backslash, parenthesis, "
                 "';', '$' or control character and would not stay a name in the selection: skipped",
                 quorvel::QuotedChannelName(name).c_str(), quorvel::kChannelListFile);
         continue;
      }
      MenuItem(name.c_str());
   }
}

void ChannelPlot::MenuItem(TString name)
{
   std::string title, system;
   if (!quorvel::ChannelFamily(name.Data(), &title, &system)) {
      // Every recorded channel needs a menu entry, so a name of no known
      // family cannot be offered.
      Warning("MenuItem",
              "channel \"%s\" in \"%s\" begins with none of "
              "inp, pra, axi, pro, ccc, ref: skipped",
              name.Data(), quorvel::kChannelListFile);
      return;
   }
   TGPopupMenu *menu = GetChannelMenu(title.c_str());
   // The entry id must equal the index the channel gets in _channels on the next line, because
   // DrawChannel uses it as that index. Skipped names take no id: if the third name of the file is
   // skipped, the fourth gets id 2.
   menu->AddEntry(name, _nchannel);
   _channels.emplace_back(name, TString(system.c_str()));
   ++_nchannel;
}

// The single table that ties menu titles to members, used to create the menus, to place them in
// the bar and to find them. The titles must match those ChannelFamily gives, or GetChannelMenu
// returns null and MenuItem has no menu to add to.
const std::vector<ChannelPlot::AlignmentMenu> &ChannelPlot::AlignmentMenus()
{
   static const std::vector<AlignmentMenu> kMenus = {
      {"Inplane", &ChannelPlot::_inplaneMenu}, {"Praxial", &ChannelPlot::_praxialMenu},
      {"Axial", &ChannelPlot::_axialMenu},     {"Projective", &ChannelPlot::_projectiveMenu},
      {"CCC", &ChannelPlot::_cccMenu},         {"Reference", &ChannelPlot::_referenceMenu}};
   return kMenus;
}

TGPopupMenu *ChannelPlot::GetChannelMenu(const char *title) const
{
   for (const AlignmentMenu &m : AlignmentMenus())
      if (title && std::strcmp(m.title, title) == 0)
         return this->*m.menu;
   return nullptr;
}

TGTextButton *ChannelPlot::GetButton(const char *label) const
{
   TGTextButton *buttons[] = {_quitButton, _closeButton, _redrawButton, _nextButton, _previousButton, _toggleBadButton};
   for (TGTextButton *b : buttons)
      if (b && label && b->GetString() == label)
         return b;
   return nullptr;
}

void ChannelPlot::CreateButtons()
{
   _hframe = new TGHorizontalFrame(this, 200, 40, 0, GetDefaultFrameBackground());

   // With a command the button has the interpreter run that line when clicked; without one the
   // caller connects its signal to a slot. The new button belongs to the row frame.
   auto make = [this](const char *label, const char *cmd) {
      TGTextButton *b = cmd ? new TGTextButton(_hframe, label, cmd, -1, TGTextButton::GetDefaultGC()(),
                                               TGTextButton::GetDefaultFontStruct(), kRaisedFrame | kDoubleBorder)
                            : new TGTextButton(_hframe, label, -1, TGTextButton::GetDefaultGC()(),
                                               TGTextButton::GetDefaultFontStruct(), kRaisedFrame | kDoubleBorder);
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
      case M_CLOSE_WINDOW:
         CloseWindow();
         break;
      case M_EDIT_CUT:
         // The box receives the address of _cut itself, not a copy of the text.
         new InputBox(&_cut, gClient->GetRoot(), this, 400, 200, kVerticalFrame);
         break;
      case M_RESET_CUT:
         ResetCut();
         break;
      case M_BAD_ENTRIES:
         // The expression 1 is true for every row and its negation !(1) for none. All readings of
         // a channel are then selected as good, and the graph of failed ones stays null.
         _cut = "1";
         break;
      case M_SAVE_PNG:
         SaveCanvasAs("png");
         break;
      case M_SAVE_PDF:
         SaveCanvasAs("pdf");
         break;
      case M_CHANNEL_STATISTICS:
         ShowChannelStatistics();
         break;
      default:
         break;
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
   // Wraps from the last channel to the first: with 5 channels, id 4 gives (4 + 1) % 5 = 0.
   DoDraw((_lastDrawId + 1) % _nchannel);
}

void ChannelPlot::PreviousDraw()
{
   if (_nchannel < 1) {
      DoDraw(0);
      return;
   }
   // Adding the count first keeps the operand from going negative, as -1 % 5 is -1 in C++. With 5
   // channels, id 0 gives (5 + 0 - 1) % 5 = 4, the last one.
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

// Reads the marks file on each call, so an edited file shows at the next draw. The caller owns the
// graph and gets null when the file gives no times. Each pad needs a graph of its own, because the
// pad deletes what is drawn in it.
TimeGraph *ChannelPlot::getIntervalGraph()
{
   const std::vector<double> times = quorvel::ReadIntervalMarks(quorvel::kIntervalMarksFile);
   if (times.empty())
      return nullptr;
   const std::vector<double> ys(times.size(), -1000.);
   auto *g = new TimeGraph(static_cast<Int_t>(times.size()), times.data(), ys.data());
   g->SetLineColor(3);
   return g;
}

Bool_t ChannelPlot::CanDraw(Int_t id)
{
   if (_nchannel < 1) {
      if (!_noChannelsReported)
         printf("\"%s\" gave no channels: nothing to draw\n", quorvel::kChannelListFile);
      // Limits the message to once per window, although each further draw attempt comes through
      // here.
      _noChannelsReported = kTRUE;
      return kFALSE;
   }
   if (id < 0 || id >= _nchannel)
      return kFALSE;
   // Stored after the range check, so it is a valid index whenever channels exist, and before the
   // tree check, so that a channel chosen while there is no tree is the one drawn when SetTree
   // brings one.
   _lastDrawId = id;
   if (!_tree) {
      Error("DoDraw", "no tree to draw from");
      return kFALSE;
   }
   // These two columns are needed for every pad, so lacking one stops the whole draw. A missing
   // quantity only leaves its own pad empty, which DrawQuantity decides.
   for (const char *col : {"name", "stime"}) {
      if (!HasColumn(_tree, col)) {
         Error("DoDraw", "the tree \"%s\" has no branch \"%s\": nothing drawn", _tree->GetName(), col);
         return kFALSE;
      }
   }
   return kTRUE;
}

void ChannelPlot::DoDraw(Int_t id)
{
   if (!CanDraw(id))
      return;
   DrawChannel(_eCanvas->GetCanvas(), id);
}

// Draws into whichever pad it is given: the window's canvas for DoDraw, the off-screen sheet for
// WritePdfPage. CanDraw must have accepted the id first, since neither the tree nor the index is
// checked here.
void ChannelPlot::DrawChannel(TVirtualPad *canvas, Int_t id)
{
   // The draw buffers must hold every selected row; the tree may have grown
   // since the window was made.
   if (_tree->GetEstimate() < _tree->GetEntries())
      _tree->SetEstimate(_tree->GetEntries());

   gStyle->SetOptStat(0);
   canvas->Clear("");
   canvas->Divide(2, 2, 0.01, 0.01, 0);
   _tree->SetMarkerStyle(8);
   _tree->SetMarkerColor(4);

   bool legendShown = false;
   for (size_t i = 0; i < _varNames.size(); ++i) {
      TVirtualPad *pad = canvas->cd(static_cast<Int_t>(i) + 1);
      // Only one pad carries the legend, the first that has readings. If x has none, its call
      // returns false and y is asked to show it. The compound assignment does not short-circuit,
      // so the remaining quantities are still drawn.
      legendShown |= DrawQuantity(pad, _channels[id].first, _varNames[i], !legendShown);
   }
   canvas->cd();
   canvas->Update();
}

// Returns true only when this pad took the legend, not whenever something was drawn.
Bool_t ChannelPlot::DrawQuantity(TVirtualPad *pad, const TString &channel, const TString &q, Bool_t withLegend)
{
   if (!HasColumn(_tree, q)) {
      Warning("DoDraw", "the tree \"%s\" has no branch \"%s\": pad left empty", _tree->GetName(), q.Data());
      return kFALSE;
   }
   const TString prefix = "name==\"" + channel + "\" && ";
   quorvel::ChannelReadings r = quorvel::SelectReadings(_tree, prefix, q, _cut);
   TimeGraph *marks = getIntervalGraph();
   if (marks)
      marks->SetBit(kCanDelete);
   if (!r.good && !r.bad) {
      // Nothing was drawn, so no pad owns the marks and they are deleted here. Leaving now also
      // keeps FrameRangeOf from being called without a reading, which it can not handle.
      delete marks;
      return kFALSE;
   }
   const quorvel::FrameRange range = quorvel::FrameRangeOf(r);
   quorvel::DrawFrame(pad, channel, q, range);
   pad->Update(); // the frame's ranges, before any graph is added
   quorvel::DrawReadings(r, marks, _displayBad, withLegend, range);
   return withLegend;
}

void ChannelPlot::SaveCanvasAs(const char *type)
{
   // Suggests the channel's name as file name, such as inp01.png for a channel inp01, or
   // "channels" when the list is empty.
   const TString channel = _lastDrawId < _nchannel ? _channels[_lastDrawId].first : TString("channels");
   const TString pattern = TString("*.") + type;
   // The dialog takes pairs of description and pattern ended by nulls. The array only points into
   // the pattern string, which must therefore outlive it.
   const char *types[] = {type, pattern.Data(), "All files", "*", nullptr, nullptr};
   TString chosen = channel + "." + type;
   if (AskFileName(types, chosen))
      SaveCanvas(chosen, type);
}

// The table on the terminal; the CSV only where the user asks for it.
void ChannelPlot::ShowChannelStatistics()
{
   const char *types[] = {"CSV files", "*.csv", "All files", "*", nullptr, nullptr};
   TString chosen = "statistics.csv";
   // Without a tree the user is not asked for a file. That case and a cancelled dialog both pass
   // on an empty name.
   if (!_tree || !AskFileName(types, chosen))
      chosen = "";
   const std::string said = quorvel::ReportChannelStatistics(_tree, chosen.Data());
   printf("%s\n", said.c_str());
}

Bool_t ChannelPlot::AskFileName(const char **filetypes, TString &chosen)
{
   // The working directory stays: "channels.dat" and "intervals.txt" are
   // read there at every draw.
   return quorvel::AskFileName(this, kFDSave, filetypes, nullptr, chosen);
}

// Writes to a work file first and commits it under the requested name only when it exists and is
// not empty, so a failed write is discarded before it reaches the target.
Bool_t ChannelPlot::SaveCanvas(const char *file, const char *type)
{
   if (!file || !*file || !type)
      return kFALSE;
   quorvel::FileReplacement out(file, "ChannelPlot::SaveCanvas");
   if (!out.Ok())
      return kFALSE;
   // A PDF is drawn afresh with the current tree and cut, so after a cut change it can differ from
   // the screen, while other types copy the canvas as it stands. When CanDraw refuses, the PDF too
   // is printed from the canvas.
   if (TString(type) == "pdf" && CanDraw(_lastDrawId))
      WritePdfPage(out.WorkPath());
   else
      WriteCanvas(_eCanvas->GetCanvas(), out.WorkPath().c_str(), type);
   FileStat_t st;
   // GetPathInfo returns 0 on success, so any other value means that the writer left no file.
   if (gSystem->GetPathInfo(out.WorkPath().c_str(), st) != 0 || st.fSize <= 0) {
      Error("SaveCanvas", "cannot write %s", file);
      out.Discard();
      return kFALSE;
   }
   if (!out.Commit())
      return kFALSE;
   printf("Channel browser saved into %s\n", file);
   return kTRUE;
}

void ChannelPlot::WritePdfPage(const std::string &path)
{
   // The channel drawn again on a landscape A4 sheet, off screen; its frames
   // (named after the sheet's pads) go with it.
   quorvel::ErrorLevelGuard quiet(kWarning); // the writer's note names the work file
   quorvel::SessionAside aside(nullptr);
   aside.OffScreen();
   std::unique_ptr<TCanvas> page = quorvel::NewA4Canvas("ChannelPlotPage");
   TPad *sheet = quorvel::NewA4Sheet(*page);
   DrawChannel(sheet, _lastDrawId);
   quorvel::WriteA4Pdf(*page, path);
   // The frame names are built from the pads' names, so this has to happen while the sheet still
   // exists.
   for (Int_t i = 1; i <= 4; ++i)
      if (TVirtualPad *pad = sheet->GetPad(i))
         quorvel::DeleteHistogram(TString("htemp") + pad->GetName());
   page.reset();
}
