/*
 * Builds the main control window, where the user picks a table, a time window and a cut, gets a
 * tree from the database or a ROOT file, and then plots, browses, follows or exports it.
 * ProcessMessage receives the widgets' messages and DispatchButton turns button ids into commands,
 * which share the current tree. CurrentTree owns nothing: the tree belongs to the TreeMaker, to
 * the loaded file or chain, or to the follower's last result. Viewers are therefore closed before
 * an owner lets its tree go, and RecursiveRemove drops pointers to objects deleted elsewhere.
 * Results and refusals are shown on the status line.
 */
#include "PannelQuorvel.h"
#include "AboutBox.h"
#include "ChannelPlot.h"
#include "CdbExtraction.h"
#include "ChannelStatisticsReport.h"
#include "DeformationPages.h"
#include "ExtractionPresets.h"
#include "FileNameDialog.h"
#include "Export.h"
#include "Follow.h"
#include "LastErrorCapture.h"
#include "Load.h"
#include "MacroRun.h"
#include "PlotDecoration.h"
#include "Provenance.h"
#include "RecordedQuery.h"
#include "Reextraction.h"
#include "QuorvelSettings.h"
#include "Save.h"
#include "TimeWindow.h"
#include "TreeMaker.h"
#include "WorkFiles.h"

#include "TApplication.h"
#include "TAttMarker.h"
#include "TCanvas.h"
#include "TDatime.h"
#include "TError.h"
#include "TFile.h"
#include "TGButton.h"
#include "TGClient.h"
#include "TGLabel.h"
#include "TGMenu.h"
#include "TGMsgBox.h"
#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TQObject.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

ClassImp(PannelQuorvel);

namespace {

// The destination must have room for 100 bytes: a longer source is cut to 99 characters and the
// terminator. A null source gives an empty string, so credentials that are not set do no harm
// here.
void CopyText(char *dst, const char *src)
{
   std::snprintf(dst, 100, "%s", src ? src : "");
}

// The radio buttons in the order of the "Table selection" group (ids 15 to
// 24), and the data-type code each one selects.
TGRadioButton *PannelQuorvel::*const kRadios[10] = {
   &PannelQuorvel::fRad11, &PannelQuorvel::fRad11Err, &PannelQuorvel::fRad12, &PannelQuorvel::fRad13,
   &PannelQuorvel::fRad14, &PannelQuorvel::fRad15,    &PannelQuorvel::fRad16, &PannelQuorvel::fRad17,
   &PannelQuorvel::fRad18, &PannelQuorvel::fRad19};
// Entry i belongs to kRadios[i], so the two arrays must be changed together. The codes do not
// follow the buttons' order: the second button, "TolvenDim with errors", selects 9, and the third,
// "Endcap", selects 1.
const int kRadioCodes[10] = {0, 9, 1, 2, 3, 4, 5, 6, 7, 8};

std::string DataDirectory()
{
   return quorvel::DataDirectoryPath();
}

// A text entry of the panel (id -1, white, sunken); owned by `parent` once added.
TGTextEntry *NewTextEntry(TGCompositeFrame *parent, TGTextBuffer *buffer, UInt_t width, const char *tip)
{
   // The entry takes over the buffer and deletes it with itself, so the panel keeps only a
   // borrowed pointer to it.
   auto *e = new TGTextEntry(parent, buffer, -1, TGTextEntry::GetDefaultGC()(), TGTextEntry::GetDefaultFontStruct(),
                             kSunkenFrame | kDoubleBorder, TGFrame::GetWhitePixel());
   e->Resize(width, e->GetDefaultHeight());
   e->SetToolTipText(tip, 1000);
   return e;
}

// A time or date entry of the window; owned by `parent` once added.
TGNumberEntry *NewTimeEntry(TGCompositeFrame *parent, Double_t value, TGNumberFormat::EStyle style)
{
   // No limits are set on the number here; what was typed is judged by fWindowCheck when
   // ReadWindow reads the four entries.
   return new TGNumberEntry(parent, value, 9, PannelQuorvel::kIdTimeDateEntry, style, TGNumberFormat::kNEAAnyNumber,
                            TGNumberFormat::kNELNoLimits, 0, 1);
}

} // namespace

// The hour that ends at now. The 3600 seconds are taken off before the conversion to calendar
// fields, so the borrow needs no code of its own: with now at 00:20 on 1 January, start is 23:20
// on 31 December of the year before.
void PannelQuorvel::InitialTimeWindow(Long_t now, TDatime &start, TDatime &end)
{
   const quorvel::LocalDateTime e = quorvel::TimeWindow::FromSeconds(now);
   const quorvel::LocalDateTime s = quorvel::TimeWindow::FromSeconds(now - 3600);
   end.Set(e.year, e.month, e.day, e.hour, e.minute, e.second);
   start.Set(s.year, s.month, s.day, s.hour, s.minute, s.second);
}

// The order of the steps matters. BuildFrames makes the parents in which the radio buttons,
// entries and buttons are constructed, AssembleFrames adds what all the earlier steps made, and
// ShowWindow computes the size from what was added.
PannelQuorvel::PannelQuorvel(const TGWindow *p, UInt_t w, UInt_t h) : TGMainFrame(p, w, h, kVerticalFrame), macro(this)
{
   Canv = nullptr;
   CurrentTree = nullptr;
   LoadFile = nullptr;
   // No radio button has the code -1, so nothing counts as selected until SetDataType at the end
   // of the constructor.
   DataType = -1;
   TableFlag = -1;
   TableName[0] = UserName[0] = Pwd[0] = MachineName[0] = DatabaseName[0] = '\0';

   Treemaker = new TreeMaker();

   BuildMenus();
   BuildFrames();
   BuildRadioButtons();
   BuildWindowEntries();
   BuildPlottingEntries();
   BuildButtons();
   BuildStatusLine();
   AssembleFrames();
   ShowWindow();

   // The framework tells every object on this list when a canvas is
   // deleted, which is how the panel learns that the user closed its one.
   {
      // The cleanup list is shared by the whole process, so it is changed under ROOT's global
      // lock, here and in the destructor.
      R__LOCKGUARD(gROOTMutex);
      gROOT->GetListOfCleanups()->Add(this);
   }

   // Starts on "TolvenDim" by the same path as a click, which also fills in the connection and the
   // table. The buttons exist by now, so ShowRadioState can turn the first one on.
   SetDataType(0);
}

void PannelQuorvel::BuildMenus()
{
   fBar = new TGMenuBar(this, 1, 1, kHorizontalFrame);
   fBarLayout = new TGLayoutHints(kLHintsTop | kLHintsLeft | kLHintsExpandX, 0, 0, 1, 1);
   fFileBarLayout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 0, 4, 0, 0);
   fHelpBarLayout = new TGLayoutHints(kLHintsTop | kLHintsRight);
   fFileBar = new TGPopupMenu(gClient->GetRoot(), 10, 10);
   fFileBar->AddEntry("Save &CSV...", kIdMenuSaveCsv);
   fFileBar->AddEntry("Channel &statistics...", kIdMenuChannelStatistics);
   fFileBar->AddSeparator();
   fFileBar->AddEntry("E&xit", kIdMenuExit);
   fHelpBar = new TGPopupMenu(gClient->GetRoot(), 10, 10);
   fHelpBar->AddEntry("&About", kIdMenuAbout);
   // Beside the entry the panel has always ignored: the facts a report of a
   // problem wants.
   fHelpBar->AddEntry("About &Quorvel...", kIdMenuAboutQuorvel);
   // Choices in both menus reach ProcessMessage as kCM_MENU with the entry's id. The popups are
   // children of the root window, not of the panel, so without this the panel would not hear of
   // them.
   fFileBar->Associate(this);
   fHelpBar->Associate(this);
}

