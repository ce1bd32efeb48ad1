// The control panel's window, presets, message dispatch, plotting and
// closing, on a real display.
#include "AboutBox.h"
#include "PanelTestSupport.h"
#include "Provenance.h"
#include "test_macro_fixtures.h"
#include "WindowEntryCheck.h"

#include "TCanvas.h"
#include "TDatime.h"
#include "TGButton.h"
#include "TGLabel.h"
#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TGToolTip.h"
#include "TGraph.h"
#include "TH1.h"
#include "TImage.h"
#include "TSystem.h"
#include "TTimer.h"
#include "THashList.h"
#include "TROOT.h"
#include "TRootCanvas.h"
#include "TTree.h"
#include "TVirtualX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <sys/stat.h>

using namespace panel_test;
using quorvel_test::Capture;
using quorvel_test::ProcessEvents;

namespace {

// An absent tip, or a tip without text, comes back as an empty string. A button that lost its tip
// then fails the comparison with a readable message instead of a null dereference.
std::string ToolTip(TGButton *b)
{
   return b->GetToolTip() && b->GetToolTip()->GetText() ? b->GetToolTip()->GetText()->GetString() : "";
}
std::string ToolTip(TGTextEntry *e)
{
   return e->GetToolTip() && e->GetToolTip()->GetText() ? e->GetToolTip()->GetText()->GetString() : "";
}

// The ten buttons in the order of their widget ids, 15 to 24. The tests loop over them to check
// that one button is on and the rest are off, and tell them apart by WidgetId() or pointer rather
// than by position.
std::vector<TGRadioButton *> Radios(PannelQuorvel &p)
{
   return {p.fRad11, p.fRad11Err, p.fRad12, p.fRad13, p.fRad14, p.fRad15, p.fRad16, p.fRad17, p.fRad18, p.fRad19};
}

// The size test has to come first: with a tail longer than the text, the unsigned subtraction
// would wrap around and compare() would throw.
bool EndsWith(const std::string &s, const std::string &tail)
{
   return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What the window manager sends when the user closes a window.
void WindowManagerClose(TGWindow *w)
{
   // Zeroed first, so that the fields not set below do not carry random values into the event.
   Event_t ev{};
   ev.fType = kClientMessage;
   ev.fWindow = w->GetId();
   ev.fFormat = 32;
   // The protocol is named by its atom in the handle and the request itself sits in the first user
   // slot. Both are needed for the window to take the message as a close request.
   ev.fHandle = gVirtualX->InternAtom("WM_PROTOCOLS", kFALSE);
   ev.fUser[0] = static_cast<Long_t>(gWM_DELETE_WINDOW);
   gVirtualX->SendEvent(w->GetId(), &ev);
   // The event is only queued by SendEvent. These passes deliver it, so the window's close
   // handling runs before this function returns, or ends the process from in here.
   ProcessEvents(10);
}

// A small in-memory tree with x = 0..n-1 and y = 2x.
std::unique_ptr<TTree> XYTree(int n = 10)
{
   // Makes gROOT the current directory while the tree is made and restores the previous one on
   // return, so the tree does not land in a file that happens to be open.
   TDirectory::TContext ctx(gROOT);
   auto t = std::make_unique<TTree>("tree", "xy");
   // Takes the tree out of its directory, which would otherwise delete it as well. The returned
   // pointer is then the sole owner.
   t->SetDirectory(nullptr);
   Double_t x, y;
   t->Branch("x", &x, "x/D");
   t->Branch("y", &y, "y/D");
   for (int i = 0; i < n; ++i) {
      x = i;
      y = 2 * i;
      t->Fill();
   }
   // The branches still point at the local x and y, which end with this function. Without the
   // reset, a later Draw would read entries into dead stack memory.
   t->ResetBranchAddresses();
   return t;
}

// The marker size of the graph in the canvas.
double MarkerSizeOf(TCanvas *c)
{
   // Looks no further than the first graph. The value -1 stands for a canvas that holds none, as
   // after plotting a single variable, which gives a histogram.
   for (TObject *o : *c->GetListOfPrimitives())
      if (auto *g = dynamic_cast<TGraph *>(o))
         return g->GetMarkerSize();
   return -1;
}

// Pixels of a widget on the screen that are clearly darker than its
// background: the drawn text.
int InkIn(TGFrame *w)
{
   // Drawing is asynchronous. The first passes send out pending redraws, the pause gives the
   // display time to answer, and the second passes handle what came back. Without them the image
   // could be taken before the text is there.
   ProcessEvents(5);
   gSystem->Sleep(50);
   ProcessEvents(5);
   std::unique_ptr<TImage> img(TImage::Create());
   img->FromWindow(w->GetId(), 0, 0, w->GetWidth(), w->GetHeight());
   // The array belongs to the image, so it is not freed here and is valid only as long as img
   // lives. Without pixels the result is -1, which fails each "greater than" check made on it.
   UInt_t *argb = img->GetArgbArray();
   if (!argb)
      return -1;
   int n = 0;
   for (UInt_t i = 0; i < img->GetWidth() * img->GetHeight(); ++i) {
      // A pixel is packed as alpha, red, green and blue, eight bits each, from the top. Alpha is
      // ignored.
      UInt_t px = argb[i];
      int r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
      // Dark means an average below 100 of 255 per colour. Black text sums to 0 and counts; a
      // light grey of 192 per colour sums to 576 and does not. The pale edges of smoothed letters
      // are left out too.
      n += (r + g + b) < 3 * 100;
   }
   return n;
}

// Graphs do not derive from TH1 and are not counted. A result of 1 after a second plot shows that
// the canvas was cleared first, for otherwise the old histogram would still be in the list.
int CountHistograms(TCanvas *c)
{
   int n = 0;
   for (TObject *o : *c->GetListOfPrimitives())
      n += o->InheritsFrom(TH1::Class());
   return n;
}

} // namespace

// Pins what a user finds on opening the panel: the preset of data type 0, the labels, ids and tips
// of the widgets, and a size that follows from the contents. The ids matter most, as the message
// dispatch picks the action by them.
TEST(PanelWindow, ConstructionStateWidgetsAndPreset)
{
   // Comes before the panel is built, because construction already fills in the main credentials.
   // The marked sets differ in host, user and password, so a mix-up shows in whichever field it
   // happens.
   UseMarkedCredentials();
   std::string out;
   auto p = NewPanel(&out);

   EXPECT_STREQ(p->GetWindowName(), "CDB plotting pannel");
   EXPECT_TRUE(p->IsMapped());
   // Only the end of the output is compared, so text printed earlier during construction does not
   // matter. The flag line must be the last one.
   EXPECT_TRUE(EndsWith(out, " flag in Panel 0\n")) << out;

   EXPECT_EQ(p->DataType, 0);
   EXPECT_EQ(p->TableFlag, 0);
   EXPECT_STREQ(p->DatabaseName, "cosmics");
   EXPECT_STREQ(p->TableName, "data_tbl_onl_7_1");
   EXPECT_STREQ(p->MachineName, "main-host.test");
   EXPECT_STREQ(p->UserName, "main_user");
   EXPECT_STREQ(p->Pwd, "main-pw");
   // Tree, canvas and file start out null; the plotting and browsing code relies on that to tell
   // "nothing there yet" from a usable object.
   EXPECT_EQ(p->CurrentTree, nullptr);
   EXPECT_EQ(p->Canv, nullptr);
   EXPECT_EQ(p->LoadFile, nullptr);
   EXPECT_NE(p->Treemaker, nullptr);

   struct Radio {
      TGRadioButton *b;
      const char *label;
      int id;
   };
   // The ids run on without a gap from 15, but they are not the data type codes: id 16 selects
   // code 9, and id 17 selects code 1.
   const Radio radios[] = {{p->fRad11, "TolvenDim", 15}, {p->fRad11Err, "TolvenDim with errors", 16},
                           {p->fRad12, "Endcap", 17},    {p->fRad13, "T sensors", 18},
                           {p->fRad14, "B sensors", 19}, {p->fRad15, "Irvo", 20},
                           {p->fRad16, "Lorvex", 21},    {p->fRad17, "RPC", 22},
                           {p->fRad18, "TGC", 23},       {p->fRad19, "Calib", 24}};
   for (const auto &r : radios) {
      EXPECT_EQ(r.b->GetString(), r.label);
      EXPECT_EQ(r.b->WidgetId(), r.id) << r.label;
      // The buttons show the data type the panel starts with.
      EXPECT_EQ(r.b->GetState(), r.id == 15 ? kButtonDown : kButtonUp) << r.label;
   }

   struct Button {
      TGTextButton *b;
      const char *label;
      int id;
      const char *tip;
   };
   // Ids 2 to 14. The blanks inside the labels are part of what is compared.
   const Button buttons[] = {
      {p->fButtonExtract, "Extract Tree from CDB", 2, "Extract the Roottree from the database"},
      {p->fButtonLoad, "Load Tree", 3, "Load the Tree from a Root file without taking into account start and end time"},
      {p->fButtonSave, "Save Tree", 4, "Save the current Roottree into a Root file"},
      {p->fButtonSaveToAscii, "Save Ascii", 5, "Save the current Roottree into an Ascii file"},
      {p->fButtonBrowse, " Browse ", 6, "Browse the Tree"},
      {p->fButtonPlot, " Plot ", 7, "Plot the variables selected"},
      {p->fButtonMacro41, " Plot PS ", 8, "Launch Macro1"},
      {p->fButtonMacro42, " Plot Screen ", 9, "Launch Macro2"},
      {p->fButtonMacro43, " Macro3 ", 10, "Launch Macro3"},
      {p->fButtonMacro44, " Config Set ", 11, "Launch Macro4"},
      {p->fButtonMacro45, " Merger ", 12, "Launch Macro5"},
      {p->fButtonMacro46, " Set date and run ", 13, "Launch Macro6"},
      {p->fButtonQuit, "  Exit  ", 14, "Exit application"}};
   for (const auto &b : buttons) {
      EXPECT_EQ(b.b->GetString(), b.label);
      EXPECT_EQ(b.b->WidgetId(), b.id) << b.label;
      EXPECT_EQ(ToolTip(b.b), b.tip) << b.label;
   }

   struct Entry {
      TGTextEntry *e;
      const char *text;
      const char *tip;
      UInt_t width;
   };
   const Entry entries[] = {{p->fTextEntry21, "*", "Select fields in the MySql table", 270},
                            {p->fTextEntry22, "", "General selection cut", 270},
                            {p->fTextEntry31, "", "Select variable to plot x:y", 200},
                            {p->fTextEntry32, "", "Select the cut (f.e. x>0)", 200}};
   for (const auto &e : entries) {
      EXPECT_STREQ(e.e->GetText(), e.text);
      EXPECT_EQ(ToolTip(e.e), e.tip);
      EXPECT_EQ(e.e->GetWidth(), e.width);
   }
   EXPECT_STREQ(p->fLab21->GetText()->GetString(), "Fields       ");
   EXPECT_STREQ(p->fLab22->GetText()->GetString(), "Start Cut    ");
   EXPECT_STREQ(p->fLab23->GetText()->GetString(), "End Cut     ");
   EXPECT_STREQ(p->fLab24->GetText()->GetString(), "General Cut  ");
   EXPECT_STREQ(p->fLab31->GetText()->GetString(), "Select");
   EXPECT_STREQ(p->fLab32->GetText()->GetString(), "Cuts");
   EXPECT_STREQ(p->fSubFrame1->GetTitle(), "Table selection");
   EXPECT_STREQ(p->fSubFrame2->GetTitle(), "Variable selection");
   EXPECT_STREQ(p->fSubFrame3->GetTitle(), "Plotting");
   EXPECT_STREQ(p->fSubFrame4->GetTitle(), "Macros");
   // These four share id 20 with the "Irvo" radio button, so an id alone does not name a widget:
   // the dispatch has to look at the kind of message as well.
   for (TGNumberEntry *n : {p->fEntry21, p->fEntry22, p->fEntry23, p->fEntry24})
      EXPECT_EQ(n->WidgetId(), 20);

   // The window takes the size its contents need, whatever was asked for.
   auto q = NewPanel(nullptr, 50, 50);
   auto r = NewPanel(nullptr, 1500, 1100);
   EXPECT_EQ(q->GetWidth(), p->GetWidth());
   EXPECT_EQ(q->GetHeight(), p->GetHeight());
   EXPECT_EQ(r->GetWidth(), p->GetWidth());
   EXPECT_EQ(r->GetHeight(), p->GetHeight());
}

// Checks the start and end times the panel proposes, first with fixed moments through the static
// function and then on a real panel, where the current time is not known exactly.
TEST(PanelWindow, InitialTimeWindowIsTheLastHourInLocalTime)
{
   // The expected values are local times of this zone, including its change to summer time on 31
   // March 2024, so the result must not depend on the zone of the machine.
   SetTZ("Europe/Amsterdam");
   struct Case {
      int y, mo, d, h, mi;      // construction time, local
      int sy, smo, sd, sh, smi; // expected start, local
   };
   // Besides the plain case, an hour back crosses midnight, the year's end, the end of February in
   // a leap year, and the clock change.
   const Case cases[] = {
      {2024, 5, 10, 10, 30, 2024, 5, 10, 9, 30},
      {2024, 5, 10, 0, 20, 2024, 5, 9, 23, 20},
      {2024, 1, 1, 0, 20, 2023, 12, 31, 23, 20},
      {2024, 3, 1, 0, 5, 2024, 2, 29, 23, 5},
      // One real hour before 03:20 summer time is 01:20 winter time.
      {2024, 3, 31, 3, 20, 2024, 3, 31, 1, 20},
   };
   for (const auto &c : cases) {
      std::tm tm{};
      tm.tm_year = c.y - 1900;
      tm.tm_mon = c.mo - 1;
      tm.tm_mday = c.d;
      tm.tm_hour = c.h;
      tm.tm_min = c.mi;
      // Lets mktime work out whether summer time applies on that date. With 0 the May case would
      // be read as winter time and come out an hour off.
      tm.tm_isdst = -1;
      time_t now = mktime(&tm);
      TDatime start, end;
      PannelQuorvel::InitialTimeWindow(now, start, end);
      // GetDate() packs a date as yyyymmdd, so 10 May 2024 is 20240510. The times are compared as
      // minutes of the day: 10:30 is 630 and its start, 9:30, is 570.
      EXPECT_EQ(end.GetDate(), c.y * 10000 + c.mo * 100 + c.d);
      EXPECT_EQ(end.GetHour() * 60 + end.GetMinute(), c.h * 60 + c.mi);
      EXPECT_EQ(start.GetDate(), c.sy * 10000 + c.smo * 100 + c.sd) << c.h << ":" << c.mi;
      EXPECT_EQ(start.GetHour() * 60 + start.GetMinute(), c.sh * 60 + c.smi) << c.d << " " << c.h << ":" << c.mi;
   }

   // The panel shows exactly that window for the moment it was built.
   time_t before = time(nullptr);
   auto p = NewPanel();
   time_t after = time(nullptr);
   int h1, m1, s1, y1, mo1, d1, h2, m2, s2, y2, mo2, d2;
   p->fEntry21->GetTime(h1, m1, s1);
   p->fEntry22->GetDate(y1, mo1, d1);
   p->fEntry23->GetTime(h2, m2, s2);
   p->fEntry24->GetDate(y2, mo2, d2);
   // The entries start on whole minutes whatever second the panel was built in, and so the
   // comparison below leaves the seconds out.
   EXPECT_EQ(s1, 0);
   EXPECT_EQ(s2, 0);
   bool matched = false;
   for (time_t t : {before, after}) {
      TDatime start, end;
      PannelQuorvel::InitialTimeWindow(t, start, end);
      // All ten values must fit the same moment. A start from one and an end from the other is not
      // accepted, since the conditions are joined before the result is merged into matched.
      matched |= start.GetDate() == y1 * 10000 + mo1 * 100 + d1 && start.GetHour() == h1 && start.GetMinute() == m1 &&
                 end.GetDate() == y2 * 10000 + mo2 * 100 + d2 && end.GetHour() == h2 && end.GetMinute() == m2;
   }
   EXPECT_TRUE(matched) << h1 << ":" << m1 << " " << d1 << "/" << mo1 << "/" << y1 << " .. " << h2 << ":" << m2;
}

// Covers what follows from a radio button: data type code, database, table, flag, credentials and
// the state of the other buttons. Each selection starts from a known earlier one, because some
// types leave part of the previous preset standing.
TEST(PanelWindow, DataTypeSelectionLoadsPresets)
{
   UseMarkedCredentials();
   auto p = NewPanel();
   auto radios = Radios(*p);

   // Every button: the code it selects and the preset that follows, starting
   // from "T sensors" so that "unchanged" is visible.
   struct Case {
      int id, code;
      const char *db, *table;
      int flag;
      bool irvo;
   };
   // Codes 5 to 8 show what "unchanged" means: the table is still the one of "T sensors", while
   // the flag becomes -1. Id 16 is not in this list because it prints an extra line and is tested
   // by itself below.
   const Case cases[] = {
      {15, 0, "cosmics", "data_tbl_onl_7_1", 0, false},
      {17, 1, "conditions_pilo_2004", "data_tbl_onl_396_1", 1, false},
      {18, 2, "cosmics", "data_tbl_onl_4_1", 2, false},
      {19, 3, "conditions_pilo_2004", "data_tbl_onl_2584_1", 3, false},
      {20, 4, "IrvoAlignv2_pilo_2004", "data_tbl_onl_6_1", 4, true},
      {21, 5, "cosmics", "data_tbl_onl_4_1", -1, false},
      {22, 6, "cosmics", "data_tbl_onl_4_1", -1, false},
      {23, 7, "cosmics", "data_tbl_onl_4_1", -1, false},
      {24, 8, "cosmics", "data_tbl_onl_4_1", -1, false},
   };
   for (const auto &c : cases) {
      Choose(*p, PannelQuorvel::kIdRadioTSensors);
      // A click has already switched its own button on; every other one
      // goes off, whatever its state.
      for (auto *r : radios)
         r->SetState(kButtonDown);
      // Choose() hands back what the panel printed, so the comparison also proves that nothing
      // besides the flag line came out.
      std::string out = Choose(*p, c.id);
      EXPECT_EQ(out, " flag in Panel " + std::to_string(c.code) + "\n");
      EXPECT_EQ(p->DataType, c.code);
      EXPECT_STREQ(p->DatabaseName, c.db) << c.id;
      EXPECT_STREQ(p->TableName, c.table) << c.id;
      EXPECT_EQ(p->TableFlag, c.flag) << c.id;
      // "Irvo" alone uses its own host, user and password. As each round goes through "T sensors"
      // first, the main set has to be put back after the "Irvo" round.
      EXPECT_STREQ(p->MachineName, c.irvo ? "irvo-host.test" : "main-host.test") << c.id;
      EXPECT_STREQ(p->UserName, c.irvo ? "irvo_user" : "main_user") << c.id;
      EXPECT_STREQ(p->Pwd, c.irvo ? "irvo-pw" : "main-pw") << c.id;
      for (auto *r : radios)
         EXPECT_EQ(r->GetState(), r->WidgetId() == c.id ? kButtonDown : kButtonUp) << c.id << " " << r->WidgetId();
   }

   // "Endcap", then "TolvenDim with errors": only the data type, the main
   // credentials and the database change; the buttons show data type 9.
   Choose(*p, PannelQuorvel::kIdRadioIrvo);
   p->fRad12->SetState(kButtonDown);
   Choose(*p, PannelQuorvel::kIdRadioEndcap);
   p->fRad11Err->SetState(kButtonDown);
   // Data type 9 prints a second line after the flag, and the selection is still carried out: the
   // checks below find the new state in place.
   EXPECT_EQ(Choose(*p, PannelQuorvel::kIdRadioTolvenDimErrors), " flag in Panel 9\nFATAL fsdfdre\n");
   EXPECT_EQ(p->DataType, 9);
   EXPECT_STREQ(p->DatabaseName, "cosmics");
   // Table and flag are still those of "Endcap". The database did change, from
   // conditions_pilo_2004 to cosmics.
   EXPECT_STREQ(p->TableName, "data_tbl_onl_396_1");
   EXPECT_EQ(p->TableFlag, 1);
   EXPECT_STREQ(p->MachineName, "main-host.test");
   for (auto *r : radios)
      EXPECT_EQ(r->GetState(), r == p->fRad11Err ? kButtonDown : kButtonUp) << r->WidgetId();

   // "Irvo", then "B sensors": back to the main credentials.
   Choose(*p, PannelQuorvel::kIdRadioIrvo);
   EXPECT_STREQ(p->Pwd, "irvo-pw");
   Choose(*p, PannelQuorvel::kIdRadioBSensors);
   EXPECT_STREQ(p->MachineName, "main-host.test");
   EXPECT_STREQ(p->Pwd, "main-pw");
   EXPECT_STREQ(p->DatabaseName, "conditions_pilo_2004");

   // A code outside the table, from the interpreter: steps 1 to 3 only, and
   // no button on, for none stands for it.
   Choose(*p, PannelQuorvel::kIdRadioIrvo);
   p->fRad15->SetState(kButtonDown);
   Capture cap;
   // Called directly, as no button sends this code; the output is therefore captured by hand
   // instead of through Choose().
   p->SetDataType(12);
   EXPECT_EQ(cap.Stop(), " flag in Panel 12\n");
   EXPECT_EQ(p->DataType, 12);
   EXPECT_STREQ(p->DatabaseName, "cosmics");
   EXPECT_STREQ(p->MachineName, "main-host.test");
   EXPECT_STREQ(p->UserName, "main_user");
   // Table and flag stay as "Irvo" left them, whereas the credentials and the database above went
   // back to the main ones.
   EXPECT_STREQ(p->TableName, "data_tbl_onl_6_1");
   EXPECT_EQ(p->TableFlag, 4);
   for (auto *r : radios)
      EXPECT_EQ(r->GetState(), kButtonUp) << r->WidgetId();
}

// The dispatch must ignore combinations of message and id it has no action for, without printing,
// changing state or reporting the message as unhandled.
TEST(PanelWindow, MessagesWithoutActionDoNothing)
{
   auto p = NewPanel();
   // A selection other than the initial one, so that a stray reset to data type 0 would be noticed
   // at the end.
   Choose(*p, PannelQuorvel::kIdRadioTSensors);
   struct Msg {
      Long_t msg, id;
   };
   // Many of the ids are valid, but for another kind of message: 15 is a radio button sent as a
   // push button, 14 is the exit button sent as a radio button. Others lie just outside a range,
   // such as 25, one past the last radio button.
   const Msg msgs[] = {
      {MK_MSG(kC_TEXTENTRY, kTE_TEXTCHANGED), 20}, {MK_MSG(kC_TEXTENTRY, kTE_ENTER), 2},
      {MK_MSG(kC_COMMAND, kCM_MENU), 1},           {MK_MSG(kC_COMMAND, kCM_MENU), 7},
      {MK_MSG(kC_COMMAND, kCM_BUTTON), 0},         {MK_MSG(kC_COMMAND, kCM_BUTTON), 1},
      {MK_MSG(kC_COMMAND, kCM_BUTTON), 15},        {MK_MSG(kC_COMMAND, kCM_BUTTON), -3},
      {MK_MSG(kC_COMMAND, kCM_BUTTON), 99},        {MK_MSG(kC_COMMAND, kCM_RADIOBUTTON), 14},
      {MK_MSG(kC_COMMAND, kCM_RADIOBUTTON), 25},   {MK_MSG(kC_COMMAND, kCM_CHECKBUTTON), 15},
      {MK_MSG(kC_COMMAND, kCM_COMBOBOX), 2},       {MK_MSG(kC_HSCROLL, kSB_SLIDERPOS), 14},
   };
   for (const auto &m : msgs) {
      EXPECT_EQ(Send(*p, m.msg, m.id), "") << m.msg << " " << m.id;
      // Sent a second time straight to the panel, as Send() returns the printed text and not the
      // return value. True means the message counts as handled, also when there was nothing to do.
      EXPECT_TRUE(p->ProcessMessage(m.msg, m.id, 0));
   }
   EXPECT_EQ(p->DataType, 2);
   EXPECT_EQ(p->TableFlag, 2);
   EXPECT_EQ(p->CurrentTree, nullptr);
   EXPECT_EQ(p->Canv, nullptr);
   // Browsing without a tree does nothing either.
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdBrowse), "");
}

