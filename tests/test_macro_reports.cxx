// The readable PDF reports beside the macros' PostScript files: their pages,
// titles and calendar axes, the setting that chooses the outputs, and a
// session style left as it was.
#include "Macro.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "test_macro_fixtures.h"
#include "test_pdf_pages.h"

#include "TCanvas.h"
#include "TH1.h"
#include "TROOT.h"
#include "TStyle.h"
#include "TTree.h"
#include "TVirtualPS.h"
#include "TVirtualPad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <memory>
#include <vector>

using namespace quorvel_test;
using namespace macro_fixtures;

namespace {

class MacroReports : public ::testing::Test {
protected:
   void SetUp() override { MacroSession(dir.Path()); }
   void TearDown() override
   {
      unsetenv("QUORVEL_REPORTS");
      QuorvelSettings::Reload();
   }
   // Runs a macro with the waits answered at once; returns what it printed.
   std::string Run(Macro &m, void (Macro::*method)())
   {
      std::string text;
      CharactersConsumed([&] {
         Capture out(1);
         (m.*method)();
         text = out.Stop();
      });
      return text;
   }
   std::vector<std::string> Plots() const
   {
      std::vector<std::string> names;
      if (DIR *d = opendir((dir / "plots").c_str())) {
         while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
               names.push_back(e->d_name);
         closedir(d);
      }
      std::sort(names.begin(), names.end());
      return names;
   }
   TempDir dir;
};

std::vector<int> Readings(int days)
{
   std::vector<int> times;
   for (int i = 0; i < days * 4; ++i)
      times.push_back(Local(2004, 6, 10, 3) + 6 * 3600 * i);
   return times;
}

struct ReportCase {
   const char *name;
   std::function<TTree *()> tree;
   void (Macro::*method)();
   const char *ps;        // under plots/ (Irvo: the plot-file setting's default)
   int psPages;           // pages of the PostScript file
   int reportPages;       // the same without a trailing blank page
   const char *titles[3]; // texts the report carries
};

} // namespace

// Every macro that writes PostScript writes its report beside it: one page
// per page shown, titles naming channel, quantity and unit, dates on the
// time axes.
TEST_F(MacroReports, EveryPostScriptFileGetsItsReadableReport)
{
   const ReportCase cases[] = {
      {"alignment",
       [] { return AlignmentTree(Readings(3)); },
       &Macro::DravonMacro1,
       "tolven_8_7_6_48_2",
       6,
       5,
       {"ChP2_Inp2 x [mm]", "ChP4_Inp4 rotZ [\u00b5rad]", "10 Jun"}},
      {"temperature 1",
       [] { return TemperatureTree(Local(2004, 6, 10), 30); },
       &Macro::TemperatureMacro1,
       "temperature_macro1",
       22,
       22,
       {"Ch0 T00 [\u00b0C]", "EOS T08 [\u00b0C]", "11 Jun"}},
      {"temperature 3",
       [] { return TemperatureTree(Local(2004, 6, 10), 30); },
       &Macro::TemperatureMacro3,
       "temperature_8_7_6_48_2",
       5,
       5,
       {"Ch4 T17 [\u00b0C]", "Kolva Zentor temperature: chamber Ch3", "10 Jun"}},
      {"field",
       [] { return FieldTree(Local(2004, 8, 3), 30); },
       &Macro::BSensorMacro1,
       "bfields_macro1",
       4,
       4,
       {"EIL sensor 0 H1", "EIS sensor 1 Tb", "04 Aug"}},
      {"irvo", [] { return IrvoTree(30); }, &Macro::IrvoMacro1, "irvo_macro1", 1, 1, {"bol2 tz", "date", "Irvo"}},
   };
   for (const ReportCase &c : cases) {
      SCOPED_TRACE(c.name);
      std::unique_ptr<TTree> tree(c.tree());
      Macro m(nullptr);
      m.CurrentTree = tree.get();
      const std::string text = Run(m, c.method);
      const std::string ps = dir / (std::string("plots/") + c.ps + (c.method == &Macro::IrvoMacro1 ? ".ps" : ".eps"));
      const std::string pdf = dir / (std::string("plots/") + c.ps + ".pdf");
      ASSERT_TRUE(FileExists(pdf)) << text;
      EXPECT_EQ(RenderPages(ps, dir / (std::string(c.ps) + "-ps")), c.psPages);
      EXPECT_EQ(RenderPages(pdf, dir / (std::string(c.ps) + "-pdf")), c.reportPages);
      // A landscape A4 sheet filled with the plots, no word printed over another.
      EXPECT_EQ(pdf_pages::SheetFaults(pdf, dir / (std::string(c.ps) + "-sheet")), std::vector<std::string>{});
      const std::string words = PdfText(pdf);
      for (const char *title : c.titles)
         EXPECT_NE(words.find(title), std::string::npos) << title << " not in\n" << words.substr(0, 2000);
      // Nothing of the canvas on screen (its pads are titled by their draw
      // expressions) is painted into the report.
      for (const char *raw : {"stime", ":date"})
         EXPECT_EQ(words.find(raw), std::string::npos) << raw << " in\n" << words.substr(0, 2000);
      if (c.method != &Macro::IrvoMacro1)
         EXPECT_NE(text.find("Readable report saved into " + pdf + "\nHistograms saved into " + ps + "\n"),
                   std::string::npos)
            << text;
   }
   EXPECT_EQ(gVirtualPS, nullptr);
}

