// The channel browser window: menus from "channels.dat", drawing of a
// channel's four quantities, failed readings, time marks, cut handling and
// the buttons.
#include "QuorvelTest.h"
#include "test_channelplot_psscan.h"
#include "test_pdf_pages.h"

#include "ChannelPlot.h"
#include "InputBox.h"
#include "IntervalMarks.h"
#include "TimeGraph.h"

#include "TCanvas.h"
#include "TDirectory.h"
#include "TGButton.h"
#include "TGClient.h"
#include "TGMenu.h"
#include "TGTextEntry.h"
#include "TGraphErrors.h"
#include "TH2F.h"
#include "TFile.h"
#include "TImage.h"
#include "TLegend.h"
#include "THashList.h"
#include "TROOT.h"
#include "TRootEmbeddedCanvas.h"
#include "TSystem.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel_test;

namespace {

// One row of the alignment tree. It stays a plain aggregate because the tests write rows as brace
// lists in exactly this field order, so a new field has to go at the end or every list must
// change.
struct Reading {
   const char *name;
   int stime;
   double x, y, scale, rotZ;
   int anal_err, glob_err;
};

// An alignment tree in memory with the extraction's layout (the _err
// branches optional, or a chosen branch left out).
TTree *MakeTree(const std::vector<Reading> &rows, bool withErr = true, const char *leaveOut = nullptr)
{
   // The counter gives the trees distinct names (align1, align2, ...), as several are alive at
   // once in some tests.
   static int count = 0;
   auto *t = new TTree(("align" + std::to_string(++count)).c_str(), "alignment");
   // Detached from the current directory, the tree belongs to the caller, who must delete it;
   // otherwise the directory would delete it too.
   t->SetDirectory(nullptr);
   char name[50];
   Int_t stime, anal, glob;
   Double_t v[4], e[4];
   const char *q[4] = {"x", "y", "scale", "rotZ"};
   // Only "name", "stime" and the four quantities can be left out; the _err and flag branches do
   // not ask this test.
   auto want = [&](const char *b) { return !leaveOut || std::strcmp(leaveOut, b) != 0; };
   if (want("name"))
      t->Branch("name", name, "name/C");
   if (want("stime"))
      t->Branch("stime", &stime, "stime/I");
   for (int i = 0; i < 4; ++i)
      if (want(q[i]))
         t->Branch(q[i], &v[i], (std::string(q[i]) + "/D").c_str());
   if (withErr)
      for (int i = 0; i < 4; ++i)
         t->Branch((std::string(q[i]) + "_err").c_str(), &e[i], (std::string(q[i]) + "_err/D").c_str());
   t->Branch("anal_err", &anal, "anal_err/I");
   t->Branch("glob_err", &glob, "glob_err/I");
   for (const Reading &r : rows) {
      std::snprintf(name, sizeof name, "%s", r.name);
      stime = r.stime;
      v[0] = r.x;
      v[1] = r.y;
      v[2] = r.scale;
      v[3] = r.rotZ;
      // The errors are fixed by quantity, not by row: 0.01 for x, 0.02 for y, 0.03 for scale and
      // 0.04 for rotZ. The y range test counts on the 0.01 of x.
      for (int i = 0; i < 4; ++i)
         e[i] = 0.01 * (i + 1);
      anal = r.anal_err;
      glob = r.glob_err;
      t->Fill();
   }
   // The buffers above end with this function: later reads must not land there.
   t->ResetBranchAddresses();
   return t;
}

// Readings of channel inp1: three good ones and two failing the default cut
// (one by its analysis flag, one by its rotation), the failed ones earlier
// and later than all good ones; one reading of pra1.
std::vector<Reading> Standard()
{
   // The failed x values 9.0 and -5.0 lie far from the good ones (1.0 to 1.5), so a y range that
   // wrongly took them in would be plain to see. The pra1 row must not turn up in any count for
   // inp1.
   return {
      {"inp1", 1000, 1.0, 2.0, 1.00, 0.10, 0, 0},   {"inp1", 2000, 1.5, 2.5, 1.01, 0.20, 0, 0},
      {"inp1", 3000, 1.2, 2.2, 1.02, 0.30, 0, 0},   {"inp1", 500, 9.0, 9.0, 2.00, 0.10, 1, 0},
      {"inp1", 4000, -5.0, -5.0, 0.50, 0.90, 0, 0}, {"pra1", 1500, 7.0, 7.0, 7.00, 0.00, 0, 0},
   };
}

// Declared ahead because TearDown calls it, while its body needs helpers defined further down.
void Settle();

// Runs each test inside a temporary directory of its own, where channels.dat and intervals.txt are
// put for the browser to find. The fixture owns the trees and browsers through raw pointers, so a
// test that lets a browser go early must take it out of `plots` first.
class ChannelPlotTest : public ::testing::Test {
protected:
   std::unique_ptr<TempDir> dir;
   std::string oldCwd;
   std::vector<TTree *> trees;
   std::vector<ChannelPlot *> plots;

