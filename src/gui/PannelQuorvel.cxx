#include "PannelQuorvel.h"

#include "QuorvelSettings.h"
#include "TreeMaker.h"
#include "TreeTextExport.h"
#include "FileReplacement.h"

#include "TApplication.h"
#include "TCanvas.h"
#include "TDatime.h"
#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TGButton.h"
#include "TGClient.h"
#include "TGLabel.h"
#include "TGMenu.h"
#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

ClassImp(PannelQuorvel);

namespace {

void CopyText(char *dst, const char *src)
{
   std::snprintf(dst, 100, "%s", src ? src : "");
}

// Widget ids of the radio buttons, in the order of the "Table selection"
// group, and the data-type code each one selects.
const int kRadioCodes[10] = {0, 9, 1, 2, 3, 4, 5, 6, 7, 8};

std::string DataDirectory()
{
   return QuorvelSettings::WorkPath("data");
}

} // namespace

void PannelQuorvel::InitialTimeWindow(Long_t now, TDatime &start, TDatime &end)
{
   end.Set(static_cast<UInt_t>(now), kFALSE);
   start.Set(static_cast<UInt_t>(now - 3600), kFALSE);
}

PannelQuorvel::PannelQuorvel(const TGWindow *p, UInt_t w, UInt_t h)
   : TGMainFrame(p, w, h, kVerticalFrame), macro(this)
{
   Canv = nullptr;
   CurrentTree = nullptr;
   LoadFile = nullptr;
   DataType = -1;
   TableFlag = -1;
   TableName[0] = UserName[0] = Pwd[0] = MachineName[0] = DatabaseName[0] = '\0';

   Treemaker = new TreeMaker();

   // Menus.
   fBar = new TGMenuBar(this, 1, 1, kHorizontalFrame);
   fBarLayout = new TGLayoutHints(kLHintsTop | kLHintsLeft | kLHintsExpandX, 0, 0, 1, 1);
   fFileBarLayout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 0, 4, 0, 0);
   fHelpBarLayout = new TGLayoutHints(kLHintsTop | kLHintsRight);
   fFileBar = new TGPopupMenu(gClient->GetRoot(), 10, 10);
   fFileBar->AddEntry("E&xit", 0);
   fHelpBar = new TGPopupMenu(gClient->GetRoot(), 10, 10);
   fHelpBar->AddEntry("&About", 1);
   fFileBar->Associate(this);
   fHelpBar->Associate(this);

   // Frames, groups and rows.
   fFrame = new TGCompositeFrame(this, 60, 20, kHorizontalFrame);
   fFrameLayout = new TGLayoutHints(kLHintsTop | kLHintsExpandX, 2, 2, 3, 0);
   fSubFrame1 = new TGGroupFrame(fFrame, "Table selection", kVerticalFrame);
   fSubFrame1Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 4, 4, 4, 4);
   fSubFrame2 = new TGGroupFrame(fFrame, "Variable selection", kVerticalFrame);
   fSubFrame2Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 2, 2, 2, 2);
   fSubSubFrame21 = new TGHorizontalFrame(fSubFrame2, 600, 20);
   fSubSubFrame21Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 10, 10, 10, 10);
   fSubSubFrame22 = new TGHorizontalFrame(fSubFrame2, 600, 20);
   fSubSubFrame22Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 10, 10, 10, 10);
   fSubSubFrame23 = new TGHorizontalFrame(fSubFrame2, 600, 20);
   fSubSubFrame23Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 10, 10, 10, 10);
   fSubSubFrame24 = new TGHorizontalFrame(fSubFrame2, 600, 20);
   fSubSubFrame24Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 2, 2, 2, 2);
   fSubSubFrame25 = new TGHorizontalFrame(fSubFrame2, 600, 20);
   fSubSubFrame25Layout = new TGLayoutHints(kLHintsTop | kLHintsRight, 2, 2, 2, 2);
   fSubSubFrame26 = new TGHorizontalFrame(fSubFrame2, 600, 20);
   fSubSubFrame26Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 2, 2, 2, 2);
   fSubFrame3 = new TGGroupFrame(fFrame, "Plotting", kVerticalFrame);
   fSubFrame3Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 2, 2, 2, 2);
   fSubSubFrame31 = new TGHorizontalFrame(fSubFrame3, 600, 20);
   fSubSubFrame31Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 10, 10, 10, 10);
   fSubSubFrame32 = new TGHorizontalFrame(fSubFrame3, 600, 20);
   fSubSubFrame32Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 10, 10, 10, 10);
   fSubSubFrame33 = new TGHorizontalFrame(fSubFrame3, 600, 20);
   fSubSubFrame33Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 2, 2, 2, 2);
   fSubFrame4 = new TGGroupFrame(fFrame, "Macros", kVerticalFrame);
   fSubFrame4Layout = new TGLayoutHints(kLHintsTop | kLHintsLeft, 2, 2, 2, 2);
   fLow = new TGCompositeFrame(this, 60, 20, kHorizontalFrame | kSunkenFrame);
   fLowLayout = new TGLayoutHints(kLHintsTop | kLHintsRight, 2, 2, 3, 0);

   // Data-type buttons.
   fRad11 = new TGRadioButton(fSubFrame1, "TolvenDim", 15);
   fRad11Err = new TGRadioButton(fSubFrame1, "TolvenDim with errors", 16);
   fRad12 = new TGRadioButton(fSubFrame1, "Endcap", 17);
   fRad13 = new TGRadioButton(fSubFrame1, "T sensors", 18);
   fRad14 = new TGRadioButton(fSubFrame1, "B sensors", 19);
   fRad15 = new TGRadioButton(fSubFrame1, "Irvo", 20);
   fRad16 = new TGRadioButton(fSubFrame1, "Lorvex", 21);
   fRad17 = new TGRadioButton(fSubFrame1, "RPC", 22);
   fRad18 = new TGRadioButton(fSubFrame1, "TGC", 23);
   fRad19 = new TGRadioButton(fSubFrame1, "Calib", 24);
   TGRadioButton *radios[10] = {fRad11, fRad11Err, fRad12, fRad13, fRad14, fRad15, fRad16, fRad17, fRad18, fRad19};
   for (auto *r : radios)
      r->Associate(this);

   // Time window, field selection and general cut.
   TDatime start, end;
   InitialTimeWindow(static_cast<Long_t>(std::time(nullptr)), start, end);

   const UInt_t entryOptions = kSunkenFrame | kDoubleBorder;
   fLab21 = new TGLabel(fSubSubFrame21, "Fields       ");
   fText21 = new TGTextBuffer(300);
   fText21->AddText(0, "*");
   fTextEntry21 = new TGTextEntry(fSubSubFrame21, fText21, -1, TGTextEntry::GetDefaultGC()(),
                                  TGTextEntry::GetDefaultFontStruct(), entryOptions, TGFrame::GetWhitePixel());
   fTextEntry21->Resize(270, fTextEntry21->GetDefaultHeight());
   fTextEntry21->SetToolTipText("Select fields in the MySql table", 1000);

   fLab22 = new TGLabel(fSubSubFrame22, "Start Cut    ");
   fEntry21 = new TGNumberEntry(fSubSubFrame22, start.GetHour() * 60 + start.GetMinute(), 9, 20,
                                TGNumberFormat::kNESHourMin, TGNumberFormat::kNEAAnyNumber,
                                TGNumberFormat::kNELNoLimits, 0, 1);
   fEntry22 = new TGNumberEntry(fSubSubFrame22, start.GetDate(), 9, 20, TGNumberFormat::kNESDayMYear,
                                TGNumberFormat::kNEAAnyNumber, TGNumberFormat::kNELNoLimits, 0, 1);
   fLab23 = new TGLabel(fSubSubFrame23, "End Cut     ");
   fEntry23 = new TGNumberEntry(fSubSubFrame23, end.GetHour() * 60 + end.GetMinute(), 9, 20,
                                TGNumberFormat::kNESHourMin, TGNumberFormat::kNEAAnyNumber,
                                TGNumberFormat::kNELNoLimits, 0, 1);
   fEntry24 = new TGNumberEntry(fSubSubFrame23, end.GetDate(), 9, 20, TGNumberFormat::kNESDayMYear,
                                TGNumberFormat::kNEAAnyNumber, TGNumberFormat::kNELNoLimits, 0, 1);
   fEntry21->Associate(this);
   fEntry22->Associate(this);
   fEntry23->Associate(this);
   fEntry24->Associate(this);

   fLab24 = new TGLabel(fSubSubFrame24, "General Cut  ");
   fText22 = new TGTextBuffer(500);
   fTextEntry22 = new TGTextEntry(fSubSubFrame24, fText22, -1, TGTextEntry::GetDefaultGC()(),
                                  TGTextEntry::GetDefaultFontStruct(), entryOptions, TGFrame::GetWhitePixel());
   fTextEntry22->Resize(270, fTextEntry22->GetDefaultHeight());
   fTextEntry22->SetToolTipText("General selection cut", 1000);

   // Plotting entries: the entry comes first, its label after it.
   fText31 = new TGTextBuffer(300);
   fTextEntry31 = new TGTextEntry(fSubSubFrame31, fText31, -1, TGTextEntry::GetDefaultGC()(),
                                  TGTextEntry::GetDefaultFontStruct(), entryOptions, TGFrame::GetWhitePixel());
   fTextEntry31->Resize(200, fTextEntry31->GetDefaultHeight());
   fTextEntry31->SetToolTipText("Select variable to plot x:y", 1000);
   fLab31 = new TGLabel(fSubSubFrame31, "Select");
   fText32 = new TGTextBuffer(300);
   fTextEntry32 = new TGTextEntry(fSubSubFrame32, fText32, -1, TGTextEntry::GetDefaultGC()(),
                                  TGTextEntry::GetDefaultFontStruct(), entryOptions, TGFrame::GetWhitePixel());
   fTextEntry32->Resize(200, fTextEntry32->GetDefaultHeight());
   fTextEntry32->SetToolTipText("Select the cut (f.e. x>0)", 1000);
   fLab32 = new TGLabel(fSubSubFrame32, "Cuts");

   // Buttons.
   auto button = [this](TGWindow *parent, const char *label, int id, const char *tip) {
      auto *b = new TGTextButton(parent, label, id, TGTextButton::GetDefaultGC()(),
                                 TGTextButton::GetDefaultFontStruct(), kRaisedFrame | kDoubleBorder);
      b->SetToolTipText(tip, 1000);
      b->Associate(this);
      return b;
   };
   fButtonExtract = button(fSubSubFrame25, "Extract Tree from CDB", 2, "Extract the Roottree from the database");
   fButtonLoad = button(fSubSubFrame26, "Load Tree", 3,
                        "Load the Tree from a Root file without taking into account start and end time");
   fButtonSave = button(fSubSubFrame26, "Save Tree", 4, "Save the current Roottree into a Root file");
   fButtonSaveToAscii = button(fSubSubFrame26, "Save Ascii", 5, "Save the current Roottree into an Ascii file");
   fButtonBrowse = button(fSubSubFrame33, " Browse ", 6, "Browse the Tree");
   fButtonPlot = button(fSubSubFrame33, " Plot ", 7, "Plot the variables selected");
   fButtonMacro41 = button(fSubFrame4, " Plot PS ", 8, "Launch Macro1");
   fButtonMacro42 = button(fSubFrame4, " Plot Screen ", 9, "Launch Macro2");
   fButtonMacro43 = button(fSubFrame4, " Macro3 ", 10, "Launch Macro3");
   fButtonMacro44 = button(fSubFrame4, " Config Set ", 11, "Launch Macro4");
   fButtonMacro45 = button(fSubFrame4, " Merger ", 12, "Launch Macro5");
   fButtonMacro46 = button(fSubFrame4, " Set date and run ", 13, "Launch Macro6");
   fButtonQuit = button(fLow, "  &Exit  ", 14, "Exit application");

   // Assembly, from the inside out.
   fBar->AddPopup("&File", fFileBar, fFileBarLayout);
   fBar->AddPopup("&Help", fHelpBar, fHelpBarLayout);

   for (auto *r : radios)
      fSubFrame1->AddFrame(r);

   fSubSubFrame21->AddFrame(fLab21);
   fSubSubFrame21->AddFrame(fTextEntry21);
   fSubSubFrame22->AddFrame(fLab22);
   fSubSubFrame22->AddFrame(fEntry21);
   fSubSubFrame22->AddFrame(fEntry22);
   fSubSubFrame23->AddFrame(fLab23);
   fSubSubFrame23->AddFrame(fEntry23);
   fSubSubFrame23->AddFrame(fEntry24);
   fSubSubFrame24->AddFrame(fLab24);
   fSubSubFrame24->AddFrame(fTextEntry22);
   fSubSubFrame25->AddFrame(fButtonExtract);
   fSubSubFrame26->AddFrame(fButtonLoad);
   fSubSubFrame26->AddFrame(fButtonSave);
   fSubSubFrame26->AddFrame(fButtonSaveToAscii);
   fSubFrame2->AddFrame(fSubSubFrame21, fSubSubFrame21Layout);
   fSubFrame2->AddFrame(fSubSubFrame22, fSubSubFrame22Layout);
   fSubFrame2->AddFrame(fSubSubFrame23, fSubSubFrame23Layout);
   fSubFrame2->AddFrame(fSubSubFrame24, fSubSubFrame24Layout);
   fSubFrame2->AddFrame(fSubSubFrame25, fSubSubFrame25Layout);
   fSubFrame2->AddFrame(fSubSubFrame26, fSubSubFrame26Layout);

   fSubSubFrame31->AddFrame(fTextEntry31);
   fSubSubFrame31->AddFrame(fLab31);
   fSubSubFrame32->AddFrame(fTextEntry32);
   fSubSubFrame32->AddFrame(fLab32);
   fSubSubFrame33->AddFrame(fButtonBrowse);
   fSubSubFrame33->AddFrame(fButtonPlot);
   fSubFrame3->AddFrame(fSubSubFrame31, fSubSubFrame31Layout);
   fSubFrame3->AddFrame(fSubSubFrame32, fSubSubFrame32Layout);
   fSubFrame3->AddFrame(fSubSubFrame33, fSubSubFrame33Layout);

   fSubFrame4->AddFrame(fButtonMacro41);
   fSubFrame4->AddFrame(fButtonMacro42);
   fSubFrame4->AddFrame(fButtonMacro43);
   fSubFrame4->AddFrame(fButtonMacro44);
   fSubFrame4->AddFrame(fButtonMacro45);
   fSubFrame4->AddFrame(fButtonMacro46);

   fFrame->AddFrame(fSubFrame1, fSubFrame1Layout);
   fFrame->AddFrame(fSubFrame2, fSubFrame2Layout);
   fFrame->AddFrame(fSubFrame3, fSubFrame3Layout);
   fFrame->AddFrame(fSubFrame4, fSubFrame4Layout);
   fLow->AddFrame(fButtonQuit);

   AddFrame(fBar, fBarLayout);
   AddFrame(fFrame, fFrameLayout);
   AddFrame(fLow, fLowLayout);

   SetWindowName("CDB plotting pannel");
   MapSubwindows();
   Resize(GetDefaultSize());
   MapWindow();

   // The framework tells every object on this list when a canvas is
   // deleted, which is how the panel learns that the user closed its one.
   {
      R__LOCKGUARD(gROOTMutex);
      gROOT->GetListOfCleanups()->Add(this);
   }

   SetDataType(0);
}