// The period of the page in the heading, the axes in the local time of the
// process: the same readings show other hours in another zone.
TEST_F(MacroReports, CalendarAxesFollowTheLocalZone)
{
   std::unique_ptr<TTree> tree(FieldTree(static_cast<int>(TDatime(2004, 8, 3, 0, 0, 0).Convert()), 4));
   struct Zone {
      const char *tz;
      const char *period;
   };
   for (const Zone &z : {Zone{"UTC", "03 Aug 2004 00:00 to 03 Aug 2004 03:00 UTC"},
                         Zone{"Europe/Zurich", "03 Aug 2004 02:00 to 03 Aug 2004 05:00 CEST"}}) {
      setenv("TZ", z.tz, 1);
      tzset();
      Macro m(nullptr);
      m.CurrentTree = tree.get();
      Run(m, &Macro::BSensorMacro1);
      const std::string words = PdfText(dir / "plots/bfields_macro1.pdf");
      EXPECT_NE(words.find(z.period), std::string::npos) << z.tz << "\n" << words.substr(0, 1500);
      EXPECT_NE(words.find(std::string("time [") + (z.tz[0] == 'U' ? "UTC" : "CEST") + "]"), std::string::npos)
         << words.substr(0, 1500);
   }
   setenv("TZ", "UTC", 1);
   tzset();
}