   void SetUp() override
   {
      // The zone is fixed before any time is formatted, so the dates and the "times in UTC"
      // heading do not depend on the machine; tzset makes the C library take up the new value.
      setenv("TZ", "UTC", 1);
      tzset();
      Display();
      dir.reset(new TempDir);
      char buf[4096];
      // If the old directory cannot be read, "." makes the chdir in TearDown a harmless stay in
      // place.
      oldCwd = getcwd(buf, sizeof buf) ? buf : ".";
      ASSERT_EQ(chdir(dir->Path().c_str()), 0);
   }
   void TearDown() override
   {
      // Browsers go before trees, so that each is destroyed while the tree it draws from still
      // exists.
      for (ChannelPlot *p : plots)
         delete p;
      for (TTree *t : trees)
         delete t;
      // Dialogs are deleted later, from the event loop. Waiting here keeps one test's dialogs out
      // of the next test's count.
      Settle();
      ProcessEvents();
      // Goes back while `dir` still exists: its destructor runs only with the fixture, after
      // TearDown.
      ASSERT_EQ(chdir(oldCwd.c_str()), 0);
   }
   TTree *Tree(const std::vector<Reading> &rows, bool withErr = true, const char *leaveOut = nullptr)
   {
      trees.push_back(MakeTree(rows, withErr, leaveOut));
      return trees.back();
   }
   // The channels file must be written before the constructor runs, since the menus are complete
   // once it returns. An empty string writes no file at all, which is how a missing channels.dat
   // is tested.
   ChannelPlot *Open(TTree *t, const std::string &channels = "inp1 pra1\n", UInt_t w = 200, UInt_t h = 200)
   {
      if (!channels.empty())
         EXPECT_TRUE(WriteFile(dir->Path() + "/channels.dat", channels));
      plots.push_back(new ChannelPlot(t, gClient->GetRoot(), w, h));
      ProcessEvents();
      return plots.back();
   }
};

TCanvas *CanvasOf(ChannelPlot *p)
{
   return p->GetEmbeddedCanvas()->GetCanvas();
}

// What one pad shows.
struct PadContent {
   TH2F *frame = nullptr;
   int frames = 0;
   TGraph *good = nullptr;
   // Any TimeGraph whose line colour is not 3 (green) lands here; the tests check the red
   // themselves.
   TimeGraph *bad = nullptr;   // red
   TimeGraph *marks = nullptr; // green
   // Stays true both for a pad without primitives and for a pad that does not exist.
   bool empty = true;
};

// Sorts the primitives of pad i, counted from 1, by class. TimeGraph is tried before TGraph so
// that failed readings and marks are not taken for the good ones. The pointers are borrowed from
// the pad, so call this again after a draw instead of keeping an old result.
PadContent Pad(ChannelPlot *p, int i)
{
   PadContent c;
   TVirtualPad *pad = CanvasOf(p)->GetPad(i);
   if (!pad)
      return c;
   TIter next(pad->GetListOfPrimitives());
   while (TObject *o = next()) {
      c.empty = false;
      // With several frames the last one is kept, but the counter shows that there were more.
      if (auto *h = dynamic_cast<TH2F *>(o)) {
         c.frame = h;
         ++c.frames;
      } else if (auto *tg = dynamic_cast<TimeGraph *>(o)) {
         (tg->GetLineColor() == 3 ? c.marks : c.bad) = tg;
      } else if (auto *g = dynamic_cast<TGraph *>(o)) {
         c.good = g;
      }
   }
   return c;
}

// Gives the entry ids in menu order. Labels are appended to the caller's vector, which is not
// cleared first.
std::vector<int> MenuIds(TGPopupMenu *m, std::vector<std::string> *labels = nullptr)
{
   std::vector<int> ids;
   TIter next(m->GetListOfEntries());
   while (auto *e = static_cast<TGMenuEntry *>(next())) {
      ids.push_back(e->GetEntryId());
      if (labels)
         labels->push_back(e->GetName());
   }
   return ids;
}

// Every InputBox currently open.
std::vector<InputBox *> OpenDialogs()
{
   std::vector<InputBox *> out;
   // A dialog that was closed stays in the client's list until its deferred deletion has been
   // handled, so it still counts here until then.
   TIter next(gClient->GetListOfWindows());
   while (TObject *o = next())
      if (auto *b = dynamic_cast<InputBox *>(o))
         out.push_back(b);
   return out;
}

// Handles events until `done` holds (deferred window deletion, for one),
// for at most five seconds.
template<class Done>
bool WaitUntil(Done done)
{
   // 500 rounds of 10 ms make the five seconds. The condition is asked once more after the loop,
   // so success in the last round still counts.
   for (int i = 0; i < 500 && !done(); ++i) {
      ProcessEvents(1);
      gSystem->Sleep(10);
   }
   return done();
}

// Lets the dialogs closed so far go.
void Settle()
{
   EXPECT_TRUE(WaitUntil([] { return OpenDialogs().empty(); }));
}

// A browser whose file dialog answers with a name of the test's.
class SavingPlot : public ChannelPlot {
public:
   using ChannelPlot::ChannelPlot;
   // Empty stands for a dialog the user cancelled.
   std::string answer;
   // Records the name offered on each call, cancelled ones included.
   std::vector<std::string> proposed;

protected:
   // `chosen` comes in holding the proposed name and goes out holding the answer; on a cancel it
   // is left as it came.
   Bool_t AskFileName(const char **, TString &chosen) override
   {
      proposed.push_back(chosen.Data());
      if (answer.empty())
         return kFALSE;
      chosen = answer.c_str();
      return kTRUE;
   }
};

// Pixels of a PNG file that are not white.
int InkedPixels(const std::string &png)
{
   // An image that cannot be opened gives -1, which fails a "more than N pixels" check instead of
   // passing for a blank picture.
   std::unique_ptr<TImage> img(TImage::Open(png.c_str()));
   if (!img || !img->IsValid())
      return -1;
   // The array belongs to the image, so it is read while `img` lives and is not freed here. The
   // mask below drops the alpha byte and compares the colour alone.
   UInt_t *argb = img->GetArgbArray();
   const UInt_t n = img->GetWidth() * img->GetHeight();
   int inked = 0;
   for (UInt_t i = 0; i < n; ++i)
      inked += (argb[i] & 0xffffff) != 0xffffff;
   return inked;
}

// The text of a PDF file, as ghostscript extracts it.
std::string PdfText(const std::string &pdf)
{
   std::string out;
   // The exit status is not looked at: a failed extraction shows up as missing words in the tests
   // that search the text.
   Shell("gs -q -dNOPAUSE -dBATCH -sDEVICE=txtwrite -o - '" + pdf + "' 2>/dev/null", &out);
   return out;
}

} // namespace