PannelQuorvel::~PannelQuorvel()
{
   {
      R__LOCKGUARD(gROOTMutex);
      gROOT->GetListOfCleanups()->Remove(this);
   }

   // Widgets first, then the frames holding them, then the layout hints that
   // the frames' element lists still refer to until those are gone.
   TGFrame *widgets[] = {fRad11, fRad11Err, fRad12, fRad13, fRad14, fRad15, fRad16, fRad17, fRad18, fRad19,
                         fTextEntry21, fTextEntry22, fTextEntry31, fTextEntry32,
                         fEntry21, fEntry22, fEntry23, fEntry24,
                         fLab21, fLab22, fLab23, fLab24, fLab31, fLab32,
                         fButtonExtract, fButtonLoad, fButtonSave, fButtonSaveToAscii, fButtonBrowse, fButtonPlot,
                         fButtonMacro41, fButtonMacro42, fButtonMacro43, fButtonMacro44, fButtonMacro45,
                         fButtonMacro46, fButtonQuit,
                         fSubSubFrame21, fSubSubFrame22, fSubSubFrame23, fSubSubFrame24, fSubSubFrame25,
                         fSubSubFrame26, fSubSubFrame31, fSubSubFrame32, fSubSubFrame33,
                         fSubFrame1, fSubFrame2, fSubFrame3, fSubFrame4, fFrame, fLow, fBar};
   for (TGFrame *f : widgets)
      delete f;
   // Each text entry released its own buffer.
   fText21 = fText22 = fText31 = fText32 = nullptr;
   delete fFileBar;
   delete fHelpBar;
   RemoveAll();
   TGLayoutHints *hints[] = {fBarLayout, fFileBarLayout, fHelpBarLayout, fFrameLayout,
                             fSubFrame1Layout, fSubFrame2Layout, fSubFrame3Layout, fSubFrame4Layout,
                             fSubSubFrame21Layout, fSubSubFrame22Layout, fSubSubFrame23Layout,
                             fSubSubFrame24Layout, fSubSubFrame25Layout, fSubSubFrame26Layout,
                             fSubSubFrame31Layout, fSubSubFrame32Layout, fSubSubFrame33Layout, fLowLayout};
   for (TGLayoutHints *l : hints)
      delete l;

   delete Canv;
   Canv = nullptr;
   // A loaded tree belongs to its file and goes with it.
   delete LoadFile;
   LoadFile = nullptr;
   CurrentTree = nullptr;
   delete Treemaker;
   Treemaker = nullptr;
}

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
}

