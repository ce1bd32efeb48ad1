// Temperature, field and Irvo macros: their files, pages, lines and waits.
#include "Macro.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "test_macro_fixtures.h"

#include "TCanvas.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

using namespace quorvel_test;
using namespace macro_fixtures;

namespace {

// Runs the temperature, field and Irvo macros on small trees from the fixtures and checks what
// they print, how often they wait for input and which files they leave. SetUp starts the session
// in a temporary directory, so the expected paths begin with dir. Run calls a macro through a
// member pointer and gives back its standard output together with the number of characters it
// read, where one character stands for one wait. Tests that go through Plot or look at standard
// error set up their own captures.
class SlowControlMacro : public ::testing::Test {
protected:
   void SetUp() override { MacroSession(dir.Path()); }
   // Runs a macro of m, returning what it printed and how many characters
   // it took from standard input.
   std::string Run(Macro &m, void (Macro::*method)(), int *waits)
   {
      // The string lives outside the lambda because the capture starts and ends inside it; the
      // output would otherwise be lost when CharactersConsumed returns.
      std::string text;
      *waits = CharactersConsumed([&] {
         Capture out(1);
         (m.*method)();
         text = out.Stop();
      });
      return text;
   }
   TempDir dir;
};

} // namespace

TEST_F(SlowControlMacro, TemperatureMacro1PagesPerChamber)
{
   std::unique_ptr<TTree> tree(TemperatureTree(Local(2004, 6, 10), 24));
   Macro m(nullptr);
   m.CurrentTree = tree.get();
   int waits = 0;
   const std::string text = Run(m, &Macro::TemperatureMacro1, &waits);
   const std::string file = dir / "plots/temperature_macro1.eps";

   // One wait per page, so the page count below is 22 as well. The number fits twelve chambers of
   // which ten, with 15 or 20 sensors, take two pages and two, with 9 sensors, take one: 10 x 2 +
   // 2 = 22.
   EXPECT_EQ(waits, 22);
   EXPECT_NE(text.find("chamber==Ch0 Nb of sensors 15\n"), std::string::npos) << text;
   EXPECT_NE(text.find("chamber==EIL Nb of sensors 20\n"), std::string::npos) << text;
   // The count is printed two characters wide, so 9 has an extra blank before it.
   EXPECT_NE(text.find("chamber==EOL Nb of sensors  9\n"), std::string::npos) << text;
   EXPECT_NE(text.find("chamber==EOS Nb of sensors  9\n"), std::string::npos) << text;
   EXPECT_EQ(CountOccurrences(text, "chamber=="), 12);
   EXPECT_NE(text.find("Histograms saved into " + file + "\n"), std::string::npos) << text;

   const std::string ps = ReadFile(file);
   EXPECT_EQ(CountOccurrences(ps, "%%Page:"), 22);
   EXPECT_EQ(RenderPages(file, dir / "t1_"), 22);
   ASSERT_NE(m.Canv, nullptr);
   EXPECT_STREQ(m.Canv->GetName(), "Temperature");
   EXPECT_STREQ(m.Canv->GetTitle(), "Ostra MDT temperature");
}