TEST_F(ChannelPlotTest, MenusFollowTheChannelsFileAndUnknownNamesAreSkippedWithAMessage)
{
   TTree *t = Tree(Standard());
   Capture err(2);
   ChannelPlot *p = Open(t, "inp1 pra1\nccc3\tinp2\n  Inp1 bogus inp1\n");
   const std::string text = err.Stop();

   // Seven names are read and five kept. Ids are positions in the kept list, so Inp1 (the match is
   // case sensitive) and bogus use up none, and the second inp1 becomes 4, not 6.
   ASSERT_EQ(p->GetNChannel(), 5);
   const std::pair<const char *, const char *> expect[] = {
      {"inp1", "tolven"}, {"pra1", "tolven"}, {"ccc3", "vastel"}, {"inp2", "tolven"}, {"inp1", "tolven"}};
   for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(p->GetChannels()[k].first, expect[k].first) << k;
      EXPECT_EQ(p->GetChannels()[k].second, expect[k].second) << k;
   }
   std::vector<std::string> labels;
   // A menu entry's id is the channel's position, not its place in the menu; hence 0, 3, 4 here,
   // with pra1 and ccc3 holding 1 and 2 elsewhere.
   EXPECT_EQ(MenuIds(p->GetChannelMenu("Inplane"), &labels), (std::vector<int>{0, 3, 4}));
   EXPECT_EQ(labels, (std::vector<std::string>{"inp1", "inp2", "inp1"}));
   EXPECT_EQ(MenuIds(p->GetChannelMenu("Praxial")), (std::vector<int>{1}));
   EXPECT_EQ(MenuIds(p->GetChannelMenu("CCC")), (std::vector<int>{2}));
   for (const char *title : {"Axial", "Projective", "Reference"})
      EXPECT_TRUE(MenuIds(p->GetChannelMenu(title)).empty()) << title;

   // One message for each skipped name, naming it.
   for (const char *bad : {"\"Inp1\"", "\"bogus\""}) {
      // The second search starts one past the first hit. Had the first failed, npos + 1 would wrap
      // to 0 and simply search the whole text again.
      const size_t at = text.find(bad);
      EXPECT_NE(at, std::string::npos) << text;
      EXPECT_EQ(text.find(bad, at + 1), std::string::npos) << text;
   }

   // Choosing from a menu draws that channel; the duplicate draws the same
   // readings as the first inp1.
   p->GetChannelMenu("Inplane")->Activated(4);
   // Activated() emits the menu's signal just as a user's choice does, so the connection to the
   // drawing slot is tested as well.
   EXPECT_EQ(p->GetLastDrawId(), 4);
   PadContent c = Pad(p, 1);
   ASSERT_NE(c.good, nullptr);
   EXPECT_EQ(c.good->GetN(), 3);
   EXPECT_STREQ(c.frame->GetTitle(), "inp1");
   p->GetChannelMenu("Inplane")->Activated(3); // inp2: no readings at all
   // The current channel moves on even when there is nothing to draw, and the pads are cleared of
   // the previous channel.
   EXPECT_EQ(p->GetLastDrawId(), 3);
   for (int i = 1; i <= 4; ++i)
      EXPECT_TRUE(Pad(p, i).empty) << i;
}

TEST_F(ChannelPlotTest, WithoutChannelsTheDrawingSlotsSaySoOnce)
{
   TTree *t = Tree(Standard());
   // The capture starts before the browser is built, so a message from the constructor would be
   // caught as well.
   Capture out(1);
   ChannelPlot *p = Open(t, ""); // no channels.dat at all: no message
   EXPECT_EQ(p->GetNChannel(), 0);
   p->ReDraw();
   p->NextDraw();
   p->PreviousDraw();
   p->ToggleBad();
   const std::string text = out.Stop();
   // Four slots ask for a draw, but the message may appear only once.
   EXPECT_EQ(Lines(text), (std::vector<std::string>{"\"channels.dat\" gave no channels: nothing to draw"}));
   EXPECT_EQ(p->GetLastDrawId(), 0);
}

TEST_F(ChannelPlotTest, NextAndPreviousWrapAround)
{
   ChannelPlot *p = Open(Tree(Standard()), "inp1 pra1 ccc3\n");
   // Starting from channel 0 of three, Previous wraps to 2, Next wraps back to 0, and another Next
   // gives 1. ccc3 has no readings but still takes its turn.
   p->GetButton("Previous Channel")->Clicked();
   EXPECT_EQ(p->GetLastDrawId(), 2);
   p->GetButton("Next Channel")->Clicked();
   EXPECT_EQ(p->GetLastDrawId(), 0);
   p->GetButton("Next Channel")->Clicked();
   EXPECT_EQ(p->GetLastDrawId(), 1);
   p->GetButton("Redraw Current Channel")->Clicked();
   EXPECT_EQ(p->GetLastDrawId(), 1);
   EXPECT_STREQ(Pad(p, 1).frame->GetTitle(), "pra1");
}

TEST_F(ChannelPlotTest, OneReadingWithoutErrorBranchFramesTenSecondsAndATenthAroundIt)
{
   ChannelPlot *p = Open(Tree({{"inp1", 5000, 1.5, 2.0, 1.0, 0.25, 0, 0}}, false), "inp1\n");
   p->ReDraw();
   const double q[4] = {1.5, 2.0, 1.0, 0.25};
   const char *names[4] = {"x", "y", "scale", "rotZ"};
   const char *titles[4] = {"x [mm]", "y [mm]", "scale", "rotZ [#murad]"};
   for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(names[i]);
      PadContent c = Pad(p, i + 1);
      ASSERT_NE(c.frame, nullptr);
      ASSERT_NE(c.good, nullptr);
      // The exact class is compared because TGraphErrors derives from TGraph and would pass a
      // dynamic_cast.
      EXPECT_EQ(c.good->IsA(), TGraph::Class()); // no error bars
      // A range of no width is first widened by 10 s each way, to 4990..5010. The lower end then
      // moves by 5% of 20, giving 4989, and the upper by 5% of the already widened 21, giving
      // 5011.05.
      EXPECT_NEAR(c.frame->GetXaxis()->GetXmin(), 5000 - 11, 1e-9);
      EXPECT_NEAR(c.frame->GetXaxis()->GetXmax(), 5000 + 11.05, 1e-9);
      // The same steps with 0.1 instead of 10: for x, 1.4..1.6 becomes 1.39 below (5% of 0.2) and
      // 1.6105 above (5% of 0.21).
      EXPECT_NEAR(c.frame->GetYaxis()->GetXmin(), q[i] - 0.11, 1e-9);
      EXPECT_NEAR(c.frame->GetYaxis()->GetXmax(), q[i] + 0.1105, 1e-9);
      EXPECT_TRUE(c.frame->GetXaxis()->GetTimeDisplay());
      EXPECT_STREQ(c.frame->GetYaxis()->GetTitle(), titles[i]);
      EXPECT_STREQ(c.frame->GetXaxis()->GetTitle(), "stime");
      EXPECT_EQ(c.frame->GetNbinsX(), 100);
      EXPECT_EQ(c.frame->GetNbinsY(), 10000);
   }
}