// Quorvel.Reports: "ps" writes exactly the files and lines of a run without
// reports, "pdf" the report alone; an unknown value writes both.
TEST_F(MacroReports, SettingChoosesTheOutputs)
{
   std::unique_ptr<TTree> tree(AlignmentTree(Readings(2)));
   const std::string eps = dir / "plots/tolven_8_7_6_48_2.eps";
   const std::string pdf = dir / "plots/tolven_8_7_6_48_2.pdf";
   auto run = [&](const char *choice, std::string *err = nullptr) {
      Shell("rm -rf '" + dir / "plots'");
      if (choice)
         setenv("QUORVEL_REPORTS", choice, 1);
      else
         unsetenv("QUORVEL_REPORTS");
      Capture warnings(2);
      QuorvelSettings::Reload();
      QuorvelSettings::Reports();
      const std::string said = warnings.Stop();
      if (err)
         *err = said;
      Macro m(nullptr);
      m.CurrentTree = tree.get();
      return Run(m, &Macro::DravonMacro1);
   };

   // The file's title line names the canvas current when it is opened:
   // both runs follow a run of the same macro.
   run("ps");
   const std::string both = run(nullptr);
   const std::string bothPs = WithoutCreationDate(ReadFile(eps));
   EXPECT_EQ(Plots(), (std::vector<std::string>{"tolven_8_7_6_48_2.eps", "tolven_8_7_6_48_2.pdf"}));

   const std::string psOnly = run("ps");
   EXPECT_EQ(Plots(), std::vector<std::string>{"tolven_8_7_6_48_2.eps"});
   EXPECT_TRUE(WithoutCreationDate(ReadFile(eps)) == bothPs) << "the PostScript file differs";
   EXPECT_EQ(psOnly.find("Readable report"), std::string::npos) << psOnly;
   std::string withoutReportLine = both;
   const std::string reportLine = "Readable report saved into " + pdf + "\n";
   const size_t at = withoutReportLine.find(reportLine);
   ASSERT_NE(at, std::string::npos) << both;
   withoutReportLine.erase(at, reportLine.size());
   EXPECT_EQ(psOnly, withoutReportLine);

   const std::string pdfOnly = run("pdf");
   EXPECT_EQ(Plots(), std::vector<std::string>{"tolven_8_7_6_48_2.pdf"});
   EXPECT_EQ(RenderPages(pdf, dir / "only"), 5);
   EXPECT_NE(pdfOnly.find(reportLine), std::string::npos) << pdfOnly;
   EXPECT_EQ(pdfOnly.find("Histograms saved into"), std::string::npos) << pdfOnly;

   std::string warning;
   run("postscript", &warning);
   EXPECT_NE(warning.find("QUORVEL_REPORTS) is \"postscript\", not ps, pdf or both"), std::string::npos) << warning;
   EXPECT_EQ(Plots(), (std::vector<std::string>{"tolven_8_7_6_48_2.eps", "tolven_8_7_6_48_2.pdf"}));
}

// After a run the session draws as before: the same global style with the
// sizes it had, the current pad on the macro's canvas, and the canvas's own
// histograms with the titles and day axis of its pages.
TEST_F(MacroReports, SessionStyleAndPadsStayAsTheyWere)
{
   TStyle *session = gStyle;
   const float text = gStyle->GetTextSize(), title = gStyle->GetTitleFontSize(), label = gStyle->GetLabelSize("x");
   const int stat = gStyle->GetOptStat();
   float paperX = 0, paperY = 0;
   gStyle->GetPaperSize(paperX, paperY);

   std::unique_ptr<TTree> tree(AlignmentTree(Readings(3)));
   Macro m(nullptr);
   m.CurrentTree = tree.get();
   Run(m, &Macro::DravonMacro1);

   EXPECT_EQ(gStyle, session);
   EXPECT_FLOAT_EQ(gStyle->GetTextSize(), text);
   EXPECT_FLOAT_EQ(gStyle->GetTitleFontSize(), title);
   EXPECT_FLOAT_EQ(gStyle->GetLabelSize("x"), label);
   EXPECT_EQ(gStyle->GetOptStat(), stat);
   float x = 0, y = 0;
   gStyle->GetPaperSize(x, y);
   EXPECT_FLOAT_EQ(x, paperX);
   EXPECT_FLOAT_EQ(y, paperY);
   EXPECT_FALSE(gROOT->IsBatch());
   ASSERT_NE(gPad, nullptr);
   EXPECT_EQ(gPad->GetCanvas(), m.Canv);
   EXPECT_EQ(gROOT->GetListOfCanvases()->FindObject("QuorvelReportPage"), nullptr);

   m.Canv->cd(16);
   auto *h = dynamic_cast<TH1 *>(gPad->GetPrimitive("hr4"));
   ASSERT_NE(h, nullptr);
   EXPECT_STREQ(h->GetXaxis()->GetTitle(), "time(days) for BOL 2 ");
   EXPECT_FALSE(h->GetXaxis()->GetTimeDisplay());
   EXPECT_NEAR(h->GetXaxis()->GetXmin(), 70, 1.0); // days since 1 April 2004

   // A plot made afterwards gets the session's sizes, not the macro's.
   TCanvas later("later", "later", 400, 300);
   TH1F fresh("fresh", "fresh", 10, 0, 1);
   fresh.Draw();
   later.Update();
   EXPECT_FLOAT_EQ(fresh.GetXaxis()->GetLabelSize(), label);
   EXPECT_FLOAT_EQ(later.GetLeftMargin(), session->GetPadLeftMargin());
}