// Makes the containers and their layout hints only. Nothing is placed yet: AssembleFrames adds
// each container to its parent once the widgets exist.
void PannelQuorvel::BuildFrames()
{
   fFrame = new TGCompositeFrame(this, 60, 20, kHorizontalFrame);
   fFrameLayout = new TGLayoutHints(kLHintsTop | kLHintsExpandX, 2, 2, 3, 0);
   fSubFrame1 = new TGGroupFrame(fFrame, "Table selection", kVerticalFrame);
   fSubFrame1Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 4, 4, 4, 4);
   fSubFrame2 = new TGGroupFrame(fFrame, "Variable selection", kVerticalFrame);
   fSubFrame2Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 2, 2, 2, 2);
   fSubFrame3 = new TGGroupFrame(fFrame, "Plotting", kVerticalFrame);
   fSubFrame3Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 2, 2, 2, 2);
   fSubFrame4 = new TGGroupFrame(fFrame, "Macros", kVerticalFrame);
   fSubFrame4Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 2, 2, 2, 2);
   fLow = new TGCompositeFrame(this, 60, 20, kHorizontalFrame | kSunkenFrame);
   fLowLayout = new TGLayoutHints(kLHintsTop | kLHintsRight, 2, 2, 3, 0);

   // The rows of the two middle groups: member, parent, hint flags and
   // margins (left, right, top, bottom).
   struct Row {
      TGHorizontalFrame *PannelQuorvel::*frame;
      TGLayoutHints *PannelQuorvel::*layout;
      TGGroupFrame *PannelQuorvel::*parent;
      ULong_t hints;
      // One number serves all four sides: the loop passes it as left, right, top and bottom.
      Int_t margin;
   };
   const ULong_t topLeft = kLHintsTop | kLHintsLeft;
   const Row rows[] = {
      {&PannelQuorvel::fSubSubFrame21, &PannelQuorvel::fSubSubFrame21Layout, &PannelQuorvel::fSubFrame2, topLeft, 10},
      {&PannelQuorvel::fSubSubFrame22, &PannelQuorvel::fSubSubFrame22Layout, &PannelQuorvel::fSubFrame2, topLeft, 10},
      {&PannelQuorvel::fSubSubFrame23, &PannelQuorvel::fSubSubFrame23Layout, &PannelQuorvel::fSubFrame2, topLeft, 10},
      {&PannelQuorvel::fSubSubFrame24, &PannelQuorvel::fSubSubFrame24Layout, &PannelQuorvel::fSubFrame2, topLeft, 2},
      {&PannelQuorvel::fSubSubFrame25, &PannelQuorvel::fSubSubFrame25Layout, &PannelQuorvel::fSubFrame2,
       kLHintsTop | kLHintsRight, 2},
      {&PannelQuorvel::fSubSubFrame26, &PannelQuorvel::fSubSubFrame26Layout, &PannelQuorvel::fSubFrame2, topLeft, 2},
      {&PannelQuorvel::fSubSubFrame31, &PannelQuorvel::fSubSubFrame31Layout, &PannelQuorvel::fSubFrame3, topLeft, 10},
      {&PannelQuorvel::fSubSubFrame32, &PannelQuorvel::fSubSubFrame32Layout, &PannelQuorvel::fSubFrame3, topLeft, 10},
      {&PannelQuorvel::fSubSubFrame33, &PannelQuorvel::fSubSubFrame33Layout, &PannelQuorvel::fSubFrame3, topLeft, 2},
   };
   // The member pointers let one loop fill the panel's own fields. The parent is read through the
   // panel too, so the groups fSubFrame2 and fSubFrame3 must have been made above before this
   // runs.
   for (const Row &r : rows) {
      this->*r.frame = new TGHorizontalFrame(this->*r.parent, 600, 20);
      this->*r.layout = new TGLayoutHints(r.hints, r.margin, r.margin, r.margin, r.margin);
   }
}

// The parent is a plain group frame, which does not make its radio buttons exclude one another;
// ShowRadioState does that. The ids must run without gaps in the order of kRadios, because
// ProcessMessage subtracts the first id to get an index.
void PannelQuorvel::BuildRadioButtons()
{
   fRad11 = new TGRadioButton(fSubFrame1, "TolvenDim", kIdRadioTolvenDim);
   fRad11Err = new TGRadioButton(fSubFrame1, "TolvenDim with errors", kIdRadioTolvenDimErrors);
   fRad12 = new TGRadioButton(fSubFrame1, "Endcap", kIdRadioEndcap);
   fRad13 = new TGRadioButton(fSubFrame1, "T sensors", kIdRadioTSensors);
   fRad14 = new TGRadioButton(fSubFrame1, "B sensors", kIdRadioBSensors);
   fRad15 = new TGRadioButton(fSubFrame1, "Irvo", kIdRadioIrvo);
   fRad16 = new TGRadioButton(fSubFrame1, "Lorvex", kIdRadioLorvex);
   fRad17 = new TGRadioButton(fSubFrame1, "RPC", kIdRadioRPC);
   fRad18 = new TGRadioButton(fSubFrame1, "TGC", kIdRadioTGC);
   fRad19 = new TGRadioButton(fSubFrame1, "Calib", kIdRadioCalib);
   for (TGRadioButton *PannelQuorvel::*r : kRadios)
      (this->*r)->Associate(this);
}

