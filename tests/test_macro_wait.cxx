// A paging macro's wait on the panel, as a user meets it: the session goes
// on while the run waits (timers fire, buttons and other windows work), the
// bar beside the canvas turns or stops the pages, and nothing done in the
// meantime reaches the run's file.
#include "MacroWait.h"
#include "MacroWaitBar.h"
#include "PanelTestSupport.h"
#include "test_macro_fixtures.h"
#include "test_macro_screen.h"

#include "TCanvas.h"
#include "TGButton.h"
#include "TImage.h"
#include "TROOT.h"
#include "TVirtualPS.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace panel_test;
using quorvel_test::Capture;
using quorvel_test::FileExists;
using quorvel_test::ReadFile;
using quorvel_test::TempDir;
using macro_screen::OnEachWait;
using macro_screen::StdinPipe;

namespace {

constexpr int kPages = 22; // " Plot PS " of temperatures: two pages for the chambers of 20 sensors

// The bar of the run under way, or null.
MacroWaitBar *Bar()
{
   for (TObject *o : *gClient->GetListOfWindows())
      if (auto *bar = dynamic_cast<MacroWaitBar *>(o))
         return bar;
   return nullptr;
}

int Occurrences(const std::string &text, const std::string &what)
{
   int n = 0;
   for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
   return n;
}

class MacroWaitPanel : public ::testing::Test {
protected:
   void SetUp() override
   {
      SetTZ("UTC");
      fPanel = Temperatures();
   }
   void TearDown() override { fPanel->CurrentTree = nullptr; }

   // A panel on the test's temperature tree.
   std::unique_ptr<ScriptedPanel> Temperatures()
   {
      auto p = NewPanel();
      if (!fTree)
         fTree.reset(macro_fixtures::TemperatureTree(macro_fixtures::Local(2004, 7, 1), 6));
      p->CurrentTree = fTree.get();
      Choose(*p, PannelQuorvel::kIdRadioTSensors);
      return p;
   }

   // " Plot PS " pressed, with standard input a pipe and action done at each
   // wait (a false answer: Return at the terminal). What the run printed on
   // both outputs.
   std::string PlotPS(const std::function<bool(int)> &action)
   {
      StdinPipe in;
      OnEachWait each(in, action);
      Capture err(2);
      std::string out = Press(*fPanel, PannelQuorvel::kIdPlotPS);
      out += err.Stop();
      fWaits = each.Waits();
      EXPECT_EQ(in.Rescued(), 0) << "waits that the session could not answer";
      return out;
   }

   static std::string File() { return WorkDir() + "/plots/temperature_macro1.eps"; }

   std::unique_ptr<TTree> fTree;
   std::unique_ptr<ScriptedPanel> fPanel;
   int fWaits = 0;
};

} // namespace

// Timers fire during every wait (the test's own answers come from one), the
// bar tells the page and that the run waits, and a real click on "Next page",
// its signal, or a Return at the terminal each turn one page.
TEST_F(MacroWaitPanel, TheSessionGoesOnAndNextOrReturnTurnsThePage)
{
   TempDir shots;
   std::string barText, barShot = shots / "bar.png";
   bool clicked = false;
   const std::string out = PlotPS([&](int wait) {
      MacroWaitBar *bar = Bar();
      if (!bar)
         return false;
      if (wait == 1) {
         barText = bar->Text();
         char cmd[512];
         snprintf(cmd, sizeof cmd, "import -window 0x%lx '%s' 2>/dev/null", (unsigned long)bar->GetId(),
                  barShot.c_str());
         if (system(cmd) != 0)
            barShot.clear();
         clicked = macro_screen::ClickOn(bar->fNextButton);
         return clicked;
      }
      if (wait == 2) {
         bar->fNextButton->Clicked();
         return true;
      }
      if (wait == 3)
         barText += "|" + bar->Text();
      return false;
   });
   EXPECT_TRUE(clicked);
   EXPECT_EQ(fWaits, kPages);
   EXPECT_EQ(barText, "page 1 of 22: Return or Next page goes on|page 3 of 22: Return or Next page goes on");
   EXPECT_NE(out.find("Histograms saved into " + File() + "\n"), std::string::npos) << out;
   EXPECT_EQ(macro_fixtures::RenderPages(File(), shots / "page"), kPages);
   EXPECT_EQ(Bar(), nullptr) << "the bar outlives its run";
   // The bar on the screen shows its text and buttons.
   ASSERT_FALSE(barShot.empty());
   TImage *img = TImage::Open(barShot.c_str());
   ASSERT_NE(img, nullptr);
   int dark = 0;
   UInt_t *argb = img->GetArgbArray();
   for (UInt_t i = 0; i < img->GetWidth() * img->GetHeight(); ++i)
      dark += (argb[i] & 0xff) < 0x60;
   delete img;
   EXPECT_GT(dark, 300);
}