TEST_F(SlowControlMacro, TemperatureMacro3NamesFileAfterTheChambers)
{
   std::unique_ptr<TTree> tree(TemperatureTree(Local(2004, 6, 10), 24));
   Macro m(nullptr);
   m.CurrentTree = tree.get();
   int waits = 0;
   const std::string text = Run(m, &Macro::TemperatureMacro3, &waits);
   const std::string file = dir / "plots/temperature_8_7_6_48_2.eps";

   EXPECT_EQ(waits, 5);
   // rfind from position 0 gives 0 only when the text begins with the expected string. The t0 line
   // runs two numbers together, 3600 and 1080777600; the second is 1 April 2004 00:00 UTC in
   // seconds since 1970.
   EXPECT_EQ(text.rfind(" macro 3 attempt by Kesp \n t0 of 1 april 2004 (-t0)/24/36001080777600\n"
                        " check stime " +
                           std::to_string(Local(2004, 6, 10)) + "\n",
                        0),
             0u)
      << text;
   EXPECT_EQ(CountOccurrences(text, " Type a character please \n"), 5);
   EXPECT_NE(text.find("Histograms saved into " + file + "\n end of Macro3 \n"), std::string::npos) << text;
   const std::string ps = ReadFile(file);
   EXPECT_EQ(CountOccurrences(ps, "%%Page:"), 5);
   EXPECT_EQ(RenderPages(file, dir / "t3_"), 5);
   EXPECT_STREQ(m.Canv->GetTitle(), "Kolva Zentor temperature");

   // Through the panel's dispatch, and with no time at entry 1 it still draws.
   std::unique_ptr<TTree> zero(TemperatureTree(0, 1));
   Capture out(1);
   m.Plot(zero.get(), 2, 2);
   const std::string t2 = out.Stop();
   EXPECT_EQ(t2.rfind("DataType=2 imacro=2\n macro 3 attempt by Kesp \n", 0), 0u) << t2;
   EXPECT_NE(t2.find(" check stime 0\n"), std::string::npos) << t2;
   // Time 0 belongs to no chamber set, which puts -1 in all five places of the file name.
   EXPECT_TRUE(FileExists(dir / "plots/temperature_-1_-1_-1_-1_-1.eps"));
}

TEST_F(SlowControlMacro, BSensorMacro1FourPagesOneWait)
{
   std::unique_ptr<TTree> tree(FieldTree(Local(2004, 8, 3), 24));
   // The directory is made beforehand so that no line about creating it can enter the exact
   // comparison below. The slash operator binds before the plus, so the closing quote is joined to
   // the path.
   ASSERT_EQ(Shell("mkdir -p '" + dir / "plots'"), 0);
   Macro m(nullptr);
   int waits = 0;
   std::string text;
   waits = CharactersConsumed([&] {
      Capture out(1);
      m.Plot(tree.get(), 3, 0);
      text = out.Stop();
   });
   const std::string file = dir / "plots/bfields_macro1.eps";
   // Four pages but a single wait, unlike the temperature macros, which wait at each page.
   EXPECT_EQ(waits, 1);
   EXPECT_EQ(text, "DataType=3 imacro=0\n"
                   "chamber==EIL    sensors 0\n"
                   "chamber==EIL    sensors 1\n"
                   "chamber==EIS    sensors 0\n"
                   "chamber==EIS    sensors 1\n"
                   "Readable report saved into " +
                      dir / "plots/bfields_macro1.pdf\n" + "Histograms saved into " + file + "\n");
   const std::string ps = ReadFile(file);
   EXPECT_EQ(CountOccurrences(ps, "%%Page:"), 4);
   EXPECT_EQ(RenderPages(file, dir / "b_"), 4);
   EXPECT_STREQ(m.Canv->GetName(), "BField");
}

TEST_F(SlowControlMacro, IrvoMacro1PromptsSixTimesAndSavesLastChamber)
{
   std::unique_ptr<TTree> tree(IrvoTree(30));
   Macro m(nullptr);
   m.CurrentTree = tree.get();
   int waits = 0;
   const std::string text = Run(m, &Macro::IrvoMacro1, &waits);
   const std::string file = dir / "plots/irvo_macro1.ps";
   EXPECT_EQ(waits, 6);
   // The prompts come without line ends between them, so this one string also fixes their order.
   EXPECT_NE(text.find("Plot 0 bil1Plot 1 bil2Plot 2 bml1Plot 3 bml2Plot 4 bol1Plot 5 bol2"), std::string::npos)
      << text;
   ASSERT_NE(m.c1, nullptr);
   EXPECT_STREQ(m.c1->GetTitle(), "Irvo");
   ASSERT_TRUE(FileExists(file));
   const std::string ps = ReadFile(file);
   // Six waits yet one page, since the file holds just the last chamber drawn.
   EXPECT_EQ(CountOccurrences(ps, "%%Page:"), 1);
   EXPECT_EQ(RenderPages(file, dir / "i_"), 1);

   // The file setting is honoured, its directory created when missing.
   setenv("QUORVEL_IRVO_PLOT_FILE", (dir / "elsewhere/irvo.ps").c_str(), 1);
   // The settings are read again after setenv so that the next run takes up the new path.
   QuorvelSettings::Reload();
   Capture out(1);
   m.IrvoMacro1();
   out.Stop();
   EXPECT_TRUE(FileExists(dir / "elsewhere/irvo.ps"));
   unsetenv("QUORVEL_IRVO_PLOT_FILE");
}