void PannelQuorvel::BuildWindowEntries()
{
   TDatime start, end;
   InitialTimeWindow(static_cast<Long_t>(std::time(nullptr)), start, end);

   fLab21 = new TGLabel(fSubSubFrame21, "Fields       ");
   fText21 = new TGTextBuffer(300);
   // An entry left untouched hands "*" to the extraction as its list of fields.
   fText21->AddText(0, "*");
   fTextEntry21 = NewTextEntry(fSubSubFrame21, fText21, 270, "Select fields in the MySql table");

   fLab22 = new TGLabel(fSubSubFrame22, "Start Cut    ");
   // An hour-and-minute entry takes its value as minutes since midnight: 14:35 is 14 * 60 + 35 =
   // 875. The date entries take the number TDatime::GetDate gives, year, month and day in one
   // integer, such as 20240315 for 15 March 2024.
   fEntry21 = NewTimeEntry(fSubSubFrame22, start.GetHour() * 60 + start.GetMinute(), TGNumberFormat::kNESHourMin);
   fEntry22 = NewTimeEntry(fSubSubFrame22, start.GetDate(), TGNumberFormat::kNESDayMYear);
   fLab23 = new TGLabel(fSubSubFrame23, "End Cut     ");
   fEntry23 = NewTimeEntry(fSubSubFrame23, end.GetHour() * 60 + end.GetMinute(), TGNumberFormat::kNESHourMin);
   fEntry24 = NewTimeEntry(fSubSubFrame23, end.GetDate(), TGNumberFormat::kNESDayMYear);

   // The check reads each entry as typed, before the entry rewrites it.
   const struct {
      TGNumberEntry *entry;
      const char *name;
      bool isDate;
   } watched[] = {{fEntry21, "Start Cut time", false},
                  {fEntry22, "Start Cut date", true},
                  {fEntry23, "End Cut time", false},
                  {fEntry24, "End Cut date", true}};
   for (const auto &w : watched) {
      w.entry->Associate(this);
      fWindowCheck.Watch(w.entry, w.name, w.isDate);
      // The signal comes from the text field inside the number entry. All four fields share one
      // slot, which tells them apart by the sender.
      w.entry->GetNumberEntry()->Connect("TextChanged(char*)", "PannelQuorvel", this, "WindowEntryChanged(char*)");
   }

   fLab24 = new TGLabel(fSubSubFrame24, "General Cut  ");
   fText22 = new TGTextBuffer(500);
   fTextEntry22 = NewTextEntry(fSubSubFrame24, fText22, 270, "General selection cut");
}

void PannelQuorvel::BuildPlottingEntries()
{
   // The entry comes first, its label after it.
   fText31 = new TGTextBuffer(300);
   // DrawCurrentTree hands this text to TTree::Draw as the expression, and the text of the entry
   // below as the selection.
   fTextEntry31 = NewTextEntry(fSubSubFrame31, fText31, 200, "Select variable to plot x:y");
   fLab31 = new TGLabel(fSubSubFrame31, "Select");
   fText32 = new TGTextBuffer(300);
   fTextEntry32 = NewTextEntry(fSubSubFrame32, fText32, 200, "Select the cut (f.e. x>0)");
   fLab32 = new TGLabel(fSubSubFrame32, "Cuts");
}

void PannelQuorvel::BuildButtons()
{
   struct Button {
      TGTextButton *PannelQuorvel::*member;
      TGCompositeFrame *parent;
      const char *label;
      EWidgetId id;
      const char *tip;
   };
   const Button buttons[] = {
      {&PannelQuorvel::fButtonExtract, fSubSubFrame25, "Extract Tree from CDB", kIdExtract,
       "Extract the Roottree from the database"},
      {&PannelQuorvel::fButtonLoad, fSubSubFrame26, "Load Tree", kIdLoad,
       "Load the Tree from a Root file without taking into account start and end time"},
      {&PannelQuorvel::fButtonSave, fSubSubFrame26, "Save Tree", kIdSave, "Save the current Roottree into a Root file"},
      {&PannelQuorvel::fButtonSaveToAscii, fSubSubFrame26, "Save Ascii", kIdSaveAscii,
       "Save the current Roottree into an Ascii file"},
      {&PannelQuorvel::fButtonBrowse, fSubSubFrame33, " Browse ", kIdBrowse, "Browse the Tree"},
      {&PannelQuorvel::fButtonPlot, fSubSubFrame33, " Plot ", kIdPlot, "Plot the variables selected"},
      {&PannelQuorvel::fButtonMacro41, fSubFrame4, " Plot PS ", kIdPlotPS, "Launch Macro1"},
      {&PannelQuorvel::fButtonMacro42, fSubFrame4, " Plot Screen ", kIdPlotScreen, "Launch Macro2"},
      {&PannelQuorvel::fButtonMacro43, fSubFrame4, " Macro3 ", kIdMacro3, "Launch Macro3"},
      {&PannelQuorvel::fButtonMacro44, fSubFrame4, " Config Set ", kIdConfigSet, "Launch Macro4"},
      {&PannelQuorvel::fButtonMacro45, fSubFrame4, " Merger ", kIdMerger, "Launch Macro5"},
      {&PannelQuorvel::fButtonMacro46, fSubFrame4, " Set date and run ", kIdSetDateAndRun, "Launch Macro6"},
      {&PannelQuorvel::fButtonQuit, fLow, "  &Exit  ", kIdExit, "Exit application"},
   };
   // Each button is created in its parent, reports to the panel by its id and is stored in its
   // member. Creating it does not lay it out: a new row in the table also needs a place in the
   // list of AssembleFrames.
   for (const Button &b : buttons) {
      auto *button = new TGTextButton(b.parent, b.label, b.id, TGTextButton::GetDefaultGC()(),
                                      TGTextButton::GetDefaultFontStruct(), kRaisedFrame | kDoubleBorder);
      button->SetToolTipText(b.tip, 1000);
      button->Associate(this);
      this->*b.member = button;
   }
   // Kept out of the table because it is a check button: its clicks arrive as kCM_CHECKBUTTON and
   // carry a state, which SetFollowing receives.
   fFollowCheck = new TGCheckButton(fSubSubFrame33, "Follow", kIdFollow);
   fFollowCheck->SetToolTipText("Bring the current tree up to date every Quorvel.FollowSeconds and plot again", 1000);
   fFollowCheck->Associate(this);
}

void PannelQuorvel::BuildStatusLine()
{
   // Made here but added last in AssembleFrames, which puts the line at the bottom of the window.
   fStatusFrame = new TGHorizontalFrame(this, 600, 20);
   fStatusLine = new TGLabel(fStatusFrame, " ");
   fStatusLine->SetTextJustify(kTextLeft);
}