void PannelQuorvel::SetDataType(int flag)
{
   DataType = flag;
   const QuorvelSettings::Credentials &main = QuorvelSettings::Main();
   CopyText(MachineName, main.host);
   CopyText(UserName, main.user);
   CopyText(Pwd, main.password);
   CopyText(DatabaseName, "cosmics");
   printf(" flag in Panel %d\n", flag);

   struct Preset {
      TGRadioButton *PannelQuorvel::*button;
      const char *database;
      const char *table; // nullptr: unchanged
      int tableFlag;
   };
   static const Preset kPresets[9] = {
      {&PannelQuorvel::fRad11, "cosmics", "data_tbl_onl_7_1", 0},
      {&PannelQuorvel::fRad12, "conditions_pilo_2004", "data_tbl_onl_396_1", 1},
      {&PannelQuorvel::fRad13, "cosmics", "data_tbl_onl_4_1", 2},
      {&PannelQuorvel::fRad14, "conditions_pilo_2004", "data_tbl_onl_2584_1", 3},
      {&PannelQuorvel::fRad15, "IrvoAlignv2_pilo_2004", "data_tbl_onl_6_1", 4},
      {&PannelQuorvel::fRad16, "cosmics", nullptr, -1},
      {&PannelQuorvel::fRad17, "cosmics", nullptr, -1},
      {&PannelQuorvel::fRad18, "cosmics", nullptr, -1},
      {&PannelQuorvel::fRad19, "cosmics", nullptr, -1},
   };

   if (flag >= 0 && flag <= 8) {
      const Preset &p = kPresets[flag];
      TGRadioButton *all[10] = {fRad11, fRad11Err, fRad12, fRad13, fRad14, fRad15, fRad16, fRad17, fRad18, fRad19};
      for (auto *r : all)
         if (r && r != this->*p.button)
            r->SetState(kButtonUp);
      CopyText(DatabaseName, p.database);
      if (p.table)
         CopyText(TableName, p.table);
      TableFlag = p.tableFlag;
      if (flag == 4) {
         const QuorvelSettings::Credentials &irvo = QuorvelSettings::Irvo();
         CopyText(MachineName, irvo.host);
         CopyText(UserName, irvo.user);
         CopyText(Pwd, irvo.password);
      }
   } else if (flag == 9) {
      printf("FATAL fsdfdre\n");
   }
}