// The start must lie before the end. Refusal has to come before anything is touched, so the test
// looks for side effects as well as for the message: the current tree must stay and no output file
// may appear.
TEST(PanelWindow, ExtractionRefusesAnEmptyWindowWithoutCallingTheDatabase)
{
   SetTZ("Europe/Amsterdam");
   auto p = NewPanel();
   auto tree = XYTree();
   p->CurrentTree = tree.get();
   std::string dump = WorkDir() + "/data/tree_temporary.dat";
   // A dump left by an earlier test would make the check for its absence fail below.
   std::remove(dump.c_str());

   // Entries 21 and 22 hold the time and date of the start, 23 and 24 those of the end. Both are
   // the same moment here: a window of zero length is refused with the same message as a reversed
   // one.
   p->fEntry21->SetTime(10, 30, 0);
   p->fEntry22->SetDate(2024, 5, 10);
   p->fEntry23->SetTime(10, 30, 0);
   p->fEntry24->SetDate(2024, 5, 10);
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdExtract),
             "PannelQuorvel::ExtractTree(): t1 (10/5/2024  10:30:0) is in the future of t2 "
             "(10/5/2024  10:30:0)\n");
   // Now the end is 11 May 9:05 and the start 12 May 10:30. The message prints the numbers without
   // padding, hence "9:5:0".
   p->fEntry23->SetTime(9, 5, 0);
   p->fEntry24->SetDate(2024, 5, 11);
   p->fEntry22->SetDate(2024, 5, 12);
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdExtract),
             "PannelQuorvel::ExtractTree(): t1 (12/5/2024  10:30:0) is in the future of t2 "
             "(11/5/2024  9:5:0)\n");
   // A start the time conversion cannot take is not "in the future": it is
   // refused with the years the conversion takes.
   p->fEntry22->SetDate(1990, 5, 10);
   // Nothing goes to standard output this time; the refusal is found in the status line instead.
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdExtract), "");
   EXPECT_NE(p->StatusText().find("1995"), std::string::npos) << p->StatusText();
   EXPECT_EQ(p->CurrentTree, tree.get());
   EXPECT_FALSE(quorvel_test::FileExists(dump));
   EXPECT_FALSE(quorvel_test::FileExists("tolven.root"));
   // The tree was declared after the panel and is destroyed before it. Clearing the pointer keeps
   // the panel from being destroyed while it still refers to a dead tree.
   p->CurrentTree = nullptr;
}