void PannelQuorvel::AssembleFrames()
{
   fBar->AddPopup("&File", fFileBar, fFileBarLayout);
   fBar->AddPopup("&Help", fHelpBar, fHelpBarLayout);

   for (TGRadioButton *PannelQuorvel::*r : kRadios)
      fSubFrame1->AddFrame(this->*r);

   // Each container with its children, from the inside out; the widgets
   // take the framework's default placement.
   const std::pair<TGCompositeFrame *, std::vector<TGFrame *>> widgets[] = {
      {fSubSubFrame21, {fLab21, fTextEntry21}},
      {fSubSubFrame22, {fLab22, fEntry21, fEntry22}},
      {fSubSubFrame23, {fLab23, fEntry23, fEntry24}},
      {fSubSubFrame24, {fLab24, fTextEntry22}},
      {fSubSubFrame25, {fButtonExtract}},
      {fSubSubFrame26, {fButtonLoad, fButtonSave, fButtonSaveToAscii}},
      {fSubSubFrame31, {fTextEntry31, fLab31}},
      {fSubSubFrame32, {fTextEntry32, fLab32}},
      {fSubSubFrame33, {fButtonBrowse, fButtonPlot, fFollowCheck}},
      {fSubFrame4, {fButtonMacro41, fButtonMacro42, fButtonMacro43, fButtonMacro44, fButtonMacro45, fButtonMacro46}},
      {fLow, {fButtonQuit}},
   };
   for (const auto &w : widgets)
      for (TGFrame *f : w.second)
         w.first->AddFrame(f);

   // The order in each list is the order on screen. fFrame is horizontal, so its four groups stand
   // from left to right; the panel is vertical, so the menu bar, the groups and the row with Exit
   // stack downwards. A frame left out of these lists is neither laid out nor reached by the deep
   // cleanup set below.
   const std::pair<TGCompositeFrame *, std::vector<std::pair<TGFrame *, TGLayoutHints *>>> frames[] = {
      {fSubFrame2,
       {{fSubSubFrame21, fSubSubFrame21Layout},
        {fSubSubFrame22, fSubSubFrame22Layout},
        {fSubSubFrame23, fSubSubFrame23Layout},
        {fSubSubFrame24, fSubSubFrame24Layout},
        {fSubSubFrame25, fSubSubFrame25Layout},
        {fSubSubFrame26, fSubSubFrame26Layout}}},
      {fSubFrame3,
       {{fSubSubFrame31, fSubSubFrame31Layout},
        {fSubSubFrame32, fSubSubFrame32Layout},
        {fSubSubFrame33, fSubSubFrame33Layout}}},
      {fFrame,
       {{fSubFrame1, fSubFrame1Layout},
        {fSubFrame2, fSubFrame2Layout},
        {fSubFrame3, fSubFrame3Layout},
        {fSubFrame4, fSubFrame4Layout}}},
      {this, {{fBar, fBarLayout}, {fFrame, fFrameLayout}, {fLow, fLowLayout}}},
   };
   for (const auto &f : frames)
      for (const auto &child : f.second)
         f.first->AddFrame(child.first, child.second);

   fStatusFrame->AddFrame(fStatusLine, new TGLayoutHints(kLHintsLeft | kLHintsExpandX, 4, 4, 2, 2));
   AddFrame(fStatusFrame, new TGLayoutHints(kLHintsTop | kLHintsExpandX, 2, 2, 0, 2));

   // The window's frames, and the layout hints they use, are deleted with
   // it; only the two menus, which live on the root window, are not.
   SetCleanup(kDeepCleanup);
}

// Must follow AssembleFrames: the default size is worked out from the frames added so far, and the
// children are mapped before the window itself appears.
void PannelQuorvel::ShowWindow()
{
   SetWindowName("CDB plotting pannel");
   MapSubwindows();
   Resize(GetDefaultSize());
   MapWindow();
}

PannelQuorvel::~PannelQuorvel()
{
   {
      // Off the list first, so that the deletions below do not call back into a panel that is
      // being taken down.
      R__LOCKGUARD(gROOTMutex);
      gROOT->GetListOfCleanups()->Remove(this);
   }
   // The viewers go while the trees they show still exist; the trees' owners are deleted further
   // down. The timer goes next, so that no FollowTick can run on the members released after it.
   fViewers.CloseAll();
   fFollowTimer.reset();
   // Closed rather than deleted: an OK just pressed has its deletion on the
   // way already, and that must stay the only one.
   if (fAbout) {
      fAbout->UnmapWindow();
      fAbout->DeleteWindow();
      fAbout = nullptr;
   }

   // The frames go with the main frame (deep cleanup); the menus are
   // children of the root window and are the panel's to delete.
   delete fFileBar;
   delete fHelpBar;
   fFileBar = fHelpBar = nullptr;

   // The canvas goes before the file and the TreeMaker, whose trees it may have been drawn from.
   delete Canv;
   Canv = nullptr;
   // A loaded tree belongs to its file and goes with it.
   delete LoadFile;
   LoadFile = nullptr;
   CurrentTree = nullptr;
   delete Treemaker;
   Treemaker = nullptr;
}

// Only compares addresses and clears pointers: obj is already being destroyed by someone else, so
// it must be neither used nor deleted here. The tests are independent because one object can be
// held twice, for instance as CurrentTree and as fConfirmedTree.
void PannelQuorvel::RecursiveRemove(TObject *obj)
{
   if (!obj)
      return;
   if (obj == Canv)
      Canv = nullptr;
   // The current tree can go behind the panel's back: its file closed at the
   // prompt, or the TreeMaker's tree replaced by a CreateTree there.
   if (obj == CurrentTree)
      CurrentTree = nullptr;
   if (obj == LoadFile)
      LoadFile = nullptr;
   if (obj == fConfirmedTree)
      fConfirmedTree = nullptr;
   if (obj == fAbout)
      fAbout = nullptr;
}

// At most one box is open at a time: a second request raises the first box. When the box goes away
// RecursiveRemove clears fAbout, and the next request makes a new one.
void PannelQuorvel::ShowAbout()
{
   if (fAbout)
      fAbout->RaiseWindow();
   else
      fAbout = new AboutBox(gClient->GetRoot(), this);
}

// Fills in the connection and table that the next ExtractTree uses. The main credentials and
// "cosmics" are set first on every call and then overridden by the preset, so going from code 4
// (Irvo) back to code 0 restores the main host without any undo step. A code without a preset
// leaves TableName and TableFlag as they were.
void PannelQuorvel::SetDataType(int flag)
{
   DataType = flag;
   const QuorvelSettings::Credentials &main = QuorvelSettings::Main();
   CopyText(MachineName, main.host);
   CopyText(UserName, main.user);
   CopyText(Pwd, main.password);
   CopyText(DatabaseName, "cosmics");
   printf(" flag in Panel %d\n", flag);

   if (const quorvel::ExtractionPreset *p = quorvel::PresetOf(flag)) {
      CopyText(DatabaseName, p->database);
      if (p->table)
         CopyText(TableName, p->table);
      TableFlag = p->tableFlag;
      if (flag == 4) {
         const QuorvelSettings::Credentials &irvo = QuorvelSettings::Irvo();
         CopyText(MachineName, irvo.host);
         CopyText(UserName, irvo.user);
         CopyText(Pwd, irvo.password);
      }
   } else if (flag == 9) {
      // Part of the output users know, odd as it reads: keep it as it is.
      printf("FATAL fsdfdre\n");
   }
   ShowRadioState();
}

// Exactly the button of the current data type is on, whoever chose it (a
// click, a composite command, the interpreter); none for a code no button has.
void PannelQuorvel::ShowRadioState()
{
   // With DataType 9 only i = 1 matches, the button with errors; with -1 all ten go up. SetState
   // called this way sends no message, so there is no loop back into SetDataType.
   for (int i = 0; i < 10; ++i)
      if (TGRadioButton *r = this->*kRadios[i])
         r->SetState(kRadioCodes[i] == DataType ? kButtonDown : kButtonUp);
}