TEST_F(ChannelPlotTest, FailedReadingsAreRedAndTheToggleHidesThemButNotFromTheFrame)
{
   ChannelPlot *p = Open(Tree(Standard()));
   p->ReDraw();
   PadContent c = Pad(p, 1);
   ASSERT_NE(c.good, nullptr);
   ASSERT_NE(c.bad, nullptr);
   EXPECT_NE(dynamic_cast<TGraphErrors *>(c.good), nullptr);
   EXPECT_EQ(c.good->GetN(), 3);
   EXPECT_EQ(c.good->GetMarkerColor(), 4);
   EXPECT_EQ(c.bad->GetN(), 2);
   EXPECT_EQ(c.bad->GetMarkerColor(), 2);
   EXPECT_EQ(c.bad->GetLineColor(), 2);
   // The y range comes from the good readings with their errors only.
   const double ylo = 1.0 - 0.01, yhi = 1.5 + 0.01;
   // The margins are taken one after the other, so they differ. From 0.99..1.51 the lower end
   // becomes 0.99 - 0.026 = 0.964, and the upper 1.51 + 0.05 * 0.546 = 1.5373.
   const double ylo1 = ylo - 0.05 * (yhi - ylo);
   EXPECT_NEAR(c.frame->GetYaxis()->GetXmin(), ylo1, 1e-9);
   EXPECT_NEAR(c.frame->GetYaxis()->GetXmax(), yhi + 0.05 * (yhi - ylo1), 1e-9);
   // The time range does take in the failed readings at 500 and 4000. It is kept here to show
   // below that hiding them does not move the frame.
   const double xlo = c.frame->GetXaxis()->GetXmin(), xhi = c.frame->GetXaxis()->GetXmax();
   EXPECT_LT(xlo, 500);
   EXPECT_GT(xhi, 4000);

   p->GetButton("Toggle Display of Failed")->Clicked();
   EXPECT_FALSE(p->GetDisplayBad());
   // The toggle has redrawn the pads, so the content is collected afresh; the old pointers belong
   // to the earlier draw.
   c = Pad(p, 1);
   EXPECT_EQ(c.bad, nullptr);
   ASSERT_NE(c.frame, nullptr);
   EXPECT_DOUBLE_EQ(c.frame->GetXaxis()->GetXmin(), xlo);
   EXPECT_DOUBLE_EQ(c.frame->GetXaxis()->GetXmax(), xhi);

   p->GetButton("Toggle Display of Failed")->Clicked();
   EXPECT_TRUE(p->GetDisplayBad());
   EXPECT_NE(Pad(p, 1).bad, nullptr);
}

TEST_F(ChannelPlotTest, WhenNothingPassesTheFailedReadingsSetTheYRangeEvenHidden)
{
   ChannelPlot *p = Open(Tree({{"inp1", 100, 3.0, 0, 0, 0, 1, 0}, {"inp1", 200, 5.0, 0, 0, 0, 0, 2}}), "inp1\n");
   // One row fails by anal_err and the other by glob_err, so no good reading is left to set a
   // range. Display of failed readings starts switched on, so a single toggle hides them.
   p->ToggleBad(); // hidden, and drawn
   PadContent c = Pad(p, 1);
   ASSERT_NE(c.frame, nullptr);
   EXPECT_EQ(c.good, nullptr);
   EXPECT_EQ(c.bad, nullptr);
   EXPECT_LT(c.frame->GetYaxis()->GetXmin(), 3.0);
   EXPECT_GT(c.frame->GetYaxis()->GetXmax(), 5.0);
   EXPECT_LT(c.frame->GetXaxis()->GetXmin(), 100);
   EXPECT_GT(c.frame->GetXaxis()->GetXmax(), 200);
}

TEST_F(ChannelPlotTest, MainMenuCutEntriesChangeTheCutButDrawNothingUntilTheNextDraw)
{
   ChannelPlot *p = Open(Tree(Standard()));
   p->ReDraw();
   // Kept only to compare addresses: the same object in the pad after the menu choice means that
   // nothing was drawn in between.
   TObject *before = Pad(p, 1).good;

   p->GetWindowMenu()->Activated(ChannelPlot::M_BAD_ENTRIES);
   EXPECT_EQ(p->GetCut(), "1");
   EXPECT_EQ(Pad(p, 1).good, before); // not redrawn
   p->GetButton("Redraw Current Channel")->Clicked();
   PadContent c = Pad(p, 1);
   ASSERT_NE(c.good, nullptr);
   // The cut "1" passes everything, yet the count is 5 and not 6: the choice of channel is
   // separate from the cut and still keeps pra1 out.
   EXPECT_EQ(c.good->GetN(), 5);
   EXPECT_EQ(c.bad, nullptr);

   p->GetWindowMenu()->Activated(ChannelPlot::M_RESET_CUT);
   EXPECT_EQ(p->GetCut(), ChannelPlot::DefaultCut());
   EXPECT_EQ(p->GetCut(), "anal_err==0 && glob_err==0 && rotZ<0.707 && rotZ>-0.707");
   // Still the five points of the last draw; the reset cut would leave three.
   EXPECT_EQ(Pad(p, 1).good->GetN(), 5);

   p->GetWindowMenu()->Activated(99); // ignored
   EXPECT_EQ(p->GetCut(), ChannelPlot::DefaultCut());
}

