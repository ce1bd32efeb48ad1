// The pages of the paging macros as the user sees them on screen while the
// macro waits, and a canvas closed in the middle of a run.
#include "Macro.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "test_macro_fixtures.h"
#include <gtest/gtest.h>
#include "test_macro_screen.h"

#include "TCanvas.h"
#include "TROOT.h"
#include "TVirtualPS.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <memory>

using namespace quorvel_test;
using namespace macro_fixtures;
using macro_screen::InkPerPad;
using macro_screen::WaitWatcher;

namespace {

class MacroScreen : public ::testing::Test {
protected:
   void SetUp() override { MacroSession(dir.Path()); }
   // Runs method with a watched terminal; returns what it printed.
   std::string Run(Macro &m, void (Macro::*method)(), WaitWatcher &w)
   {
      Capture out(1);
      (m.*method)();
      w.Stop();
      return out.Stop();
   }
   TempDir dir;
};

std::vector<int> DailyTimes(int month)
{
   std::vector<int> t;
   for (int i = 0; i < 10; ++i)
      t.push_back(Local(2004, month, 1 + i, 12));
   return t;
}

// Names of the files in a directory.
std::vector<std::string> Files(const std::string &path)
{
   std::vector<std::string> names;
   if (DIR *d = opendir(path.c_str())) {
      while (dirent *e = readdir(d))
         if (e->d_name[0] != '.')
            names.push_back(e->d_name);
      closedir(d);
   }
   return names;
}

} // namespace

// Every page is on the window before the macro waits for the user, with the
// PostScript file open all the while.
TEST_F(MacroScreen, EveryPageIsOnScreenAtItsWait)
{
   struct Case {
      const char *name;
      std::function<TTree *()> tree;
      void (Macro::*method)();
      int waits;
      TCanvas *Macro::*canvas;
   };
   const Case cases[] = {
      {"DravonMacro1", [] { return AlignmentTree(DailyTimes(6)); }, &Macro::DravonMacro1, 5, &Macro::Canv},
      {"TemperatureMacro1", [] { return TemperatureTree(Local(2004, 6, 3), 6); }, &Macro::TemperatureMacro1, 22,
       &Macro::Canv},
      {"TemperatureMacro3", [] { return TemperatureTree(Local(2004, 6, 3), 6); }, &Macro::TemperatureMacro3, 5,
       &Macro::Canv},
      {"BSensorMacro1", [] { return FieldTree(Local(2004, 8, 3), 6); }, &Macro::BSensorMacro1, 1, &Macro::Canv},
      {"IrvoMacro1", [] { return IrvoTree(8); }, &Macro::IrvoMacro1, 6, &Macro::c1},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      std::unique_ptr<TTree> tree(c.tree());
      Macro m(nullptr);
      m.CurrentTree = tree.get();
      TempDir shots;
      WaitWatcher w(shots.Path(), &(m.*c.canvas));
      Run(m, c.method, w);
      ASSERT_EQ(w.Waits(), c.waits);
      TCanvas *canvas = m.*c.canvas;
      ASSERT_NE(canvas, nullptr);
      for (int k = 1; k <= c.waits; ++k) {
         const std::vector<int> ink = InkPerPad(canvas, w.Shot(k));
         ASSERT_FALSE(ink.empty()) << "no screenshot at wait " << k;
         for (size_t pad = 0; pad < ink.size(); ++pad)
            EXPECT_GT(ink[pad], 200) << "wait " << k << " pad " << pad + 1 << " is blank on screen";
      }
   }
}

// Closing the canvas window while the macro waits ends the run: the pages so
// far stay in a complete file, and the next run draws as usual.
TEST_F(MacroScreen, ClosedCanvasEndsTheRunWithACompleteFile)
{
   std::unique_ptr<TTree> tree(AlignmentTree(DailyTimes(6)));
   Macro m(nullptr);
   m.CurrentTree = tree.get();
   std::string text;
   {
      TempDir shots;
      WaitWatcher w(shots.Path(), &m.Canv, 2);
      text = Run(m, &Macro::DravonMacro1, w);
      EXPECT_EQ(w.Waits(), 2);
   }
   const std::string file = dir / "plots/tolven_8_7_6_48_2.eps";
   EXPECT_NE(
      text.find("Macro: the canvas was closed; the run is stopped, the 2 pages so far are kept in " + file + "\n"),
      std::string::npos)
      << text;
   EXPECT_EQ(CountOccurrences(text, " type a character please + return \n"), 2) << text;
   EXPECT_NE(text.find("Histograms saved into " + file + "\n"), std::string::npos) << text;
   EXPECT_EQ(gVirtualPS, nullptr);

   const std::string ps = ReadFile(file);
   EXPECT_NE(ps.find("%%Trailer"), std::string::npos);
   EXPECT_NE(ps.find("%%EOF"), std::string::npos);
   EXPECT_EQ(CountOccurrences(ps, "%%Page:"), 3); // two pages and the one begun after them
   EXPECT_EQ(RenderPages(file, dir / "page"), 3);
   std::vector<std::string> files = Files(dir / "plots");
   std::sort(files.begin(), files.end());
   EXPECT_EQ(files, (std::vector<std::string>{"tolven_8_7_6_48_2.eps", "tolven_8_7_6_48_2.pdf"}));
   // The report holds the two pages shown, as a complete file.
   EXPECT_EQ(RenderPages(dir / "plots/tolven_8_7_6_48_2.pdf", dir / "report"), 2);

   // A later macro of the session draws on screen again.
   std::unique_ptr<TTree> temps(TemperatureTree(Local(2004, 6, 3), 6));
   m.CurrentTree = temps.get();
   TempDir shots;
   WaitWatcher w(shots.Path(), &m.Canv);
   Run(m, &Macro::TemperatureMacro3, w);
   ASSERT_EQ(w.Waits(), 5);
   for (int ink : InkPerPad(m.Canv, w.Shot(5)))
      EXPECT_GT(ink, 200);
}