// Entry point for the messages of the associated widgets: the submessage gives the kind of widget,
// parm1 its id. Other messages and unknown ids are dropped, and kTRUE is returned in every case.
Bool_t PannelQuorvel::ProcessMessage(Longptr_t msg, Longptr_t parm1, Longptr_t)
{
   if (GET_MSG(msg) != kC_COMMAND)
      return kTRUE;
   switch (GET_SUBMSG(msg)) {
      case kCM_MENU:
         if (parm1 == kIdMenuExit)
            CloseWindow();
         else if (parm1 == kIdMenuSaveCsv)
            SaveCurrentTreeToCsv();
         else if (parm1 == kIdMenuChannelStatistics)
            ShowChannelStatistics();
         else if (parm1 == kIdMenuAboutQuorvel)
            ShowAbout();
         break;
      case kCM_BUTTON:
         DispatchButton(parm1);
         break;
      case kCM_CHECKBUTTON:
         if (parm1 == kIdFollow)
            SetFollowing(fFollowCheck->IsOn());
         break;
      case kCM_RADIOBUTTON:
         // The range test keeps the index inside kRadioCodes. Id 17 gives index 2 and so code 1,
         // the Endcap table.
         if (parm1 >= kIdRadioTolvenDim && parm1 <= kIdRadioCalib)
            SetDataType(kRadioCodes[parm1 - kIdRadioTolvenDim]);
         break;
      default:
         break;
   }
   return kTRUE;
}

void PannelQuorvel::DispatchButton(Longptr_t id)
{
   // While a macro waits for the terminal, the window's events still come
   // through: a command that replaces the current tree, or another macro,
   // would pull the tree from under the running one.
   const bool replacesTreeOrRunsMacro =
      id == kIdExtract || id == kIdLoad || id == kIdSaveAscii || (id >= kIdPlotPS && id <= kIdSetDateAndRun);
   // The range in the test above relies on the six macro ids being consecutive from kIdPlotPS to
   // kIdSetDateAndRun. Save, Browse, Plot and Exit stay available during a run; Plot puts the
   // tree's marks back for the macro when it is done.
   if (replacesTreeOrRunsMacro && IsMacroRunning()) {
      Warning("PannelQuorvel", "a macro is running: the button was ignored (the macro pages on with Return in "
                               "the terminal or Next page beside its canvas, and ends with Stop)");
      ShowStatus("a macro is running: the button was ignored; page on with Return or Next page, or press Stop");
      return;
   }
   switch (id) {
      case kIdExtract:
         ExtractTree();
         break;
      case kIdLoad:
         SelectConfigurationFile(kFDOpen);
         break;
      case kIdSave:
         SelectConfigurationFile(kFDSave);
         break;
      case kIdSaveAscii:
         SaveCurrentTreeToAscii();
         break;
      case kIdBrowse:
         BrowseCurrentTree();
         break;
      case kIdPlot:
         DrawCurrentTree();
         break;
      case kIdPlotPS:
         // The last argument picks the variant of the macro: 0, 1 and 2 for these three buttons, 3
         // from ConfigSet. The lambda captures the panel, so CurrentTree and DataType are read
         // when the command runs.
         RunMacroCommand([this] { macro.Plot(CurrentTree, DataType, 0); });
         break;
      case kIdPlotScreen:
         RunMacroCommand([this] { macro.Plot(CurrentTree, DataType, 1); });
         break;
      case kIdMacro3:
         RunMacroCommand([this] { macro.Plot(CurrentTree, DataType, 2); });
         break;
      case kIdConfigSet:
         RunMacroCommand([this] { ConfigSet(); });
         break;
      case kIdMerger:
         RunMacroCommand([this] { Merge(); });
         break;
      case kIdSetDateAndRun:
         RunMacroCommand([this] { SetDateAndRun(); });
         break;
      case kIdExit:
         CloseWindow();
         break;
      default:
         break;
   }
}

// Macro commands from the buttons run through here, so that IsMacroRunning can tell while one is
// at work. The guard has to be a named local: a temporary would end before command() starts. It is
// also released when the command leaves by an exception.
void PannelQuorvel::RunMacroCommand(const std::function<void()> &command)
{
   quorvel::MacroRun running;
   command();
}

// One run at a time in the process, whichever panel asks: a second one would
// take the canvases, files and tree of the first.
Bool_t PannelQuorvel::IsMacroRunning() const
{
   return quorvel::MacroRun::Busy();
}

// The macro works on the tree of the moment; only then does the panel switch to code 0 and
// extract. Unless the time window is refused, the current tree afterwards is the new one, or null
// if the extraction failed.
void PannelQuorvel::ConfigSet()
{
   macro.Plot(CurrentTree, DataType, 3);
   SetDataType(0);
   ExtractTree();
}

// Extracts code 0 and then code 2 (T sensors) over the same time window. The second extraction
// takes the place of the first as the current tree, so the plot at the end is made with code 2.
void PannelQuorvel::SetDateAndRun()
{
   SetDataType(0);
   ExtractTree();
   SetDataType(2);
   ExtractTree();
   macro.Plot(CurrentTree, DataType, 2);
}

// Works from the files named by MergeFiles, not from CurrentTree, so it needs no tree in the
// panel. A stale copy causes a warning only; the merge still goes on with it.
void PannelQuorvel::Merge()
{
   // The merge reads the copies as they are on disk; one whose last writing
   // failed still holds an earlier extraction.
   for (const std::string &name : fWorkCopies.Stale())
      Warning("MergeTolvenTempa", "%s is from an earlier extraction: the last copy into it failed", name.c_str());
   quorvel::MergePages onScreen;
   // The merge is given the address of the macro's canvas pointer, so its pages and the macro's
   // share one canvas.
   onScreen.screen = &macro.Canv;
   const quorvel::MergeResult merge = quorvel::MergeWithPages(quorvel::MergeFiles(), onScreen);
   if (!merge.Notice().empty())
      ShowStatus("Merger: " + merge.Notice());
}

// Ends the whole application, not just this window. The Exit button, the File menu and the window
// manager's close button all come through here.
void PannelQuorvel::CloseWindow()
{
   gApplication->Terminate(0);
}

// Connects with the main credentials to "cosmics" whatever data type is selected; the names copied
// by SetDataType are not used here.
void PannelQuorvel::InitCdb()
{
   const QuorvelSettings::Credentials &main = QuorvelSettings::Main();
   Treemaker->InitCdb(main.host, "cosmics", main.user, main.password);
}

// Borrowed, and null when there is no tree. The pointer holds only until the next extraction,
// load, ASCII export or follow update.
TTree *PannelQuorvel::GetCurrentTree()
{
   return CurrentTree;
}

void PannelQuorvel::WindowEntryChanged(const char *text)
{
   // gTQSender names the emitting field only while its signal is being delivered, so it has to be
   // read inside the slot.
   fWindowCheck.TextChanged(gTQSender, text);
}

// A cleared line reads back as a single blank, because ShowStatus writes " " for an empty text;
// the result is empty only when there is no label or no text.
std::string PannelQuorvel::StatusText() const
{
   return fStatusLine && fStatusLine->GetText() ? fStatusLine->GetText()->GetString() : "";
}

void PannelQuorvel::ShowStatus(const std::string &text)
{
   if (!fStatusLine)
      return;
   fStatusLine->SetText(text.empty() ? " " : text.c_str());
   // The new text may be longer or shorter than the last one, so the row is laid out again to fit
   // it.
   fStatusFrame->Layout();
}

void PannelQuorvel::ShowWriteFailure(const char *method, const std::string &text)
{
   // The text goes in as an argument and not as the format: it holds file names, and a percent
   // sign in one would be taken for a conversion.
   Error(method, "%s", text.c_str());
   ShowStatus(text);
}