TEST_F(ChannelPlotTest, EditCutDialogOkStoresTheTextAndCancelLeavesIt)
{
   ChannelPlot *p = Open(Tree(Standard()));
   // With no dialog open at the start, d[0] below can only be the one this test opens.
   ASSERT_TRUE(OpenDialogs().empty());

   p->HandleWindowMenu(ChannelPlot::M_EDIT_CUT);
   ProcessEvents();
   std::vector<InputBox *> d = OpenDialogs();
   ASSERT_EQ(d.size(), 1u);
   EXPECT_EQ(std::string(d[0]->GetTextEntry()->GetText()), ChannelPlot::DefaultCut());
   d[0]->GetTextEntry()->SetText("anal_err==0");
   Capture out(1);
   d[0]->GetOkButton()->Clicked();
   // OK echoes the stored text on standard output, which is why the output is captured around the
   // click.
   EXPECT_EQ(out.Stop(), "anal_err==0\n");
   EXPECT_EQ(p->GetCut(), "anal_err==0");
   // The closed dialog has to be gone before the next one opens, or the later count of exactly one
   // would fail.
   Settle();
   EXPECT_TRUE(OpenDialogs().empty());

   // The new cut applies from the next draw: the rotation failure passes.
   p->ReDraw();
   // Without the rotation condition the reading at 4000 (rotZ 0.90) joins the three good ones,
   // leaving only the one at 500 with its analysis flag as failed.
   EXPECT_EQ(Pad(p, 1).good->GetN(), 4);
   EXPECT_EQ(Pad(p, 1).bad->GetN(), 1);

   p->HandleWindowMenu(ChannelPlot::M_EDIT_CUT);
   ProcessEvents();
   d = OpenDialogs();
   ASSERT_EQ(d.size(), 1u);
   d[0]->GetTextEntry()->SetText("glob_err==7");
   Capture out2(1);
   d[0]->GetCancelButton()->Clicked();
   // A cancel prints nothing, so an empty capture shows that the OK path was not taken.
   EXPECT_EQ(out2.Stop(), "");
   EXPECT_EQ(p->GetCut(), "anal_err==0");
   Settle();
   EXPECT_TRUE(OpenDialogs().empty());
}

TEST_F(ChannelPlotTest, TimeMarksAreGreenLinesInsideTheFrame)
{
   // Marks at 1500 and 2500 lie inside the frame (500..4000 plus margins),
   // 99999 outside; the record cut short at the end is not read.
   ASSERT_TRUE(
      WriteFile(dir->Path() + "/intervals.txt", "1 2 3 4 1500\n5 6 70000000000 8 2500\n9 10 11 12 99999\n13 14 15"));
   ChannelPlot *p = Open(Tree(Standard()));
   p->ReDraw();
   for (int i = 1; i <= 4; ++i) {
      PadContent c = Pad(p, i);
      ASSERT_NE(c.marks, nullptr) << i;
      // The graph holds all three marks, 99999 included; being outside the frame only keeps that
      // one from being painted. The third field 70000000000 does not spoil its record, although it
      // needs more than 32 bits.
      EXPECT_EQ(c.marks->GetN(), 3);
      EXPECT_EQ(c.marks->GetY()[0], -1000);
   }
   const std::string ps = dir->Path() + "/marks.ps";
   CanvasOf(p)->Print(ps.c_str());
   // The printed PostScript is read back because the graph's points alone do not tell which lines
   // were really painted.
   psscan::Page page = psscan::Scan(ps);
   const char *green = "0 1 0";
   EXPECT_EQ(page.Lines(green), 2u * 4);
   EXPECT_EQ(page.Lines("1 0 0"), 2u * 4); // the two failed readings, each pad
   EXPECT_EQ(page.Markers(green), 0u);     // -1000 is outside every frame
}

TEST_F(ChannelPlotTest, UnusableIntervalsFileGivesNoMarks)
{
   // In turn: an empty file, a first record that is not numeric, a fifth field beyond 32 bits, and
   // binary bytes. The good record after "garbage" is not reached either, since reading ends at
   // the first bad one.
   for (const char *text : {"", "garbage\n1 2 3 4 5\n", "1 2 3 4 99999999999\n", "\x01\x02\xff\xfe"}) {
      SCOPED_TRACE(text);
      ASSERT_TRUE(WriteFile(dir->Path() + "/intervals.txt", text));
      ChannelPlot *p = Open(Tree(Standard()));
      p->ReDraw();
      EXPECT_EQ(Pad(p, 1).marks, nullptr);
      EXPECT_NE(Pad(p, 1).good, nullptr);
   }
}

TEST(IntervalMarks, RecordsUntilTheFirstIncompleteOne)
{
   // The mark is the fifth field of each record. Fields are separated by any white space, so line
   // breaks carry no meaning. A record that cannot be read ends the reading but keeps the marks
   // before it: with "x" as a third field the result is {10}, and the later 30 is not reached. The
   // third and fourth fields may use 64 bits.
   struct Case {
      const char *text;
      std::vector<double> marks;
   } cases[] = {
      {"1 2 3 4 10\n5 6 7 8 20", {10, 20}},
      {"1\n2\n3\n4\n10 5 6 7 8 -20\n", {10, -20}},
      {"1 2 9223372036854775807 -9223372036854775807 2147483647", {2147483647}},
      {"1 2 3 4 10 1 2 3 4 2147483648", {10}}, // fifth field beyond 32 bits
      {"2147483648 2 3 4 10", {}},             // first field beyond 32 bits
      {"1 2 3 4 10 1 2 x 4 20 1 2 3 4 30", {10}},
      {"1 2 3 4", {}},
   };
   for (const Case &k : cases) {
      std::istringstream in(k.text);
      EXPECT_EQ(quorvel::ReadIntervalMarks(in), k.marks) << k.text;
   }
   // The overload taking a path treats a missing file as one without marks.
   EXPECT_TRUE(quorvel::ReadIntervalMarks("/nonexistent/intervals.txt").empty());
}