// Follows the plotting canvas through its life: not made until there is something to draw, reused
// while its window is open, and replaced once the window or the canvas itself is gone.
TEST(PanelWindow, PlotCreatesReusesAndReplacesAClosedCanvas)
{
   auto p = NewPanel();
   // Without a tree this message comes even though the "Select" entry is empty too, so the tree is
   // checked first.
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdPlot), "PannelQuorvel::DrawCurrentTree(): No Tree was charged\n");
   auto tree = XYTree(10);
   p->CurrentTree = tree.get();
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdPlot),
             "PannelQuorvel::DrawCurrentTree(): No text was entered in the Select window\n");
   EXPECT_EQ(p->Canv, nullptr);

   p->fTextEntry31->SetText("x");
   // x runs from 0 to 9, so the cut lets 4 to 9 through: the 6 entries expected in the histogram.
   p->fTextEntry32->SetText("x>=4");
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdPlot), "");
   ASSERT_NE(p->Canv, nullptr);
   TCanvas *first = p->Canv;
   EXPECT_STREQ(first->GetName(), "Ostra plotting");
   EXPECT_STREQ(first->GetTitle(), "Ostra");
   EXPECT_EQ(first->GetWindowWidth(), 800u);
   EXPECT_EQ(first->GetWindowHeight(), 400u);
   // "htemp" is the name TTree::Draw gives a histogram when the expression names none.
   auto *h = dynamic_cast<TH1 *>(first->GetListOfPrimitives()->FindObject("htemp"));
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(h->GetEntries(), 6);
   // The marker is set on the tree itself, since Draw passes the tree's marker attributes on to
   // what it draws.
   EXPECT_EQ(tree->GetMarkerStyle(), 8);
   EXPECT_EQ(tree->GetMarkerColor(), 4);

   // Second plot, empty cut: same canvas, cleared and drawn again.
   p->fTextEntry31->SetText("y");
   p->fTextEntry32->SetText("");
   // This line is printed when an existing canvas is used again; a plot that makes a new canvas
   // prints nothing. The text is literal, the variable is not replaced by its value.
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdPlot), "DISPLAY=$DISPLAY\n");
   EXPECT_EQ(p->Canv, first);
   EXPECT_EQ(CountHistograms(first), 1);
   h = dynamic_cast<TH1 *>(first->GetListOfPrimitives()->FindObject("htemp"));
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(h->GetEntries(), 10);

   // The user closes the canvas window: the next plot makes a new canvas.
   WindowManagerClose(static_cast<TRootCanvas *>(first->GetCanvasImp()));
   // The framework takes the window away a little later.
   for (int i = 0; i < 100 && first->GetCanvasImp(); ++i)
      ProcessEvents(2);
   ASSERT_EQ(first->GetCanvasImp(), nullptr);
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdPlot), "");
   ASSERT_NE(p->Canv, nullptr);
   EXPECT_NE(p->Canv->GetCanvasImp(), nullptr);
   EXPECT_STREQ(p->Canv->GetName(), "Ostra plotting");
   // The old canvas without a window must be gone from the list, not merely left behind under the
   // same name.
   EXPECT_EQ(gROOT->GetListOfCanvases()->GetSize(), 1);
   EXPECT_EQ(CountHistograms(p->Canv), 1);

   // Deleted from the prompt: the same.
   delete p->Canv;
   EXPECT_EQ(p->Canv, nullptr);
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdPlot), "");
   EXPECT_NE(p->Canv, nullptr);
   p->CurrentTree = nullptr;
}