Bool_t PannelQuorvel::ProcessMessage(Long_t msg, Long_t parm1, Long_t)
{
   if (GET_MSG(msg) != kC_COMMAND)
      return kTRUE;
   switch (GET_SUBMSG(msg)) {
   case kCM_MENU:
      if (parm1 == 0)
         CloseWindow();
      break;
   case kCM_BUTTON:
      switch (parm1) {
      case 2: ExtractTree(); break;
      case 3: SelectConfigurationFile(kFDOpen); break;
      case 4: SelectConfigurationFile(kFDSave); break;
      case 5: SaveCurrentTreeToAscii(); break;
      case 6: BrowseCurrentTree(); break;
      case 7: DrawCurrentTree(); break;
      case 8: macro.Plot(CurrentTree, DataType, 0); break;
      case 9: macro.Plot(CurrentTree, DataType, 1); break;
      case 10: macro.Plot(CurrentTree, DataType, 2); break;
      case 11:
         macro.Plot(CurrentTree, DataType, 3);
         SetDataType(0);
         ExtractTree();
         break;
      case 12: macro.MergeTolvenTempa(); break;
      case 13:
         SetDataType(0);
         ExtractTree();
         SetDataType(2);
         ExtractTree();
         macro.Plot(CurrentTree, DataType, 2);
         break;
      case 14: CloseWindow(); break;
      default: break;
      }
      break;
   case kCM_RADIOBUTTON:
      if (parm1 >= 15 && parm1 <= 24)
         SetDataType(kRadioCodes[parm1 - 15]);
      break;
   default: break;
   }
   return kTRUE;
}