TEST_F(ChannelPlotTest, TwoDrawsLeaveOneFrameHistogramPerPad)
{
   ChannelPlot *p = Open(Tree(Standard()));
   p->ReDraw();
   p->ReDraw();
   p->NextDraw();
   std::set<std::string> names;
   int frames = 0;
   // Histograms register in the current directory, so a frame left over from an earlier draw would
   // still be listed here.
   TIter next(gDirectory->GetList());
   while (TObject *o = next())
      // (plain "htemp" is the tree draw's own histogram)
      if (TString(o->GetName()).BeginsWith("htemp") && TString(o->GetName()) != "htemp") {
         ++frames;
         names.insert(o->GetName());
      }
   // Three draws of four pads make twelve frames in all; four left means that each draw removed
   // those before it.
   EXPECT_EQ(frames, 4);
   EXPECT_EQ(names.size(), 4u);
   for (int i = 1; i <= 4; ++i) {
      PadContent c = Pad(p, i);
      EXPECT_EQ(c.frames, 1) << i;
      EXPECT_EQ(std::string(c.frame->GetName()), std::string("htemp") + CanvasOf(p)->GetPad(i)->GetName());
   }
}

TEST_F(ChannelPlotTest, TreesWithoutTheExpectedBranchesGiveMessagesNotCrashes)
{
   {
      Capture err(2);
      ChannelPlot *p = Open(Tree(Standard(), true, "name"));
      p->ReDraw();
      const std::string text = err.Stop();
      EXPECT_NE(text.find("no branch \"name\""), std::string::npos) << text;
      EXPECT_TRUE(Pad(p, 1).empty);
   }
   {
      Capture err(2);
      ChannelPlot *p = Open(Tree(Standard(), true, "x"));
      p->ReDraw();
      const std::string text = err.Stop();
      EXPECT_NE(text.find("no branch \"x\""), std::string::npos) << text;
      // Only the pad of the missing quantity stays empty, whereas a missing "name" leaves nothing
      // to select the channel by.
      EXPECT_TRUE(Pad(p, 1).empty);
      EXPECT_NE(Pad(p, 2).good, nullptr); // y is there
   }
   {
      // A cut naming a branch the tree lacks: the tree draw reports it.
      ChannelPlot *p = Open(Tree(Standard()));
      p->GetWindowMenu()->Activated(ChannelPlot::M_EDIT_CUT);
      ProcessEvents();
      std::vector<InputBox *> d = OpenDialogs();
      ASSERT_EQ(d.size(), 1u);
      d[0]->GetTextEntry()->SetText("nosuchbranch>0");
      Capture out(1);
      d[0]->GetOkButton()->Clicked();
      // Takes away the echo of the new cut, which is not what this block checks.
      out.Stop();
      Settle();
      Capture err(2);
      p->ReDraw();
      EXPECT_NE(err.Stop(), "");
      EXPECT_TRUE(Pad(p, 1).empty);
   }
}

TEST_F(ChannelPlotTest, WindowLayoutDoesNotDependOnTheRequestedSize)
{
   ChannelPlot *a = Open(Tree(Standard()), "inp1\n", 200, 200);
   ChannelPlot *b = Open(Tree(Standard()), "inp1\n", 1000, 50);
   EXPECT_EQ(a->GetWidth(), b->GetWidth());
   EXPECT_EQ(a->GetHeight(), b->GetHeight());
   EXPECT_TRUE(a->IsMapped());
   EXPECT_STREQ(a->GetWindowName(), "Barrel Alignment Sensors");
   for (const char *label : {"Quit Quorvel", "Close Window", "Redraw Current Channel", "Next Channel",
                             "Previous Channel", "Toggle Display of Failed"})
      EXPECT_NE(a->GetButton(label), nullptr) << label;
}

TEST_F(ChannelPlotTest, CloseWindowDeletesTheWindowAndLeavesTheTree)
{
   TTree *t = Tree(Standard());
   WriteFile(dir->Path() + "/channels.dat", "inp1\n");
   // Not added to `plots`, because the window deletes itself once closed and TearDown would delete
   // it a second time.
   auto *p = new ChannelPlot(t, gClient->GetRoot(), 200, 200);
   p->ReDraw();
   // The id is copied now because `p` may not be used once the window has gone.
   const Window_t id = p->GetId();
   // Makes sure that the frame was there before, or finding none after the close would prove
   // nothing.
   ASSERT_NE(gDirectory->GetList()->FindObject("htempEcanvas_1"), nullptr);
   p->GetButton("Close Window")->Clicked();
   EXPECT_TRUE(WaitUntil([id] { return gClient->GetWindowById(id) == nullptr; }));
   // Its frames go with it.
   EXPECT_EQ(gDirectory->GetList()->FindObject("htempEcanvas_1"), nullptr);
   EXPECT_EQ(t->GetEntries(), 6);
}

// The quit button ends the application: run in a child process.
TEST(ChannelPlotQuit, ChildClicksQuit)
{
   // In an ordinary run a working quit button would end the whole test program, so this body needs
   // the variable that the parent test sets.
   if (!std::getenv("QUORVEL_CHANNELPLOT_QUIT_CHILD"))
      GTEST_SKIP() << "runs only as the child of QuitButtonEndsTheApplication";
   Display();
   TempDir dir;
   ASSERT_EQ(chdir(dir.Path().c_str()), 0);
   WriteFile(dir / "channels.dat", "inp1\n");
   auto *p = new ChannelPlot(MakeTree(Standard()), gClient->GetRoot(), 200, 200);
   ProcessEvents();
   TGTextButton *quit = p->GetButton("Quit Quorvel");
   ASSERT_NE(quit, nullptr);
   // A press and a release of the first mouse button, two pixels inside the button's own window,
   // go through the real event handler rather than calling Clicked(). The braces zero the fields
   // not set here.
   Event_t ev{};
   ev.fWindow = quit->GetId();
   ev.fCode = kButton1;
   ev.fX = ev.fY = 2;
   ev.fType = kButtonPress;
   quit->HandleButton(&ev);
   ev.fType = kButtonRelease;
   quit->HandleButton(&ev);
   ProcessEvents();
   // Reached only if the application is still alive; the parent looks for these words.
   printf("still running\n");
   ADD_FAILURE() << "the quit button did not end the application";
}