// Returns at most kMaxEntryText bytes, which the fixed arrays in ExtractTree rely on. lastWarned
// belongs to one entry and remembers the overlong text already reported, so pressing a button
// again does not repeat the warning, while a different overlong text gives a new one. A missing
// entry counts as empty.
std::string PannelQuorvel::EntryText(TGTextEntry *entry, const char *what, std::string &lastWarned)
{
   std::string text = entry && entry->GetText() ? entry->GetText() : "";
   if (text.size() > static_cast<std::size_t>(kMaxEntryText)) {
      if (text != lastWarned) {
         Warning("PannelQuorvel", "the text in \"%s\" is longer than %d characters; only the first %d are used", what,
                 kMaxEntryText, kMaxEntryText);
         lastWarned = text;
      }
      text.resize(kMaxEntryText);
   }
   return text;
}

// Fills year, month, day, hour, minute, second: the date entries give elements 0 to 2, the time
// entries 3 and 4. The chain stops at the first entry that cannot be read, so the message names
// that one and later elements stay unset; the arrays may be used only when the result is true.
// Seconds are zero because the entries are in hours and minutes.
bool PannelQuorvel::ReadWindow(int (&start)[6], int (&end)[6])
{
   std::string why;
   bool ok = fWindowCheck.ReadTime(fEntry21, start[3], start[4], why) &&
             fWindowCheck.ReadDate(fEntry22, start[0], start[1], start[2], why) &&
             fWindowCheck.ReadTime(fEntry23, end[3], end[4], why) &&
             fWindowCheck.ReadDate(fEntry24, end[0], end[1], end[2], why);
   start[5] = end[5] = 0;
   if (!ok) {
      Error("ExtractTree", "%s: nothing was extracted", why.c_str());
      ShowStatus(why + ": nothing was extracted");
   }
   return ok;
}

// Turns the entries into a request and makes the result the current tree. Everything that can be
// refused beforehand is checked before any viewer is closed, so an unreadable or refused window
// leaves the current tree and its viewers as they were.
void PannelQuorvel::ExtractTree()
{
   char fields[kMaxEntryText + 1];
   std::string f = EntryText(fTextEntry21, "Fields", fWarned21);
   // This fits: EntryText returns no more than kMaxEntryText bytes and the array has one more for
   // the terminator. The same holds for cut below.
   std::strcpy(fields, f.c_str());

   // year, month, day, hour, minute, second
   int s[6], e[6];
   if (!ReadWindow(s, e))
      return;
   const quorvel::LocalDateTime from{s[0], s[1], s[2], s[3], s[4], s[5]}, to{e[0], e[1], e[2], e[3], e[4], e[5]};
   if (auto window = quorvel::WorkCopies::CheckWindow(from, to); !window) {
      ShowStatus(window.Reason());
      return;
   }

   char cut[kMaxEntryText + 1];
   std::string c = EntryText(fTextEntry22, "General Cut", fWarned22);
   std::strcpy(cut, c.c_str());

   // The TreeMaker releases its previous tree when it builds the next one.
   fViewers.CloseFor(Treemaker->tree);
   const quorvel::ExtractionRequest request{MachineName, DatabaseName, UserName, Pwd, TableFlag, TableName, fields,
                                            from,        to,           cut,      1};
   auto made = fWorkCopies.Extract(*Treemaker, DataType, request);
   // After a failure the pointer becomes null and does not go back to the earlier tree, which the
   // TreeMaker may have released already.
   CurrentTree = made ? made.Value().tree : nullptr;
   ShowStatus(made ? made.Value().status : made.Reason());
}

// Plots the "Select" expression under the "Cuts" selection in the panel's one canvas, which is
// reused while its window is open. FollowTick calls it too, so it reads the entries afresh each
// time and leaves its outcome on the status line.
void PannelQuorvel::DrawCurrentTree()
{
   std::string expr = EntryText(fTextEntry31, "Select", fWarned31);
   std::string cut = EntryText(fTextEntry32, "Cuts", fWarned32);

   if (!CurrentTree) {
      printf("PannelQuorvel::DrawCurrentTree(): No Tree was charged\n");
      ShowStatus("no tree to plot: extract or load one first");
      return;
   }
   if (expr.empty()) {
      printf("PannelQuorvel::DrawCurrentTree(): No text was entered in the Select window\n");
      ShowStatus("no expression in \"Select\": nothing to plot");
      return;
   }

   // When the user closes the canvas window the framework keeps the canvas
   // object but takes its window away; drawing there would show nothing.
   // Release it and start a new one. (A canvas deleted outright has already
   // been forgotten through RecursiveRemove.)
   if (Canv && !gROOT->GetListOfCanvases()->FindObject(Canv))
      Canv = nullptr;
   // A batch canvas is exempt, since it never had a window that the user could close.
   if (Canv && !Canv->IsBatch() && !Canv->GetCanvasImp()) {
      TCanvas *closed = Canv;
      // Cleared before the delete, so that nothing running during the deletion finds the dying
      // canvas through Canv.
      Canv = nullptr;
      delete closed;
   }

   if (Canv) {
      printf("DISPLAY=%s\n", Canv->GetDISPLAY());
      // "$DISPLAY" is the text a canvas carries by default, so an ordinary canvas is cleared and
      // made the current one for the draw below.
      if (!std::strcmp(Canv->GetDISPLAY(), "$DISPLAY")) {
         Canv->Clear();
         Canv->cd();
      }
   } else {
      Canv = new TCanvas("Ostra plotting", "Ostra", 0, 400, 800, 400);
   }

   // A macro under way draws its next pages with the tree's marks: they
   // are its own again after this plot.
   TAttMarker macroMarks;
   // TTree inherits a Copy from more than one base; the cast picks the one that copies the marker
   // attributes alone.
   static_cast<TAttMarker *>(CurrentTree)->Copy(macroMarks);
   CurrentTree->SetMarkerStyle(8);
   CurrentTree->SetMarkerColor(4);
   Long64_t drawn;
   std::string failure;
   {
      // Its block limits the capture to this one Draw. The reason is taken before the block ends,
      // as the capture goes with it.
      quorvel::LastErrorCapture errors;
      drawn = CurrentTree->Draw(expr.c_str(), cut.c_str(), "", 1000000000, 0);
      failure = errors.Reason();
   }
   if (IsMacroRunning())
      macroMarks.Copy(*CurrentTree);
   // Tells FollowTick to plot again after an update. A plot without entries counts as well, since
   // new rows may pass the cut later; an expression that failed does not, so it is not retried at
   // every tick.
   fPlotted = drawn >= 0;
   // Only a plot with entries is decorated; zero and failure are reported in words below.
   if (drawn > 0)
      quorvel::DecoratePlot(Canv, expr, drawn);
   Canv->Update();
   if (drawn < 0)
      ShowStatus("cannot plot \"" + expr + "\"" + (cut.empty() ? "" : " under \"" + cut + "\"") +
                 (failure.empty() ? std::string(" (see the terminal)") : ": " + failure));
   else if (drawn == 0)
      ShowStatus("nothing to plot: no entry passes the cut");
   else
      ShowStatus(std::to_string(drawn) + (drawn == 1 ? " entry" : " entries") + " plotted");
}

