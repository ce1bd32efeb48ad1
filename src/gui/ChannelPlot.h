#ifndef QUORVEL_CHANNELPLOT_H
#define QUORVEL_CHANNELPLOT_H

// Channel browser: a top-level window that draws the x, y, scale and rotZ
// readings of one optical alignment channel against time, one pad each.

#include "TGFrame.h"
#include "TString.h"

#include <string>
#include <utility>
#include <vector>

class TTree;
class TRootEmbeddedCanvas;
class TGMenuBar;
class TGPopupMenu;
class TGLayoutHints;
class TGHorizontalFrame;
class TGTextButton;
class TimeGraph;
class TVirtualPad;

class ChannelPlot : public TGMainFrame {
public:
   enum CommandIdentifiers {
      M_CLOSE_WINDOW = 0,
      M_EDIT_CUT = 1,
      M_RESET_CUT = 2,
      M_BAD_ENTRIES = 3,
      M_SAVE_PNG = 4,
      M_SAVE_PDF = 5,
      M_CHANNEL_STATISTICS = 6
   };

   ChannelPlot(TTree *tree, const TGWindow *p, UInt_t w, UInt_t h);
   ~ChannelPlot() override;

   // Told by the framework when an object goes away: the tree, when it is
   // the one drawn from, is forgotten.
   void RecursiveRemove(TObject *obj) final;

   // Writes the canvas to file as type ("png" or "pdf"); true when written.
   // The file is replaced only by a complete one.
   Bool_t SaveCanvas(const char *file, const char *type);

   // Slots (connected by name).
   void HandleWindowMenu(Int_t id);
   void HandleAlignmentMenu(Int_t id);
   void ReDraw();
   void NextDraw();
   void PreviousDraw();
   void ToggleBad();

   // Read-only views, for scripts and tests.
   // The tree drawn from, not owned; null once it went away.
   TTree *GetTree() const { return _tree; }
   // Shows `tree` (the caller's, as the one given at construction) in place
   // of the current one and draws the current channel again.
   void SetTree(TTree *tree);
   // The open browsers that show `tree`; owned by the framework, valid until
   // they are closed.
   static std::vector<ChannelPlot *> Showing(const TTree *tree);
   const TString &GetCut() const { return _cut; }
   Int_t GetLastDrawId() const { return _lastDrawId; }
   Bool_t GetDisplayBad() const { return _displayBad; }
   int GetNChannel() const { return _nchannel; }
   const std::vector<std::pair<TString, TString>> &GetChannels() const { return _channels; }
   // The widgets below belong to the window and go with it.
   TRootEmbeddedCanvas *GetEmbeddedCanvas() const { return _eCanvas; }
   TGPopupMenu *GetWindowMenu() const { return _windowMenu; }
   // Channel menu by its title on the bar ("Inplane", "Praxial", ...), or null.
   TGPopupMenu *GetChannelMenu(const char *title) const;
   // Button by its label ("Next Channel", ...), or null.
   TGTextButton *GetButton(const char *label) const;

   // The default selection cut.
   static const char *DefaultCut();

protected:
   // The file name to save into, `chosen` holding the proposal; false when
   // the user cancels. A file dialog; tests put a name of their own.
   virtual Bool_t AskFileName(const char **filetypes, TString &chosen);
   // "Channel statistics" of the Main menu: the table, and CSV if a file is chosen.
   void ShowChannelStatistics();

private:
   struct AlignmentMenu {
      const char *title;
      TGPopupMenu *ChannelPlot::*menu;
   };
   // The channel menus by title, in the menu bar's order. Static, never freed.
   static const std::vector<AlignmentMenu> &AlignmentMenus();

   TRootEmbeddedCanvas *_eCanvas = nullptr;
   Int_t _lastDrawId = 0;
   TGMenuBar *_menuBar = nullptr;
   TGPopupMenu *_windowMenu = nullptr;
   TGPopupMenu *_praxialMenu = nullptr;
   TGPopupMenu *_axialMenu = nullptr;
   TGPopupMenu *_projectiveMenu = nullptr;
   TGPopupMenu *_referenceMenu = nullptr;
   TGPopupMenu *_inplaneMenu = nullptr;
   TGPopupMenu *_cccMenu = nullptr;
   TGLayoutHints *_menuBarLayout = nullptr;
   TGLayoutHints *_menuBarItemLayout = nullptr;
   TGHorizontalFrame *_hframe = nullptr;
   TGTextButton *_quitButton = nullptr;
   TGTextButton *_closeButton = nullptr;
   TGTextButton *_redrawButton = nullptr;
   TGTextButton *_nextButton = nullptr;
   TGTextButton *_previousButton = nullptr;
   TGTextButton *_toggleBadButton = nullptr;
   TTree *_tree = nullptr;
   TString _cut;
   Bool_t _displayBad = kTRUE;
   std::vector<std::pair<TString, TString>> _channels;
   std::vector<TString> _varNames;
   int _nchannel = 0;
   Bool_t _noChannelsReported = kFALSE; // "no channels" said once only

   void CreateMenus();
   void CreateMenuItems();
   void MenuItem(TString name);
   void CreateButtons();
   void ResetCut();
   void DoDraw(Int_t id);
   // Draws channel id on four pads of canvas (a canvas or a pad of one).
   void DrawChannel(TVirtualPad *canvas, Int_t id);
   // The drawing of the current channel as one landscape A4 page at path.
   void WritePdfPage(const std::string &path);
   void Watch(TTree *tree);
   Bool_t CanDraw(Int_t id);
   Bool_t DrawQuantity(TVirtualPad *pad, const TString &channel, const TString &q, Bool_t withLegend);
   void SaveCanvasAs(const char *type);
   // A new graph of the marks of "intervals.txt", or null; the caller owns it.
   TimeGraph *getIntervalGraph();

   ChannelPlot(const ChannelPlot &) = delete;
   ChannelPlot &operator=(const ChannelPlot &) = delete;

   ClassDefOverride(ChannelPlot, 0) // Channel browser: one alignment channel's readings against time
};

#endif