// Over-long text in the plot entries is cut to 511 characters. The expressions are built so that
// the cut and the uncut text give different results, and the histogram's entry count tells which
// one was used.
TEST(PanelWindow, OverlongEntryTextIsCutTo511AndReportedOnce)
{
   auto p = NewPanel();
   auto tree = XYTree(10);
   p->CurrentTree = tree.get();
   // Only the first 511 characters are an expression the tree knows.
   std::string expr = "x" + std::string(510, ' ') + "+no_such_leaf";
   p->fTextEntry31->SetText(expr.c_str());
   // Makes sure the entry widget itself keeps the whole text, so that the cut seen below is the
   // panel's doing.
   ASSERT_EQ(std::string(p->fTextEntry31->GetText()), expr);

   Capture err(2);
   // Pressed twice with the same text on purpose: the plot is made both times, the warning comes
   // once.
   Press(*p, PannelQuorvel::kIdPlot);
   Press(*p, PannelQuorvel::kIdPlot);
   std::string warned = err.Stop();
   ASSERT_NE(p->Canv, nullptr);
   auto *h = dynamic_cast<TH1 *>(p->Canv->GetListOfPrimitives()->FindObject("htemp"));
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(h->GetEntries(), 10);
   auto count = [](const std::string &s) {
      size_t n = 0;
      for (size_t at = s.find("longer than 511"); at != std::string::npos; at = s.find("longer than 511", at + 1))
         ++n;
      return n;
   };
   EXPECT_EQ(count(warned), 1u) << warned;
   EXPECT_NE(warned.find("\"Select\""), std::string::npos) << warned;

   // A different over-long text is reported again; so is the cut entry.
   p->fTextEntry31->SetText(("y" + std::string(600, ' ')).c_str());
   // Cut, this is x>2 and passes 3 to 9, which is 7 entries. Uncut, the "&&0" at the end would let
   // none through.
   p->fTextEntry32->SetText(("x>2" + std::string(600, ' ') + "&&0").c_str());
   Capture err2(2);
   Press(*p, PannelQuorvel::kIdPlot);
   warned = err2.Stop();
   // One warning for each of the two entries, as both texts are new.
   EXPECT_EQ(count(warned), 2u) << warned;
   h = dynamic_cast<TH1 *>(p->Canv->GetListOfPrimitives()->FindObject("htemp"));
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(h->GetEntries(), 7);
   p->CurrentTree = nullptr;
}