void PannelQuorvel::CloseWindow()
{
   gApplication->Terminate(0);
}

void PannelQuorvel::InitCdb()
{
   const QuorvelSettings::Credentials &main = QuorvelSettings::Main();
   Treemaker->InitCdb(main.host, "cosmics", main.user, main.password);
}

TTree *PannelQuorvel::GetCurrentTree()
{
   return CurrentTree;
}

std::string PannelQuorvel::EntryText(TGTextEntry *entry, const char *what, std::string &lastWarned)
{
   std::string text = entry && entry->GetText() ? entry->GetText() : "";
   if (text.size() > static_cast<std::size_t>(kMaxEntryText)) {
      if (text != lastWarned) {
         Warning("PannelQuorvel", "the text in \"%s\" is longer than %d characters; only the first %d are used",
                 what, kMaxEntryText, kMaxEntryText);
         lastWarned = text;
      }
      text.resize(kMaxEntryText);
   }
   return text;
}

void PannelQuorvel::WriteTreeCopy(const char *name)
{
   TDirectory::TContext keep;
   TFile file(name, "recreate", "", 1);
   if (file.IsZombie()) {
      Error("ExtractTree", "cannot create %s", name);
      return;
   }
   file.cd();
   TTree *copy = CurrentTree->CloneTree(-1);
   if (!copy || file.Write() <= 0 || file.TestBit(TFile::kWriteError))
      Error("ExtractTree", "writing %s failed", name);
   file.Close();
}