// "Stop" and Ctrl-C at the terminal end the run as closing its canvas does:
// the pages so far in a complete file, a message saying why. The session
// goes on, Ctrl-C handled as before, and the next run draws all its pages.
TEST_F(MacroWaitPanel, StopAndInterruptEndTheRunWithACompleteFile)
{
   struct Case {
      const char *cause;
      std::function<void()> act;
   };
   const Case cases[] = {
      {"Stop was pressed", [] { Bar()->fStopButton->Clicked(); }},
      {"interrupted at the terminal", [] { kill(getpid(), SIGINT); }},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.cause);
      struct sigaction before {};
      sigaction(SIGINT, nullptr, &before);
      const std::string out = PlotPS([&](int wait) {
         if (wait != 3 || !Bar())
            return false;
         c.act();
         return true;
      });
      EXPECT_EQ(fWaits, 3);
      EXPECT_NE(out.find(std::string("Macro: ") + c.cause + "; the run is stopped, the 3 pages so far are kept in " +
                         File() + "\n"),
                std::string::npos)
         << out;
      EXPECT_NE(out.find("Histograms saved into " + File() + "\n"), std::string::npos) << out;
      EXPECT_EQ(gVirtualPS, nullptr);
      TempDir pages;
      EXPECT_EQ(macro_fixtures::RenderPages(File(), pages / "page"), 3);
      EXPECT_NE(ReadFile(File()).find("%%EOF"), std::string::npos);
      EXPECT_NE(gROOT->GetListOfCanvases()->FindObject("Temperature"), nullptr) << "the last page stays on screen";
      struct sigaction after {};
      sigaction(SIGINT, nullptr, &after);
      EXPECT_EQ(after.sa_handler, before.sa_handler);

      const std::string again = PlotPS([](int) { return false; });
      EXPECT_EQ(fWaits, kPages);
      EXPECT_NE(again.find("Histograms saved into " + File() + "\n"), std::string::npos) << again;
   }
}

// What the user may do with the session during a wait: save the run's canvas
// to a file of its own, plot on the panel, ask another panel for a macro.
// The run goes on to the end, its file holds its own pages only, page for
// page as a run left alone, and a second run is refused.
TEST_F(MacroWaitPanel, NothingDoneDuringAWaitReachesTheRunsFile)
{
   // The panel's plot marks the tree's points its own way, and the macro
   // draws with the tree's marks: the reference run follows one plot too.
   fPanel->fTextEntry31->SetText("T00:stime");
   Press(*fPanel, PannelQuorvel::kIdPlot);
   TempDir ref;
   PlotPS([](int) { return false; });
   ASSERT_EQ(macro_fixtures::RenderPages(File(), ref / "page"), kPages);

   auto other = Temperatures();
   const std::string saved = WorkDir() + "/saved.pdf";
   struct Case {
      const char *name;
      int at;
      std::function<void()> act;
   };
   const Case cases[] = {
      {"canvas saved as PDF", 2, [&] { fPanel->macro.Canv->SaveAs(saved.c_str()); }},
      {"Plot on the panel", 3,
       [&] {
          fPanel->fTextEntry31->SetText("T00:stime");
          Press(*fPanel, PannelQuorvel::kIdPlot);
       }},
      {"Plot PS on another panel", 1, [&] { Press(*other, PannelQuorvel::kIdPlotPS); }},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      // The canvas of the run before goes, as only a second run would take its name.
      delete gROOT->GetListOfCanvases()->FindObject("Temperature");
      const std::string out = PlotPS([&](int wait) {
         if (wait == c.at)
            c.act();
         return false;
      });
      EXPECT_EQ(fWaits, kPages);
      EXPECT_EQ(Occurrences(out, "DataType=2 imacro=0"), 1) << out;
      EXPECT_EQ(out.find("the run is stopped"), std::string::npos) << out;
      EXPECT_EQ(out.find("Deleting canvas with same name"), std::string::npos) << out;
      EXPECT_NE(out.find("Histograms saved into " + File() + "\n"), std::string::npos) << out;
      TempDir pages;
      ASSERT_EQ(macro_fixtures::RenderPages(File(), pages / "page"), kPages);
      for (int k = 1; k <= kPages; ++k)
         EXPECT_TRUE(ReadFile(pages / ("page" + std::to_string(k) + ".png")) ==
                     ReadFile(ref / ("page" + std::to_string(k) + ".png")))
            << "page " << k;
   }
   EXPECT_EQ(macro_fixtures::RenderPages(saved, WorkDir() + "/saved"), 1);
   EXPECT_NE(other->StatusText().find("a macro is running"), std::string::npos) << other->StatusText();
   other->CurrentTree = nullptr;
}