TEST(ChannelPlotQuit, QuitButtonEndsTheApplication)
{
   char exe[4096];
   // readlink writes no terminating zero, so one byte is kept free for the zero added below.
   const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
   ASSERT_GT(len, 0);
   exe[len] = 0;
   std::string out;
   const int rc = Shell(std::string("QUORVEL_CHANNELPLOT_QUIT_CHILD=1 '") + exe +
                           "' --gtest_filter=ChannelPlotQuit.ChildClicksQuit 2>&1",
                        &out);
   EXPECT_EQ(rc, 0) << out;
   // A filter that matches no test also exits with 0, so the child's start line is needed to show
   // that it really ran.
   EXPECT_NE(out.find("[ RUN      ] ChannelPlotQuit.ChildClicksQuit"), std::string::npos) << out;
   EXPECT_EQ(out.find("still running"), std::string::npos) << out;
}

TEST_F(ChannelPlotTest, ATreeThatGoesAwayIsForgottenAndTheDrawSaysSo)
{
   for (const bool closeFile : {false, true}) {
      SCOPED_TRACE(closeFile ? "file closed" : "tree deleted");
      // Not handed to the fixture: the tree goes away within this loop, and TearDown would delete
      // it again.
      TTree *t = MakeTree(Standard());
      std::unique_ptr<TFile> file;
      if (closeFile) {
         // Opening the file makes it the current directory, so the clone made next belongs to it.
         file.reset(TFile::Open((dir->Path() + "/align.root").c_str(), "RECREATE"));
         TTree *copy = t->CloneTree();
         copy->Write();
         delete t;
         t = copy;
      }
      ChannelPlot *p = Open(t);
      p->ReDraw();
      ASSERT_NE(Pad(p, 1).good, nullptr);
      // Closing the file deletes the tree it owns, so both branches end with the tree gone while
      // the browser is still open.
      if (closeFile)
         file->Close();
      else
         delete t;
      EXPECT_EQ(p->GetTree(), nullptr);
      Capture err(2);
      p->NextDraw();
      p->ReDraw();
      const std::string text = err.Stop();
      EXPECT_NE(text.find("no tree to draw from"), std::string::npos) << text;
      // NextDraw moved on from 0 to 1 although there was no tree to draw from.
      EXPECT_EQ(p->GetLastDrawId(), 1);
   }
}

TEST_F(ChannelPlotTest, TheCutDialogClosesWithItsBrowserAndItsOkThenDoesNothing)
{
   ChannelPlot *p = Open(Tree(Standard()));
   p->HandleWindowMenu(ChannelPlot::M_EDIT_CUT);
   ProcessEvents();
   std::vector<InputBox *> d = OpenDialogs();
   ASSERT_EQ(d.size(), 1u);
   d[0]->GetTextEntry()->SetText("anal_err==0");
   // Cleared first because the test deletes the browser itself.
   plots.clear();
   delete p; // as the framework does once the window is closed
   Capture out(1);
   // No events are handled between the delete and this click, so the dialog object still exists
   // although its browser does not. Its OK must then store and echo nothing.
   d[0]->GetOkButton()->Clicked();
   EXPECT_EQ(out.Stop(), "");
   EXPECT_TRUE(WaitUntil([] { return OpenDialogs().empty(); }));

   // Closed through its button, with the dialog left alone.
   p = Open(Tree(Standard()));
   p->HandleWindowMenu(ChannelPlot::M_EDIT_CUT);
   ProcessEvents();
   ASSERT_EQ(OpenDialogs().size(), 1u);
   plots.clear();
   const Window_t id = p->GetId();
   p->GetButton("Close Window")->Clicked();
   EXPECT_TRUE(WaitUntil([id] { return gClient->GetWindowById(id) == nullptr; }));
   EXPECT_TRUE(WaitUntil([] { return OpenDialogs().empty(); }));
}

TEST_F(ChannelPlotTest, ChannelNamesThatWouldLeaveTheirQuotesAreRefused)
{
   Capture err(2);
   // The refused names all begin with a valid "inp", so it is their characters that rule them out.
   // The last name shows what is allowed besides letters and digits: underscore, dot, minus, plus,
   // colon and slash.
   ChannelPlot *p = Open(Tree(Standard()), "inp1 inp\"||kill(getpid(),9)||\" inp\\x inp;y inp$z\n"
                                           "inp)w inp\x01v pra1 inp_BML1A05_1.a-b+c:d/e\n");
   const std::string text = err.Stop();
   std::vector<std::string> names;
   for (const auto &c : p->GetChannels())
      names.push_back(c.first.Data());
   EXPECT_EQ(names, (std::vector<std::string>{"inp1", "pra1", "inp_BML1A05_1.a-b+c:d/e"}));
   for (const char *bad :
        {"\"inp\"||kill(getpid(),9)||\"\"", "\"inp\\x\"", "\"inp;y\"", "\"inp$z\"", "\"inp)w\"", "\"inp\\x01v\""})
      EXPECT_NE(text.find(std::string("channel ") + bad + " in \"channels.dat\""), std::string::npos) << bad << text;
   // The control byte is reported as the four characters \x01 and must not reach the terminal raw.
   EXPECT_EQ(text.find('\x01'), std::string::npos);
}