TEST(PanelWindow, BrowseOpensTheTreeViewer)
{
   auto p = NewPanel();
   auto tree = XYTree();
   p->CurrentTree = tree.get();
   // Viewers are found by class name among the client's windows. The test compares with the count
   // before the press, so a viewer left open by another test does no harm.
   auto viewers = [] {
      int n = 0;
      TIter next(gClient->GetListOfWindows());
      while (TObject *o = next())
         n += !strcmp(o->ClassName(), "TTreeViewer");
      return n;
   };
   int before = viewers();
   Press(*p, PannelQuorvel::kIdBrowse);
   ProcessEvents();
   EXPECT_EQ(viewers(), before + 1);
   p->CurrentTree = nullptr;
}

TEST(PanelWindow, PanelsAreDeletedCleanly)
{
   // Each panel owns its widgets, canvas and loaded file; deleting several
   // in turn must release each exactly once.
   for (int i = 0; i < 3; ++i) {
      auto p = NewPanel();
      auto tree = XYTree();
      p->CurrentTree = tree.get();
      p->fTextEntry31->SetText("x");
      Press(*p, PannelQuorvel::kIdPlot);
      // The panel is deleted while the tree is still alive, and the pointer is cleared first
      // because the tree belongs to the test.
      p->CurrentTree = nullptr;
      p.reset();
      // Windows may be taken down by events still queued; running them here brings out a second
      // release within the round that caused it.
      ProcessEvents();
   }
   EXPECT_EQ(gROOT->GetListOfCanvases()->FindObject("Ostra plotting"), nullptr);
}