void PannelQuorvel::BrowseCurrentTree()
{
   if (CurrentTree)
      fViewers.Open(CurrentTree);
}

// The panel's file commands all ask through here, so their dialogs start in the data directory. On
// false the caller's `chosen` is unchanged.
Bool_t PannelQuorvel::AskFileName(EFileDialogMode mode, const char **filetypes, TString &chosen)
{
   return quorvel::AskFileName(this, mode, filetypes, DataDirectory().c_str(), chosen);
}

// Serves both Load and Save; the dialog type decides which. Cancelling changes nothing. The name
// lives in chosen until the command has returned, so the pointer handed on stays valid throughout.
void PannelQuorvel::SelectConfigurationFile(EFileDialogMode dlg_type)
{
   static const char *kTreeTypes[] = {"Tree files", "*.root", "All files", "*", nullptr, nullptr};
   TString chosen;
   if (!AskFileName(dlg_type, kTreeTypes, chosen))
      return;
   if (dlg_type == kFDOpen)
      LoadCurrentTree(const_cast<char *>(chosen.Data()));
   else if (dlg_type == kFDSave)
      SaveCurrentTree(const_cast<char *>(chosen.Data()));
}

void PannelQuorvel::SaveCurrentTree(char *fsave)
{
   if (!CurrentTree) {
      printf("PannelQuorvel::SelectConfigurationFile(save): No Tree was charged\n");
      return;
   }
   // On failure nothing is printed here: WriteTreeFile has already put the reason on the status
   // line.
   if (WriteTreeFile(fsave)) {
      printf("%s saved\n", fsave);
      ShowStatus(std::string(fsave) + " saved");
   }
}

// The current tree may be reading its entries from the very file being
// replaced; the save replaces it only with a complete copy.
bool PannelQuorvel::WriteTreeFile(const char *fsave)
{
   const quorvel::SaveResult saved = quorvel::Save({CurrentTree, fsave ? fsave : "", "SaveCurrentTree"});
   if (!saved)
      ShowStatus(saved.Reason());
   return saved.Ok();
}

// Releases whatever the last load left behind, from the users to the owner: viewers of the chain,
// the chain, viewers of trees in the file, and at last the file, which takes its trees with it.
// CurrentTree is not touched, so a caller must first drop it if it points there.
void PannelQuorvel::ReleaseLoadFile()
{
   if (fLoadedChain)
      fViewers.CloseFor(fLoadedChain.get());
   fLoadedChain.reset();
   if (!LoadFile)
      return;
   fViewers.CloseIn(LoadFile);
   delete LoadFile;
   LoadFile = nullptr;
}

// Replaces the loaded file and makes its tree the current one. The old tree is given up before the
// new file is tried, so a load that fails leaves the panel without a tree.
void PannelQuorvel::LoadCurrentTree(char *fload)
{
   CurrentTree = nullptr;
   // The consent was for the old tree. Kept as an address, it could match a new tree allocated in
   // the same place and let it pass without a question.
   fConfirmedTree = nullptr;
   ReleaseLoadFile();

   const std::string name = fload ? fload : "";
   quorvel::LoadResult loaded = quorvel::Load({name});
   if (loaded) {
      // Ownership moves to the raw pointer; ReleaseLoadFile or the destructor deletes the file
      // later.
      LoadFile = loaded.Value().file.release();
      fLoadedChain = std::move(loaded.Value().chain);
      // A file can open and still give no tree. LoadFile is then set while CurrentTree is null,
      // and the status text tells the user.
      CurrentTree = loaded.Value().tree ? loaded.Value().tree.Value() : nullptr;
   }
   printf("%s loaded\n", name.c_str());
   ShowStatus(loaded ? loaded.Value().Status() : loaded.Reason());
}

// Exports by way of a scratch file: the tree is written there, loaded back, and the text is made
// from the loaded copy. The panel therefore ends up with the scratch file's tree as its current
// one, even when the user then cancels the dialog.
void PannelQuorvel::SaveCurrentTreeToAscii()
{
   printf("PannelQuorvel::SaveCurrentTreeToAscii()\n");
   if (!CurrentTree) {
      printf("PannelQuorvel::SelectConfigurationFile(save): No Tree was charged\n");
      return;
   }
   char tmpName[sizeof quorvel::kAsciiScratchFile];
   // A writable copy, because LoadCurrentTree takes a plain char pointer.
   std::strcpy(tmpName, quorvel::kAsciiScratchFile);
   // Export only what was just written: an older ".tmp.root" must never
   // stand in for the current tree.
   if (!WriteTreeFile(tmpName))
      return;
   printf("%s saved\n", tmpName);
   LoadCurrentTree(tmpName);
   if (!CurrentTree) {
      printf("PannelQuorvel::SelectConfigurationFile(save): No Tree was charged\n");
      return;
   }

   static const char *kAsciiTypes[] = {"Ascii files", "*.dat", "All files", "*", nullptr, nullptr};
   TString chosen;
   if (!AskFileName(kFDSave, kAsciiTypes, chosen))
      return;

   printf("Opening file %s!\n", chosen.Data());
   const quorvel::ExportResult lines = quorvel::Export({CurrentTree, chosen.Data(), quorvel::ExportFormat::kText});
   if (!lines) {
      ShowWriteFailure("SaveCurrentTreeToAscii", std::string(chosen.Data()) + " could not be written: " + lines.Reason());
      return;
   }
   printf("Roottuple with %ld lines saved to %s\n", lines.Value(), chosen.Data());
   ShowStatus(std::to_string(lines.Value()) + " lines saved to " + chosen.Data());
}

namespace {
// Shared by the CSV export and the channel statistics; the two nulls end the list for the dialog.
const char *kCsvTypes[] = {"CSV files", "*.csv", "All files", "*", nullptr, nullptr};
} // namespace

// Unlike the ASCII export this reads the current tree directly, with no scratch file and no
// reload, so the panel's tree stays the same.
void PannelQuorvel::SaveCurrentTreeToCsv()
{
   if (!CurrentTree) {
      ShowStatus("no tree to save as CSV: extract or load one first");
      return;
   }
   TString chosen;
   if (!AskFileName(kFDSave, kCsvTypes, chosen))
      return;
   const quorvel::ExportResult n = quorvel::Export({CurrentTree, chosen.Data(), quorvel::ExportFormat::kCsv});
   if (!n) {
      ShowWriteFailure("SaveCurrentTreeToCsv", std::string(chosen.Data()) + " could not be written: " + n.Reason());
      return;
   }
   printf("%ld entries saved as CSV to %s\n", n.Value(), chosen.Data());
   ShowStatus(std::to_string(n.Value()) + " entries saved as CSV to " + chosen.Data());
}

void PannelQuorvel::ShowChannelStatistics()
{
   // Cancelling the dialog gives up the file, not the report: the statistics are still made,
   // without a file name. With no tree the question is skipped and the null pointer is passed on,
   // the returned text going to the status line.
   TString chosen;
   if (CurrentTree && !AskFileName(kFDSave, kCsvTypes, chosen))
      chosen = "";
   ShowStatus(quorvel::ReportChannelStatistics(CurrentTree, chosen.Data()));
}