TEST_F(ChannelPlotTest, TheWindowDeletesEveryWindowItMade)
{
   const int before = gClient->GetListOfWindows()->GetSize();
   // One channel for each of the six menus, so that none of them is empty when the windows are
   // counted.
   ChannelPlot *p = Open(Tree(Standard()), "inp1 pra1 axi1 pro1 ccc1 ref1\n");
   p->ReDraw();
   EXPECT_GT(gClient->GetListOfWindows()->GetSize(), before);
   plots.clear();
   delete p;
   // Lets deferred deletions happen before the second count.
   ProcessEvents();
   EXPECT_EQ(gClient->GetListOfWindows()->GetSize(), before);
}

TEST_F(ChannelPlotTest, DrawingShowsALegendDatesUnitsAndMarkersSizedForTheirNumber)
{
   ASSERT_TRUE(WriteFile(dir->Path() + "/intervals.txt", "1 2 3 4 1500\n"));
   // 2004-07-01 00:00 UTC onwards.
   std::vector<Reading> rows = Standard();
   // 1088640000 is 12600 days of 86400 s, so the earliest reading falls at 00:08:20 on the first
   // day.
   for (Reading &r : rows)
      r.stime += 1088640000;
   ChannelPlot *p = Open(Tree(rows));
   p->ReDraw();
   int legends = 0;
   for (int i = 1; i <= 4; ++i) {
      TIter next(CanvasOf(p)->GetPad(i)->GetListOfPrimitives());
      while (TObject *o = next())
         if (auto *l = dynamic_cast<TLegend *>(o)) {
            ++legends;
            // The heading counts as a row, beside the good readings, the failed ones and the
            // marks. The mark at 1500 now lies far left of the shifted frame but still has its
            // entry.
            EXPECT_EQ(l->GetNRows(), 4); // headed by the zone of the times
            EXPECT_STREQ(l->GetHeader(), "times in UTC");
         }
   }
   EXPECT_EQ(legends, 1);
   EXPECT_DOUBLE_EQ(Pad(p, 1).good->GetMarkerSize(), 1.);

   const std::string pdf = dir->Path() + "/inp1.pdf";
   EXPECT_TRUE(p->SaveCanvas(pdf.c_str(), "pdf"));
   const std::string text = PdfText(pdf);
   for (const char *want : {"good readings", "failed readings", "interval marks", "x [mm]", "inp1", "01 Jul 2004", "times in UTC"})
      EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

   // A month of readings every minute gets small markers.
   std::vector<Reading> many;
   // 30 * 24 * 60 gives 43200 readings, with x varying between 1.0 and 1.0096 so that the points
   // do not all fall on one line.
   for (int k = 0; k < 30 * 24 * 60; ++k)
      many.push_back({"inp1", 1088640000 + 60 * k, 1.0 + 1e-4 * (k % 97), 2.0, 1.0, 0.1, 0, 0});
   p = Open(Tree(many), "inp1\n");
   p->ReDraw();
   EXPECT_LT(Pad(p, 1).good->GetMarkerSize(), 0.5);
   EXPECT_GT(Pad(p, 1).good->GetMarkerSize(), 0.);
}

TEST_F(ChannelPlotTest, SaveAsPngAndPdfFromTheMainMenuWriteTheCanvas)
{
   ASSERT_TRUE(WriteFile(dir->Path() + "/channels.dat", "inp1 pra1\n"));
   // Built by hand because Open makes a plain ChannelPlot, whose file dialog the test could not
   // answer. It is still handed to `plots` for TearDown to delete.
   auto *p = new SavingPlot(Tree(Standard()), gClient->GetRoot(), 200, 200);
   plots.push_back(p);
   ProcessEvents();
   std::vector<std::string> labels;
   MenuIds(p->GetWindowMenu(), &labels);
   EXPECT_EQ(labels, (std::vector<std::string>{"Close Window", "Edit Cut", "Reset Cut", "Set Cut to Bad Entries",
                                               "Save as PNG", "Save as PDF", "Channel statistics"}));
   p->ReDraw();

   const std::string png = dir->Path() + "/shot.png", pdf = dir->Path() + "/shot.pdf";
   p->answer = png;
   Capture out(1);
   p->GetWindowMenu()->Activated(ChannelPlot::M_SAVE_PNG);
   p->answer = pdf;
   p->GetWindowMenu()->Activated(ChannelPlot::M_SAVE_PDF);
   p->answer = "";
   p->GetWindowMenu()->Activated(ChannelPlot::M_SAVE_PDF); // cancelled
   // Two lines for three choices: the cancelled one reports nothing.
   EXPECT_EQ(out.Stop(), "Channel browser saved into " + png + "\nChannel browser saved into " + pdf + "\n");
   // The proposal is the current channel's name with the format's ending, and it is made before
   // the user can cancel, hence the third entry.
   EXPECT_EQ(p->proposed, (std::vector<std::string>{"inp1.png", "inp1.pdf", "inp1.pdf"}));
   EXPECT_GT(InkedPixels(png), 2000);
   EXPECT_EQ(ReadFile(pdf).compare(0, 5, "%PDF-"), 0);
   EXPECT_NE(PdfText(pdf).find("good readings"), std::string::npos);
   // The PDF is a landscape A4 sheet filled with the four pads, whatever
   // the window's size; no word printed over another.
   EXPECT_EQ(pdf_pages::SheetFaults(pdf, dir->Path() + "/sheet"), std::vector<std::string>{});

   // An empty canvas still saves; a directory in the way is refused and
   // left alone.
   ASSERT_EQ(mkdir((dir->Path() + "/taken.png").c_str(), 0755), 0);
   Capture err(2);
   // The canvas still shows inp1 here; the refusal comes from the directory that already bears the
   // file's name.
   EXPECT_FALSE(p->SaveCanvas((dir->Path() + "/taken.png").c_str(), "png"));
   EXPECT_NE(err.Stop(), "");
   EXPECT_TRUE(FileExists(dir->Path() + "/taken.png"));
}