// Closing ends the whole application with status 0, by any of its ways.
class PanelClose : public ::testing::Test {
protected:
   // In this style the child process runs the test program anew instead of going on from a fork.
   // It so opens its own connection to the display, where a forked child would share the parent's.
   void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PanelClose, ExitButtonEndsTheApplication)
{
   // The block runs in a child process. If the panel does not end it, abort() is reached and the
   // child dies by a signal instead of leaving with status 0, which fails the test.
   EXPECT_EXIT(
      {
         auto p = NewPanel();
         p->ProcessMessage(MK_MSG(kC_COMMAND, kCM_BUTTON), PannelQuorvel::kIdExit, 0);
         std::abort();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PanelClose, ExitMenuEntryEndsTheApplication)
{
   EXPECT_EXIT(
      {
         auto p = NewPanel();
         p->ProcessMessage(MK_MSG(kC_COMMAND, kCM_MENU), PannelQuorvel::kIdMenuExit, 0);
         std::abort();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PanelClose, WindowManagerCloseEndsTheApplication)
{
   // Here the exit happens inside the event passes of WindowManagerClose(), not in a direct call
   // to the panel. Getting as far as abort() means the close request was ignored.
   EXPECT_EXIT(
      {
         auto p = NewPanel();
         WindowManagerClose(p.get());
         std::abort();
      },
      ::testing::ExitedWithCode(0), "");
}

namespace {

// Presses a panel button from inside the next event loop pass, as a click
// queued while a macro waits for the terminal is.
class PressLater : public TTimer {
public:
   // A delay of 0 makes it due at the next pass, and the synchronous mode makes it fire from the
   // event loop rather than from a signal. The panel is kept by reference and must outlive the
   // timer.
   PressLater(PannelQuorvel &p, Long_t id) : TTimer(0, kTRUE), fPanel(p), fId(id) { gSystem->AddTimer(this); }
   // Needed for the case where it never fired: the event loop would otherwise keep a pointer to a
   // destroyed timer.
   ~PressLater() override { gSystem->RemoveTimer(this); }
   Bool_t Notify() override
   {
      // Taken out before the press, because the action may run event passes of its own and would
      // meet a timer that is still due. The flag below is set before the call for the same reason:
      // the press happens once.
      gSystem->RemoveTimer(this);
      if (!fDone) {
         fDone = true;
         fPanel.ProcessMessage(MK_MSG(kC_COMMAND, kCM_BUTTON), fId, 0);
      }
      return kTRUE;
   }
   // Read by the test to make sure the press really took place.
   bool fDone = false;

private:
   PannelQuorvel &fPanel;
   Long_t fId;
};

// The search goes on one character after each match, so overlapping matches count too.
int Occurrences(const std::string &text, const std::string &what)
{
   int n = 0;
   for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
   return n;
}

} // namespace

// A macro waiting between pages lets events through, so a user can press other buttons meanwhile.
// The test does that with a timer and checks that the panel refuses with a message and leaves the
// running macro and its tree alone.
TEST(PanelWindow, MacroButtonsAreRefusedWhileAMacroRuns)
{
   SetTZ("Europe/Amsterdam");
   auto p = NewPanel();
   std::unique_ptr<TTree> tree(macro_fixtures::TemperatureTree(macro_fixtures::Local(2004, 7, 1), 6));
   p->CurrentTree = tree.get();
   Choose(*p, PannelQuorvel::kIdRadioTSensors);

   // Each of these, pressed while " Plot PS " pages, would start a run of
   // its own inside the running one, or pull the tree from under it.
   for (Long_t id : {PannelQuorvel::kIdPlotPS, PannelQuorvel::kIdMacro3, PannelQuorvel::kIdSetDateAndRun,
                     PannelQuorvel::kIdLoad, PannelQuorvel::kIdExtract}) {
      // Has to be set up before the press below, which does not return until the macro is over;
      // the timer fires in the middle of it.
      PressLater later(*p, id);
      Capture err(2);
      std::string out = Press(*p, PannelQuorvel::kIdPlotPS);
      std::string msg = err.Stop();
      // Without this the other checks would pass just as well when the second press never
      // happened.
      ASSERT_TRUE(later.fDone) << "the macro let no events through";
      // The macro prints this line when it starts. A second one would mean that another run began
      // inside the first.
      EXPECT_EQ(Occurrences(out, "DataType=2 imacro="), 1) << id << "\n" << out;
      EXPECT_NE(msg.find("a macro is running"), std::string::npos) << id << ": " << msg;
      // The way on is named: the terminal's Return and the buttons beside the canvas.
      EXPECT_NE(p->StatusText().find("page on with Return or Next page, or press Stop"), std::string::npos)
         << p->StatusText();
      // Matters for the load and extract buttons, which would have put another tree in place.
      EXPECT_EQ(p->CurrentTree, tree.get());
   }
   // Once the macro has finished, the buttons work again.
   std::string out = Press(*p, PannelQuorvel::kIdMacro3);
   EXPECT_EQ(Occurrences(out, "DataType=2 imacro=2"), 1) << out;
   p->CurrentTree = nullptr;
}

// Axes that show a time must be labelled as dates, others by variable and unit where there is one.
// Graph markers shrink as the number of points grows, so that a dense plot stays readable.
TEST(PanelWindow, PlotShowsTimesAsDatesWithUnitsAndMarkersForTheirNumber)
{
   SetTZ("Europe/Amsterdam");
   auto p = NewPanel();
   // 12 chambers, hourly: 72 points, then a month of them.
   std::unique_ptr<TTree> few(macro_fixtures::TemperatureTree(macro_fixtures::Local(2004, 7, 1), 6));
   // 12 chambers for 720 hours give 8640 points, far above the 300 up to which markers keep their
   // full size.
   std::unique_ptr<TTree> many(macro_fixtures::TemperatureTree(macro_fixtures::Local(2004, 7, 1), 24 * 30));
   struct Case {
      TTree *tree;
      const char *expr;
      const char *xTitle, *yTitle;
      bool xIsTime;
   };
   // In an expression "a:b" the second variable goes on the x axis. The last case has one variable
   // only and is drawn as a histogram, so it has no title to compare on y.
   const Case cases[] = {
      {few.get(), "T00:stime", "time [CEST]", "T00 [#circC]", true},
      {many.get(), "T03:stime", "time [CEST]", "T03 [#circC]", true},
      {few.get(), "seqnr:T29", "T29 [#circC]", "seqnr", false}, // named even without a unit
      {few.get(), "stime", "time [CEST]", nullptr, true},
   };
   for (const Case &c : cases) {
      p->CurrentTree = c.tree;
      p->fTextEntry31->SetText(c.expr);
      Press(*p, PannelQuorvel::kIdPlot);
      ASSERT_NE(p->Canv, nullptr);
      TAxis *x = nullptr, *y = nullptr;
      TGraph *graph = nullptr;
      for (TObject *o : *p->Canv->GetListOfPrimitives())
         if (auto *g = dynamic_cast<TGraph *>(o))
            graph = g;
      // Two variables leave a graph in the canvas, whose axes belong to the histogram it keeps for
      // its frame. One variable leaves "htemp", which has the axis itself.
      if (graph) {
         x = graph->GetHistogram()->GetXaxis();
         y = graph->GetHistogram()->GetYaxis();
         const Long64_t n = c.tree->GetEntries();
         // 72 points keep size 1. For 8640 the root of 300/8640 is about 0.19, so the lower limit
         // of 0.25 applies.
         EXPECT_DOUBLE_EQ(graph->GetMarkerSize(), n <= 300 ? 1.0 : std::max(0.25, std::sqrt(300.0 / n))) << c.expr;
         EXPECT_EQ(graph->GetMarkerStyle(), 8);
      } else {
         auto *h = dynamic_cast<TH1 *>(p->Canv->GetListOfPrimitives()->FindObject("htemp"));
         ASSERT_NE(h, nullptr) << c.expr;
         x = h->GetXaxis();
      }
      EXPECT_EQ(x->GetTimeDisplay(), c.xIsTime) << c.expr;
      EXPECT_STREQ(x->GetTitle(), c.xTitle) << c.expr;
      if (c.yTitle)
         EXPECT_STREQ(y->GetTitle(), c.yTitle) << c.expr;
      if (c.xIsTime) {
         // Seconds since the UNIX epoch, labelled in local time (no "GMT").
         EXPECT_NE(std::string(x->GetTimeFormat()).find("%F1970-01-01 00:00:00"), std::string::npos)
            << x->GetTimeFormat();
         EXPECT_EQ(std::string(x->GetTimeFormat()).find("GMT"), std::string::npos) << x->GetTimeFormat();
      }
   }
   EXPECT_LT(MarkerSizeOf(p->Canv), 0.5);
   p->CurrentTree = nullptr;
}

// Checks the status text both as a string and as pixels on the screen, since a text that is set
// but never drawn would be of no use to the user.
TEST(PanelWindow, StatusLineShowsTheOutcomeOnTheScreen)
{
   auto p = NewPanel();
   auto tree = XYTree(10);
   p->CurrentTree = tree.get();
   p->fTextEntry31->SetText("x");
   Press(*p, PannelQuorvel::kIdPlot);
   EXPECT_EQ(p->StatusText(), "10 entries plotted");
   // Despite its name this is not an empty line: it is the ink of "10 entries plotted", the
   // measure for the longer message below.
   const int blank = InkIn(p->fStatusLine);

   // A typo: the canvas stays empty, the reason shows in the panel.
   p->fTextEntry31->SetText("no_such_leaf");
   // Keeps the complaint about the unknown leaf on standard error out of the test's own output.
   Capture err(2);
   Press(*p, PannelQuorvel::kIdPlot);
   err.Stop();
   // rfind() with position 0 can match only at the start, which makes this a test for the prefix.
   // The reason after the colon is left open.
   EXPECT_EQ(p->StatusText().rfind("cannot plot \"no_such_leaf\": ", 0), 0u) << p->StatusText();
   EXPECT_GT(InkIn(p->fStatusLine), blank) << "the longer message shows more text";

   p->fTextEntry31->SetText("x");
   // The largest x is 9, so the expression is valid but nothing passes. That has to read
   // differently from an expression that cannot be plotted.
   p->fTextEntry32->SetText("x>100");
   Press(*p, PannelQuorvel::kIdPlot);
   EXPECT_EQ(p->StatusText(), "nothing to plot: no entry passes the cut");
   p->CurrentTree = nullptr;
   Press(*p, PannelQuorvel::kIdPlot);
   EXPECT_EQ(p->StatusText(), "no tree to plot: extract or load one first");
   EXPECT_GT(InkIn(p->fStatusLine), 0);
}

// Checks the parsing of typed times and dates without a panel. Outputs are compared only for
// accepted texts; for refused ones the return value alone counts.
TEST(PanelWindow, TimeAndDateTextsOfTheWindowEntries)
{
   struct TimeCase {
      const char *text;
      bool ok;
      int h, m;
   };
   // Blanks around the text and single digits are taken. Refused are values just past the limits,
   // such as 24:00 and 12:60, and texts with more or fewer than two parts.
   const TimeCase times[] = {{"0:00", true, 0, 0},   {"23:59", true, 23, 59}, {" 9:05 ", true, 9, 5},
                             {"9:5", true, 9, 5},    {"24:00", false, 0, 0},  {"12:60", false, 0, 0},
                             {"1:2:3", false, 0, 0}, {"", false, 0, 0},       {"12", false, 0, 0}};
   for (const auto &c : times) {
      // Starts from values no case expects, so a parser that returns true without setting its
      // outputs is caught.
      int h = -1, m = -1;
      EXPECT_EQ(quorvel::ParseEntryTime(c.text, h, m), c.ok) << c.text;
      if (c.ok)
         EXPECT_TRUE(h == c.h && m == c.m) << c.text;
   }
   struct DateCase {
      const char *text;
      bool ok;
      int y, mo, d;
   };
   // Three forms are taken: day/month/year, year-month-day and eight digits, so "1/7/2004" is 1
   // July. Days are checked against the calendar: 29 February exists in 2000 and 2004 but not in
   // 1900. Two-digit years and dots are refused.
   const DateCase dates[] = {
      {"1/7/2004", true, 2004, 7, 1},   {"01/07/2004", true, 2004, 7, 1},
      {"2004-07-01", true, 2004, 7, 1}, {"2004-7-1", true, 2004, 7, 1},
      {"20040701", true, 2004, 7, 1},   {"29/2/2000", true, 2000, 2, 29},
      {"29/2/1900", false, 0, 0, 0},    {"29/2/2004", true, 2004, 2, 29},
      {"31/4/2004", false, 0, 0, 0},    {"0/1/2004", false, 0, 0, 0},
      {"1/7/04", false, 0, 0, 0},       {"2004-13-01", false, 0, 0, 0},
      {"1.7.2004", false, 0, 0, 0},     {"", false, 0, 0, 0},
   };
   for (const auto &c : dates) {
      int y = -1, mo = -1, d = -1;
      EXPECT_EQ(quorvel::ParseEntryDate(c.text, y, mo, d), c.ok) << c.text;
      if (c.ok)
         EXPECT_TRUE(y == c.y && mo == c.mo && d == c.d) << c.text;
   }
}

TEST(PanelWindow, HelpAboutShowsVersionsSettingsDirectoriesAndTheGuide)
{
   const std::string work = panel_test::WorkDir(), dir = work + "/about";
   ASSERT_TRUE(quorvel_test::WriteFile(dir + "/quorvel.rc", "Quorvel.ExtractTimeout: 60\n"));
   ASSERT_EQ(chmod((dir + "/quorvel.rc").c_str(), 0600), 0);
   // The directory must be set before the settings are reloaded, and both before the panel and its
   // About window are made, since the window shows where the settings came from.
   setenv("QUORVELPATH", dir.c_str(), 1);
   QuorvelSettings::Reload();
   auto p = NewPanel();
   // "&About" keeps doing nothing; its neighbour opens the window.
   Send(*p, MK_MSG(kC_COMMAND, kCM_MENU), PannelQuorvel::kIdMenuAbout);
   EXPECT_EQ(p->fAbout, nullptr);
   Send(*p, MK_MSG(kC_COMMAND, kCM_MENU), PannelQuorvel::kIdMenuAboutQuorvel);
   AboutBox *about = p->fAbout;
   ASSERT_NE(about, nullptr);
   // Taken from the same source as the version in the provenance records, so the test holds for
   // each checkout and the two cannot disagree unnoticed.
   const std::string version = quorvel::NewProvenanceRecord("extraction").quorvelVersion;
   EXPECT_NE(version, "unknown") << "the tests run in a git checkout";
   const std::vector<std::string> expected = {
      "Quorvel " + version,
      std::string("ROOT ") + gROOT->GetVersion(),
      "settings file: " + dir + "/quorvel.rc",
      "working directory (QUORVELPATH): " + dir,
      "current directory: " + work,
      "guide: " + quorvel_test::SourceDir() + "/docs/guide.md",
   };
   EXPECT_EQ(about->ShownLines(), expected);
   // On the screen: the window is up and every line is drawn.
   ProcessEvents(5);
   EXPECT_TRUE(about->IsMapped());
   // Each element of the list wraps one frame of the window. Frames that are not labels, such as a
   // button, are passed over, and the count must match the expected lines, so none is missing or
   // extra.
   TIter next(about->GetList());
   int labels = 0;
   while (auto *el = static_cast<TGFrameElement *>(next()))
      if (auto *label = dynamic_cast<TGLabel *>(el->fFrame)) {
         ++labels;
         EXPECT_GT(InkIn(label), 20) << label->GetText()->GetString();
      }
   EXPECT_EQ(labels, int(expected.size()));

   // Asked again, the same window comes up; OK closes it.
   Send(*p, MK_MSG(kC_COMMAND, kCM_MENU), PannelQuorvel::kIdMenuAboutQuorvel);
   EXPECT_EQ(p->fAbout, about);
   about->GetOkButton()->Clicked();
   // Waits for at most a second, in 40 steps of 25 ms, and stops as soon as the window has gone
   // and the panel's pointer is null again.
   for (int i = 0; i < 40 && p->fAbout; ++i) { // the window goes on a short timer
      gSystem->Sleep(25);
      ProcessEvents(2);
   }
   EXPECT_EQ(p->fAbout, nullptr);

   // A panel closed before its About window takes the window along, also
   // just after OK was pressed (the window then goes once, not twice).
   for (bool okFirst : {false, true}) {
      auto q = NewPanel();
      Send(*q, MK_MSG(kC_COMMAND, kCM_MENU), PannelQuorvel::kIdMenuAboutQuorvel);
      ASSERT_NE(q->fAbout, nullptr);
      // Noted down now, since after the reset there is no panel left to ask. The id is looked up
      // in the client, without touching the deleted window.
      const Window_t id = q->fAbout->GetId();
      if (okFirst)
         q->fAbout->GetOkButton()->Clicked();
      // In the second round the closing timer started by OK is still pending at this point, so the
      // panel and the timer both have a claim on the window.
      q.reset();
      for (int i = 0; i < 20 && gClient->GetWindowById(id); ++i) {
         gSystem->Sleep(25);
         ProcessEvents(2);
      }
      EXPECT_EQ(gClient->GetWindowById(id), nullptr) << okFirst;
   }

   // The tests share one process, so the directory and the settings are put back for those that
   // run after this one.
   setenv("QUORVELPATH", work.c_str(), 1);
   QuorvelSettings::Reload();
}
