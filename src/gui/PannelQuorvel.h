#ifndef QUORVEL_PANNELQUORVEL_H
#define QUORVEL_PANNELQUORVEL_H
// The control panel "CDB plotting pannel": data-type presets, time window and
// cuts, and the commands that extract, save, load, export, browse and plot
// the current tree and launch the macros.
//
// State and widgets are public: the interpreter, scripts and tests read and
// set them directly.

#include "TGFrame.h"
#include "TGFileDialog.h"
#include "TString.h"
#include "Macro.h"
#include "TreeFollower.h"
#include "TreeViewerList.h"
#include "WindowEntryCheck.h"
#include "WorkCopies.h"
#include "TTimer.h"
#include "TChain.h"
#include "TTree.h"

#include <functional>
#include <memory>
#include <string>

class TGMenuBar;
class TGPopupMenu;
class TGLayoutHints;
class TGGroupFrame;
class TGHorizontalFrame;
class TGRadioButton;
class TGCheckButton;
class TGTextBuffer;
class TGTextEntry;
class TGNumberEntry;
class TGLabel;
class TGTextButton;
class TDatime;
class TCanvas;
class TTree;
class TChain;
class TFile;
class TreeMaker;
class AboutBox;

class PannelQuorvel : public TGMainFrame {
public:
   // Widget ids: what each menu entry, button and radio button reports to
   // ProcessMessage. The four time and date entries share one id.
   enum EWidgetId {
      kIdMenuExit = 0,
      kIdMenuAbout = 1,
      kIdExtract = 2,
      kIdLoad = 3,
      kIdSave = 4,
      kIdSaveAscii = 5,
      kIdBrowse = 6,
      kIdPlot = 7,
      kIdPlotPS = 8,
      kIdPlotScreen = 9,
      kIdMacro3 = 10,
      kIdConfigSet = 11,
      kIdMerger = 12,
      kIdSetDateAndRun = 13,
      kIdExit = 14,
      kIdRadioTolvenDim = 15,
      kIdRadioTolvenDimErrors = 16,
      kIdRadioEndcap = 17,
      kIdRadioTSensors = 18,
      kIdRadioBSensors = 19,
      kIdRadioIrvo = 20,
      kIdRadioLorvex = 21,
      kIdRadioRPC = 22,
      kIdRadioTGC = 23,
      kIdRadioCalib = 24,
      kIdTimeDateEntry = 20,
      kIdMenuSaveCsv = 25,
      kIdMenuChannelStatistics = 26,
      kIdFollow = 27,
      kIdMenuAboutQuorvel = 28
   };

   int DataType;
   TreeMaker *Treemaker;
   TCanvas *Canv;
   TTree *CurrentTree;
   TFile *LoadFile;
   Macro macro;

   TGMenuBar *fBar;
   TGPopupMenu *fFileBar, *fHelpBar;
   TGLayoutHints *fBarLayout, *fFileBarLayout, *fHelpBarLayout;

   TGCompositeFrame *fFrame;
   TGGroupFrame *fSubFrame1, *fSubFrame2, *fSubFrame3, *fSubFrame4;
   TGHorizontalFrame *fSubSubFrame21, *fSubSubFrame22, *fSubSubFrame23, *fSubSubFrame24, *fSubSubFrame25,
      *fSubSubFrame26;
   TGHorizontalFrame *fSubSubFrame31, *fSubSubFrame32, *fSubSubFrame33;
   TGLayoutHints *fFrameLayout, *fSubFrame1Layout, *fSubFrame2Layout, *fSubFrame3Layout, *fSubFrame4Layout;
   TGLayoutHints *fSubSubFrame21Layout, *fSubSubFrame22Layout, *fSubSubFrame23Layout, *fSubSubFrame24Layout,
      *fSubSubFrame25Layout, *fSubSubFrame26Layout;
   TGLayoutHints *fSubSubFrame31Layout, *fSubSubFrame32Layout, *fSubSubFrame33Layout;
   TGCompositeFrame *fLow;
   TGLayoutHints *fLowLayout;

   TGRadioButton *fRad11, *fRad11Err, *fRad12, *fRad13, *fRad14, *fRad15, *fRad16, *fRad17, *fRad18, *fRad19;

   int TableFlag;
   char TableName[100];
   char UserName[100];
   char Pwd[100];
   char MachineName[100];
   char DatabaseName[100];

   // The entries own their buffers; these pointers are for reading only.
   TGTextBuffer *fText21, *fText22;
   TGTextEntry *fTextEntry21, *fTextEntry22;
   TGNumberEntry *fEntry21, *fEntry22, *fEntry23, *fEntry24;
   TGLabel *fLab21, *fLab22, *fLab23, *fLab24;
   TGTextButton *fButtonExtract, *fButtonLoad, *fButtonSave, *fButtonSaveToAscii;

   TGLabel *fLab31, *fLab32;
   TGTextBuffer *fText31, *fText32;
   TGTextEntry *fTextEntry31, *fTextEntry32;
   TGTextButton *fButtonBrowse, *fButtonPlot;
   // "Follow": while on, the current tree is brought up to date every
   // Quorvel.FollowSeconds and the last plot drawn again.
   TGCheckButton *fFollowCheck;

   TGTextButton *fButtonMacro41, *fButtonMacro42, *fButtonMacro43, *fButtonMacro44, *fButtonMacro45, *fButtonMacro46;
   TGTextButton *fButtonQuit;

   // Status line at the bottom of the window: the outcome of the last
   // extraction, plot or file command, as the terminal has it too.
   TGHorizontalFrame *fStatusFrame;
   TGLabel *fStatusLine;

   // The Help > About Quorvel window while it is open (it deletes itself when
   // closed; the panel closes it when the panel goes first).
   AboutBox *fAbout = nullptr;