TEST_F(SlowControlMacro, WrongTreesAndNoTreeDoNotCrash)
{
   // Temperature macros on a field tree: the framework reports the unknown
   // variables, the macros still go through their pages.
   std::unique_ptr<TTree> field(FieldTree(Local(2004, 8, 3), 2));
   Macro m(nullptr);
   m.CurrentTree = field.get();
   int waits = 0;
   Run(m, &Macro::TemperatureMacro1, &waits);
   EXPECT_EQ(waits, 22);
   Run(m, &Macro::IrvoMacro1, &waits);
   EXPECT_EQ(waits, 6);

   // Called from the prompt before any Plot: a message, nothing drawn.
   Macro fresh(nullptr);
   Capture err(2);
   fresh.TemperatureMacro1();
   fresh.TemperatureMacro3();
   fresh.BSensorMacro1();
   fresh.IrvoMacro1();
   fresh.DravonMacro1();
   const std::string text = err.Stop();
   // One message for each of the five calls; the null canvases below show that the macros returned
   // before making one.
   EXPECT_EQ(CountOccurrences(text, "no current tree"), 5) << text;
   EXPECT_EQ(fresh.Canv, nullptr);
   EXPECT_EQ(fresh.c1, nullptr);
}

TEST_F(SlowControlMacro, UnwritablePlotFilesAreReportedAndSkipped)
{
   // "plots" is a plain file: no directory can be made there.
   ASSERT_TRUE(WriteFile(dir / "plots", "not a directory\n"));
   std::unique_ptr<TTree> tree(FieldTree(Local(2004, 8, 3), 4));
   Macro m(nullptr);
   m.CurrentTree = tree.get();
   int waits = 0;
   std::string text = Run(m, &Macro::BSensorMacro1, &waits);
   // The wait still comes: the pages are drawn on screen even though no file can be opened.
   EXPECT_EQ(waits, 1);
   EXPECT_NE(text.find("Macro: " + dir / "plots" + " is not a directory, " + dir / "plots/bfields_macro1.eps" +
                       " is not written\n"),
             std::string::npos)
      << text;
   EXPECT_EQ(text.find("Histograms saved into"), std::string::npos) << text;
   EXPECT_NE(m.Canv, nullptr); // still drawn on screen

   // The Irvo file names a directory.
   ASSERT_EQ(Shell("mkdir -p '" + dir / "irvo.ps'"), 0);
   setenv("QUORVEL_IRVO_PLOT_FILE", (dir / "irvo.ps").c_str(), 1);
   QuorvelSettings::Reload();
   std::unique_ptr<TTree> irvo(IrvoTree(5));
   m.CurrentTree = irvo.get();
   // Standard error is captured around Run, which captures standard output itself. The two texts
   // are joined afterwards, so the message is found on either stream.
   Capture err(2);
   text = Run(m, &Macro::IrvoMacro1, &waits);
   text += err.Stop();
   EXPECT_EQ(waits, 6);
   EXPECT_NE(text.find("Error in <Macro>: " + dir / "irvo.ps is not a regular file; nothing was written"),
             std::string::npos)
      << text;
   unsetenv("QUORVEL_IRVO_PLOT_FILE");
}