void PannelQuorvel::ExtractTree()
{
   char fields[kMaxEntryText + 1];
   std::string f = EntryText(fTextEntry21, "Fields", fWarned21);
   std::strcpy(fields, f.c_str());

   int hh1, mi1, ss1, yy1, mm1, dd1, hh2, mi2, ss2, yy2, mm2, dd2;
   fEntry21->GetTime(hh1, mi1, ss1);
   fEntry22->GetDate(yy1, mm1, dd1);
   fEntry23->GetTime(hh2, mi2, ss2);
   fEntry24->GetDate(yy2, mm2, dd2);

   TDatime t1, t2;
   t1.Set(yy1, mm1, dd1, hh1, mi1, ss1);
   t2.Set(yy2, mm2, dd2, hh2, mi2, ss2);
   if (t1.Convert() >= t2.Convert()) {
      printf("PannelQuorvel::ExtractTree(): t1 (%d/%d/%4d  %d:%d:%d) is in the future of t2 (%d/%d/%4d  %d:%d:%d)\n",
             dd1, mm1, yy1, hh1, mi1, ss1, dd2, mm2, yy2, hh2, mi2, ss2);
      return;
   }

   char cut[kMaxEntryText + 1];
   std::string c = EntryText(fTextEntry22, "General Cut", fWarned22);
   std::strcpy(cut, c.c_str());

   printf("Start: %d/%d/%4d  %d:%d:%d\n", dd1, mm1, yy1, hh1, mi1, ss1);
   printf("End  : %d/%d/%4d  %d:%d:%d\n", dd2, mm2, yy2, hh2, mi2, ss2);

   {
      // Build the tree in memory, never inside a file the panel happens to
      // have open (a loaded tree's file would otherwise take it along).
      TDirectory::TContext inMemory(gROOT);
      CurrentTree = Treemaker->GetCdbTree(MachineName, DatabaseName, UserName, Pwd, TableFlag, TableName, fields,
                                          yy1, mm1, dd1, hh1, mi1, ss1, yy2, mm2, dd2, hh2, mi2, ss2, cut, 1);
   }

   if (TableFlag == 0 && CurrentTree) {
      printf(" writing tolven file now \n");
      WriteTreeCopy("tolven.root");
      printf(" end writing tolven file \n");
   }
   if (TableFlag == 2 && CurrentTree) {
      printf(" writing tempa file now \n");
      WriteTreeCopy("tempa.root");
      printf(" end writing tempa file \n");
   }
}