// Can be called from the check box or from code, so the box is first brought in line with `on`.
// The follower itself is kept when Follow is switched off; only the timer goes.
void PannelQuorvel::SetFollowing(Bool_t on)
{
   if (fFollowCheck && fFollowCheck->IsOn() != on)
      fFollowCheck->SetState(on ? kButtonDown : kButtonUp);
   if (!on) {
      fFollowTimer.reset();
      ShowStatus("Follow is off");
      return;
   }
   if (const std::string why = FollowRefusal(CurrentTree); !why.empty()) {
      StopFollowing(why);
      return;
   }
   if (!fFollower)
      fFollower = std::make_unique<quorvel::TreeFollower>();
   const int seconds = QuorvelSettings::FollowSeconds();
   // The interval is in milliseconds: 30 s gives 30000. Assigning a new timer deletes a former
   // one, so switching on twice does not leave two ticking. The first update comes after one full
   // interval, not at once.
   fFollowTimer = std::make_unique<TTimer>(seconds * 1000);
   fFollowTimer->Connect("Timeout()", "PannelQuorvel", this, "FollowTick()");
   fFollowTimer->TurnOn();
   ShowStatus("Follow is on: the tree is brought up to date every " + std::to_string(seconds) + " s");
}

// An empty result means that following may go on. There is no question for a tree the panel
// extracted, one the follower made or one already confirmed. A null tree passes as well, because
// FollowTick reports that case itself and keeps the timer running.
std::string PannelQuorvel::FollowRefusal(TTree *tree)
{
   if (!tree || tree == Treemaker->tree || tree == fFollowedTree.get() || tree == fConfirmedTree)
      return "";
   quorvel::ProvenanceRecord r;
   // Without an extraction record the update says why it cannot follow.
   if (!quorvel::ReadProvenance(tree, &r) || r.kind != "extraction")
      return "";
   const quorvel::RecordedQuery recorded(r);
   Bool_t confirmed = kFALSE;
   if (recorded.Problem().empty() && recorded.NeedsConfirmation()) {
      // The question box runs the event loop, so the follow timer can fire while it is open. The
      // flag makes FollowTick return early then; otherwise each tick would ask the same question
      // again.
      fAskingToFollow = kTRUE;
      confirmed = ConfirmRecordedCut(recorded.Shown(), quorvel::ReextractionHost(r));
      fAskingToFollow = kFALSE;
   }
   // Covers both a problem in the record and a "no" from the user. Only a tree that passes is
   // remembered, so the user is asked once per tree and not at every tick.
   const std::string why = recorded.Refusal(confirmed);
   if (why.empty())
      fConfirmedTree = tree;
   return why;
}

// Also from the follow timer's own tick: the timer is stopped, not deleted.
void PannelQuorvel::StopFollowing(const std::string &why)
{
   // A timer deleted from its own tick would be destroyed while its code is still running. The
   // stopped one is deleted by the next SetFollowing or by the destructor.
   if (fFollowTimer)
      fFollowTimer->TurnOff();
   if (fFollowCheck)
      fFollowCheck->SetState(kButtonUp);
   printf("PannelQuorvel::Follow: %s\n", why.c_str());
   ShowStatus("Follow is off: " + why);
}

Bool_t PannelQuorvel::ConfirmRecordedCut(const std::string &shown, const std::string &host)
{
   // Only an explicit Yes counts: the answer starts as No, and any other value returned by the box
   // is a refusal too.
   Int_t answer = kMBNo;
   const std::string text = "The provenance record of the current tree has a cut, SQL from the file,\nto be run on " +
                            host + " at every update:\n" + shown + "Run this cut?";
   // Modal: returns once the user has answered; the box deletes itself.
   new TGMsgBox(gClient->GetRoot(), this, "Follow: a cut from the file", text.c_str(), kMBIconQuestion,
                kMBYes | kMBNo, &answer);
   return answer == kMBYes;
}

// One update of the current tree, called by the timer. Having no tree, a running macro or a failed
// update only skips this tick and leaves the timer on; a refusal to follow stops it. The clock is
// read once, so the message, the update and the End Cut entries all agree on the time.
void PannelQuorvel::FollowTick()
{
   const Long_t now = static_cast<Long_t>(std::time(nullptr));
   TDatime at(static_cast<UInt_t>(now));
   // Form returns a buffer that later calls reuse, so the text is copied into a string at once.
   const std::string when = Form("%02d:%02d:%02d", at.GetHour(), at.GetMinute(), at.GetSecond());
   // The slot can be called without SetFollowing having run, from the interpreter for instance.
   if (!fFollower)
      fFollower = std::make_unique<quorvel::TreeFollower>();
   if (!CurrentTree) {
      ShowStatus("Follow, " + when + ": no tree to follow: extract one first");
      return;
   }
   // The running macro draws from the current tree: it stays until the run
   // ends, and the first tick after brings it up to date.
   if (IsMacroRunning()) {
      ShowStatus("Follow, " + when + ": a macro is running; the update waits until it ends");
      return;
   }
   // The tree may have been loaded since the last tick.
   if (fAskingToFollow)
      return;
   if (const std::string why = FollowRefusal(CurrentTree); !why.empty()) {
      StopFollowing(why);
      return;
   }
   // On failure nothing has been replaced yet: the current tree, its viewers and the plot stay as
   // they are until the next try.
   quorvel::FollowResult update = quorvel::Follow(*fFollower, {CurrentTree, now, true});
   if (!update) {
      printf("PannelQuorvel::FollowTick(): %s\n", update.Reason().c_str());
      ShowStatus("Follow, " + when + ": " + update.Reason() + "; next try in " +
                 std::to_string(QuorvelSettings::FollowSeconds()) + " s");
      return;
   }
   quorvel::FollowedTree &u = update.Value();
   // The earlier followed tree goes only now that its successor is whole,
   // and its viewers before it; the channel browsers of the followed tree
   // show the new one.
   TTree *followed = CurrentTree;
   if (fFollowedTree)
      fViewers.CloseFor(fFollowedTree.get());
   // The browsers must be moved before the assignment below, which deletes the earlier followed
   // tree; from the second update on, that is the very tree they were showing.
   for (ChannelPlot *browser : ChannelPlot::Showing(followed))
      browser->SetTree(u.tree.get());
   fFollowedTree = std::move(u.tree);
   // Set right after the move, since the old CurrentTree may have been deleted by it.
   CurrentTree = fFollowedTree.get();
   TDatime end(static_cast<UInt_t>(now));
   // The End Cut entries follow the update, so a later extraction by hand reaches up to the same
   // time; the Start Cut is left alone.
   fEntry23->SetTime(end.GetHour(), end.GetMinute(), end.GetSecond());
   fEntry24->SetDate(end.GetYear(), end.GetMonth(), end.GetDay());
   if (fPlotted)
      DrawCurrentTree();
   // Written after the plot, which puts its own message on the status line; in the other order the
   // time and the row counts would be overwritten.
   ShowStatus("Follow, last update " + when + ": " + std::to_string(u.added) + " new rows, " +
              std::to_string(CurrentTree->GetEntries()) + " entries");
}