   PannelQuorvel(const TGWindow *p, UInt_t w, UInt_t h);
   ~PannelQuorvel() override;

   void SetDataType(int flag);

   // Help > About Quorvel: opens the window, or raises the one already open.
   void ShowAbout();

   Bool_t ProcessMessage(Longptr_t msg, Longptr_t parm1, Longptr_t) override;
   void CloseWindow() override;

   void InitCdb();
   void ExtractTree();
   // The current tree, or null. Not owned by the caller: an extracted tree
   // goes with the next extraction, a loaded one with the next load.
   TTree *GetCurrentTree();
   void DrawCurrentTree();
   void BrowseCurrentTree();

   void SelectConfigurationFile(EFileDialogMode dlg_type);
   void LoadCurrentTree(char *fload);
   void SaveCurrentTree(char *fsave);
   void SaveCurrentTreeToAscii();
   // The current tree as CSV (header row, RFC 4180, ISO times beside UNIX
   // ones) to a file the user chooses; "Save CSV..." in the File menu.
   void SaveCurrentTreeToCsv();
   // The channel statistics of the current tree on the terminal, and as CSV
   // to a file the user chooses (none if cancelled).
   void ShowChannelStatistics();

   // Starts or stops following the current tree (the "Follow" check button).
   void SetFollowing(Bool_t on);
   // Slot of the follow timer: one update of the current tree; a failure is
   // shown and the tree kept, and the next tick tries again.
   void FollowTick();

   // The time window a panel shows when built at `now` (UNIX seconds): from
   // one hour before `now` to `now`, both in local time.
   static void InitialTimeWindow(Long_t now, TDatime &start, TDatime &end);

   // Longest text taken from an entry; longer text is cut.
   static constexpr int kMaxEntryText = 511;

   // Forgets the canvas, the current tree or the loaded file when the
   // framework deletes it (the user closed the canvas, or a file at the prompt).
   void RecursiveRemove(TObject *obj) override;

   // Slot: every change of the text of a time or date entry.
   void WindowEntryChanged(const char *text);

   // The text of the status line.
   std::string StatusText() const;
   // True while a macro, the merge or a composite command runs in the
   // process, from this panel or another (they wait for the user between
   // pages with the window's events going on).
   Bool_t IsMacroRunning() const;

protected:
   // Asks the user for a file name with the framework's modal file dialog.
   // Returns false when the user cancelled. Subclasses may answer without a
   // dialog (scripted sessions, tests).
   virtual Bool_t AskFileName(EFileDialogMode mode, const char **filetypes, TString &chosen);
   // Shows the cut a loaded tree's record carries (`shown`, escaped), to be
   // run on `host`, in a modal Yes/No dialog; true when the user answers Yes.
   // Subclasses may answer without a dialog (scripted sessions, tests).
   virtual Bool_t ConfirmRecordedCut(const std::string &shown, const std::string &host);

private:
   void BuildMenus();
   void BuildFrames();
   void BuildRadioButtons();
   void BuildWindowEntries();
   void BuildPlottingEntries();
   void BuildButtons();
   void BuildStatusLine();
   void AssembleFrames();
   void ShowWindow();

   void DispatchButton(Longptr_t id);
   // Runs a command that pages for the user; refused while one runs.
   void RunMacroCommand(const std::function<void()> &command);
   void ConfigSet();
   void SetDateAndRun();
   void Merge();
   // Checks the four time and date entries; false, with a message, when one
   // of them holds no valid time or date.
   bool ReadWindow(int (&start)[6], int (&end)[6]);
   void ShowStatus(const std::string &text);
   // A file that could not be written: the text as ROOT's error of `method`
   // and on the status line.
   void ShowWriteFailure(const char *method, const std::string &text);
   void ShowRadioState();
   // Closes the tree viewers of the loaded file before it goes.
   void ReleaseLoadFile();
   // Why `tree` may not be followed; empty when it may: the panel's own
   // trees, and one from elsewhere (a loaded file) whose record is one an
   // extraction writes, once the user has said yes to the cut it carries.
   std::string FollowRefusal(TTree *tree);
   void StopFollowing(const std::string &why);

   // Copies an entry's text, at most kMaxEntryText characters, and warns
   // once about each over-long text.
   std::string EntryText(TGTextEntry *entry, const char *what, std::string &lastWarned);
   // Writes the current tree to `fsave`; false, with the reason on the
   // terminal and the status line, when it could not.
   bool WriteTreeFile(const char *fsave);

   std::string fWarned21, fWarned22, fWarned31, fWarned32;
   quorvel::TreeViewerList fViewers;
   quorvel::WindowEntryCheck fWindowCheck;
   // The extractions and the tolven/tempa copies the merge reads.
   quorvel::WorkCopies fWorkCopies; //!
   // The tree of a loaded directory of files; the current tree until the
   // next load.
   std::unique_ptr<TChain> fLoadedChain; //!
   std::unique_ptr<TTimer> fFollowTimer;             //!
   std::unique_ptr<quorvel::TreeFollower> fFollower; //!
   // The tree the last follow update made; owned. It is the current tree
   // until an extraction or a load replaces it.
   std::unique_ptr<TTree> fFollowedTree; //!
   Bool_t fPlotted = kFALSE;             // a " Plot " has drawn: follow updates redraw it
   // A tree from elsewhere whose record and cut the user has accepted for
   // following; not owned.
   TTree *fConfirmedTree = nullptr; //!
   Bool_t fAskingToFollow = kFALSE; // the follow question is on the screen

   PannelQuorvel(const PannelQuorvel &) = delete;
   PannelQuorvel &operator=(const PannelQuorvel &) = delete;

   ClassDefOverride(PannelQuorvel, 0) // The control panel "CDB plotting pannel"
};

#endif