void PannelQuorvel::DrawCurrentTree()
{
   std::string expr = EntryText(fTextEntry31, "Select", fWarned31);
   std::string cut = EntryText(fTextEntry32, "Cuts", fWarned32);

   if (!CurrentTree) {
      printf("PannelQuorvel::DrawCurrentTree(): No Tree was charged\n");
      return;
   }
   if (expr.empty()) {
      printf("PannelQuorvel::DrawCurrentTree(): No text was entered in the Select window\n");
      return;
   }

   // When the user closes the canvas window the framework keeps the canvas
   // object but takes its window away; drawing there would show nothing.
   // Release it and start a new one. (A canvas deleted outright has already
   // been forgotten through RecursiveRemove.)
   if (Canv && !gROOT->GetListOfCanvases()->FindObject(Canv))
      Canv = nullptr;
   if (Canv && !Canv->IsBatch() && !Canv->GetCanvasImp()) {
      TCanvas *closed = Canv;
      Canv = nullptr;
      delete closed;
   }

   if (Canv) {
      printf("DISPLAY=%s\n", Canv->GetDISPLAY());
      if (!std::strcmp(Canv->GetDISPLAY(), "$DISPLAY")) {
         Canv->Clear();
         Canv->cd();
      }
   } else {
      Canv = new TCanvas("Ostra plotting", "Ostra", 0, 400, 800, 400);
   }

   CurrentTree->SetMarkerStyle(8);
   CurrentTree->SetMarkerColor(4);
   CurrentTree->Draw(expr.c_str(), cut.c_str(), "", 1000000000, 0);
   Canv->Update();
}

void PannelQuorvel::BrowseCurrentTree()
{
   if (CurrentTree)
      CurrentTree->StartViewer();
}

Bool_t PannelQuorvel::AskFileName(EFileDialogMode mode, const char **filetypes, TString &chosen)
{
   TGFileInfo fi;
   fi.fFileTypes = filetypes;
   std::string dir = DataDirectory();
   fi.SetIniDir(dir.c_str());
   // Browsing in the dialog must not move the working directory, where the
   // relative files of the panel (".tmp.root", the tree copies) belong.
   TString cwd = gSystem->WorkingDirectory();
   new TGFileDialog(gClient->GetRoot(), this, mode, &fi);
   gSystem->ChangeDirectory(cwd);
   if (!fi.fFilename || !*fi.fFilename)
      return kFALSE;
   chosen = fi.fFilename;
   return kTRUE;
}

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
   if (WriteTreeFile(fsave))
      printf("%s saved\n", fsave);
}

bool PannelQuorvel::WriteTreeFile(const char *fsave)
{
   if (!fsave || !*fsave) {
      Error("SaveCurrentTree", "no file name given");
      return false;
   }

   // Write a new file beside the target and move it into place only once it
   // is complete: the current tree may be reading its entries from the very
   // file being replaced, and a failed write must leave the old file intact.
   quorvel::FileReplacement out(fsave, "SaveCurrentTree");
   bool ok = out.Ok();
   if (ok) {
      TDirectory::TContext keep;
      TFile file(out.WorkPath().c_str(), "recreate", "", 1);
      ok = !file.IsZombie();
      if (ok) {
         file.cd();
         TTree *copy = CurrentTree->CloneTree(-1);
         ok = copy && copy->Write() > 0;
         file.Close();
         ok = ok && !file.TestBit(TFile::kWriteError);
      }
   }
   if (!ok || !out.Commit()) {
      Error("SaveCurrentTree", "%s could not be written; nothing was saved", fsave);
      return false;
   }
   return true;
}

void PannelQuorvel::LoadCurrentTree(char *fload)
{
   CurrentTree = nullptr;
   if (LoadFile) {
      delete LoadFile;
      LoadFile = nullptr;
   }

   {
      // Opening a file makes it the current directory; objects created later
      // (histograms of plots and macros) must not end up inside it.
      TDirectory::TContext keep;
      TFile *file = fload && *fload ? TFile::Open(fload) : nullptr;
      if (file && file->IsZombie()) {
         delete file;
         file = nullptr;
      }
      LoadFile = file;
      if (file) {
         // So that the panel hears of it when the file is deleted at the prompt.
         file->SetBit(kMustCleanup);
         TObject *obj = file->Get("tree");
         CurrentTree = dynamic_cast<TTree *>(obj);
         if (!CurrentTree) {
            if (obj)
               Error("LoadCurrentTree", "\"tree\" in %s is a %s, not a tree", fload, obj->ClassName());
            else
               Error("LoadCurrentTree", "%s holds no tree named \"tree\"", fload);
         }
      }
   }
   printf("%s loaded\n", fload ? fload : "");
}

void PannelQuorvel::SaveCurrentTreeToAscii()
{
   printf("PannelQuorvel::SaveCurrentTreeToAscii()\n");
   if (!CurrentTree) {
      printf("PannelQuorvel::SelectConfigurationFile(save): No Tree was charged\n");
      return;
   }
   char tmpName[] = ".tmp.root";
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
   std::string why;
   long lines = TreeTextExport::WriteFile(CurrentTree, chosen.Data(), &why);
   if (lines < 0) {
      Error("SaveCurrentTreeToAscii", "%s could not be written: %s", chosen.Data(), why.c_str());
      return;
   }
   printf("Roottuple with %ld lines saved to %s\n", lines, chosen.Data());
}
