// The alignment time-series macro: chamber check, PostScript pages, waits.
#include "ChannelPlot.h"
#include "Macro.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "test_macro_fixtures.h"

#include "TCanvas.h"
#include "TGClient.h"
#include "THashList.h"
#include "TGraph.h"
#include "TH1.h"
#include "TBranch.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

using namespace quorvel_test;
using namespace macro_fixtures;

namespace {

class DravonMacro : public ::testing::Test {
protected:
   void SetUp() override { MacroSession(dir.Path()); }
   TempDir dir;
};

const char *kBanner = "=============================================\n"
                      "===========FATAL---------====================\n"
                      "Set with different BOL number over time \n";

} // namespace

TEST_F(DravonMacro, DrawsFivePositionsIntoFileNamedAfterTheChambers)
{
   // Ten readings a day in June 2004: chambers 8 7 6 48 2 all the time.
   std::vector<int> times;
   for (int i = 0; i < 10; ++i)
      times.push_back(Local(2004, 6, 1 + i, 12));
   std::unique_ptr<TTree> tree(AlignmentTree(times));
   Macro m(nullptr);
   m.CurrentTree = tree.get();

   std::string text;
   const int waits = CharactersConsumed([&] {
      Capture out(1);
      m.DravonMacro1();
      text = out.Stop();
   });
   const std::string file = dir / "plots/tolven_8_7_6_48_2.eps";
   EXPECT_EQ(waits, 5);
   EXPECT_EQ(text.find("FATAL"), std::string::npos) << text;
   EXPECT_NE(text.find(" t0 of 1 april 2004 1080777600\n"), std::string::npos) << text;
   EXPECT_NE(text.find(" check stime " + std::to_string(times[0]) + "\n"), std::string::npos) << text;
   EXPECT_NE(text.find(" BOLS 8 7 6 48 2\n"), std::string::npos) << text;
   EXPECT_EQ(CountOccurrences(text, " type a character please + return \n"), 5);
   EXPECT_NE(text.find("Histograms saved into " + file + "\n"), std::string::npos) << text;
   EXPECT_NE(text.find(" hallo at end of dravon macro \n"), std::string::npos) << text;

   ASSERT_TRUE(FileExists(file));
   const std::string ps = ReadFile(file);
   EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
   EXPECT_EQ(CountOccurrences(ps, "%%Page:"), 6);
   EXPECT_EQ(RenderPages(file, dir / "page"), 6);

   // The last position's histograms stay on the canvas with their titles.
   ASSERT_NE(m.Canv, nullptr);
   EXPECT_STREQ(m.Canv->GetName(), "Alignment");
   m.Canv->cd(4 * 3 + 4);
   auto *h = dynamic_cast<TH1 *>(gPad->GetPrimitive("hr4"));
   ASSERT_NE(h, nullptr);
   EXPECT_STREQ(h->GetXaxis()->GetTitle(), "time(days) for BOL 2 ");
   EXPECT_STREQ(h->GetYaxis()->GetTitle(), "rotZ (urad)");
   // The drawing shows the ten readings that pass the quality cut.
   auto *g = dynamic_cast<TGraph *>(gPad->GetPrimitive("Graph"));
   ASSERT_NE(g, nullptr);
   EXPECT_EQ(g->GetN(), 10);
   // Every position is drawn as a marker plot of its own, even though the
   // histogram names repeat from position to position and from run to run.
   for (int run = 0; run < 2; ++run) {
      if (run == 1) {
         Capture again(1);
         m.DravonMacro1();
         again.Stop();
      }
      for (int pad : {1, 6, 11, 16}) {
         m.Canv->cd(pad);
         auto *pg = dynamic_cast<TGraph *>(gPad->GetPrimitive("Graph"));
         ASSERT_NE(pg, nullptr) << "run " << run << " pad " << pad;
         EXPECT_EQ(pg->GetN(), 10);
      }
   }
   m.Canv->cd(1);
   auto *hx = dynamic_cast<TH1 *>(gPad->GetPrimitive("hx1"));
   ASSERT_NE(hx, nullptr);
   EXPECT_STREQ(hx->GetYaxis()->GetTitle(), "x (mm)");
   // Days since t0: June 1st 12:00 is day 61.5.
   EXPECT_NEAR(hx->GetXaxis()->GetXmin(), 61.5, 1.0);

   // The macro's own "stime" variable is no longer bound to the tree.
   int here = 0;
   const char *addr = tree->GetBranch("stime")->GetAddress();
   const long distance = std::labs(addr - reinterpret_cast<const char *>(&here));
   EXPECT_GT(distance, 64L * 1024 * 1024) << "stime still bound to stack memory";
   tree->GetEntry(3); // must not write into the finished macro's frame
}

TEST_F(DravonMacro, ChamberChangeOverTimePrintsBannerAndGoesOn)
{
   // Entry 1 and n/2 in interval 1 (sum 71), the last entries in interval 2
   // (8 71 77 70 2).
   std::unique_ptr<TTree> tree(AlignmentTree({Local(2004, 10, 1), Local(2004, 10, 2), Local(2004, 11, 10)}));
   ASSERT_EQ(tree->GetEntries(), 60);
   Macro m(nullptr);
   m.CurrentTree = tree.get();
   Capture out(1);
   m.DravonMacro1();
   const std::string text = out.Stop();

   const std::string banner = std::string(kBanner) + "8 7 6 48 2\n8 7 6 48 2\n8 71 77 70 2\n"
                                                     "===========FATAL---------====================\n"
                                                     "=============================================\n";
   EXPECT_NE(text.find(banner), std::string::npos) << text;
   EXPECT_NE(text.find(" BOLS 8 7 6 48 2\n"), std::string::npos) << text;
   EXPECT_TRUE(FileExists(dir / "plots/tolven_8_7_6_48_2.eps"));
}

TEST_F(DravonMacro, EqualSumsWithSwappedChambersPrintNoBanner)
{
   // Interval 9 (8 48 32 15 2) and interval 10 (8 48 32 15 2) hold the same
   // numbers; a tree crossing between them passes the check.
   std::unique_ptr<TTree> tree(AlignmentTree({Local(2004, 12, 25), Local(2004, 12, 26), Local(2005, 1, 5)}));
   Macro m(nullptr);
   m.CurrentTree = tree.get();
   Capture out(1);
   m.DravonMacro1();
   const std::string text = out.Stop();
   EXPECT_EQ(text.find("FATAL"), std::string::npos) << text;
   EXPECT_NE(text.find(" BOLS 8 48 32 15 2\n"), std::string::npos) << text;
}

TEST_F(DravonMacro, NoTimeAtEntryOneDrawsNothing)
{
   for (bool single : {false, true}) {
      std::unique_ptr<TTree> tree;
      if (single) {
         tree.reset(AlignmentTree({Local(2004, 6, 1)}));
         // Keep only its first entry.
         std::unique_ptr<TTree> one(tree->CopyTree("", "", 1, 0));
         one->SetDirectory(nullptr);
         tree.reset(one.release());
      } else {
         tree.reset(AlignmentTree({0, 0}));
      }
      Macro m(nullptr);
      m.CurrentTree = tree.get();
      m.Canv = nullptr;
      std::string text;
      const int waits = CharactersConsumed([&] {
         Capture out(1);
         m.DravonMacro1();
         text = out.Stop();
      });
      EXPECT_NE(text.find(" check stime 0\n"), std::string::npos) << text;
      EXPECT_EQ(text.find(" BOLS"), std::string::npos) << text;
      EXPECT_EQ(waits, 0);
      EXPECT_EQ(m.Canv, nullptr);
      EXPECT_FALSE(FileExists(dir / "plots"));
   }
}

TEST_F(DravonMacro, SensorsWithoutEntriesOrBranchesDoNotStopIt)
{
   // Only readings of position 0 pass the quality cut: every other pad gets
   // no histogram and so no titles, and the macro still writes all pages.
   std::unique_ptr<TTree> tree(AlignmentTree({Local(2004, 6, 1), Local(2004, 6, 2)}));
   Int_t flag = 0;
   char name[50];
   tree->SetBranchAddress("name", name);
   TTree *flagged = tree->CloneTree(0);
   flagged->SetDirectory(nullptr);
   flagged->SetBranchAddress("anal_err", &flag);
   for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
      tree->GetEntry(i);
      flag = std::string(name).rfind("ChP0", 0) == 0 ? 0 : 1;
      flagged->Fill();
   }
   std::unique_ptr<TTree> owned(flagged);
   Macro m(nullptr);
   m.CurrentTree = flagged;
   Capture out(1);
   m.DravonMacro1();
   out.Stop();
   const std::string ps = ReadFile(dir / "plots/tolven_8_7_6_48_2.eps");
   EXPECT_EQ(CountOccurrences(ps, "%%Page:"), 6);
   // The last position has no data: its pads are empty rather than still
   // showing the points of an earlier position.
   for (int pad = 1; pad <= 16; ++pad) {
      m.Canv->cd(pad);
      EXPECT_EQ(gPad->GetPrimitive("Graph"), nullptr) << pad;
      EXPECT_EQ(gPad->GetPrimitive("hx1"), nullptr) << pad;
   }

   // A tree without the alignment branches: the framework complains, the
   // macro ends without a file.
   TTree bare("bare", "no branches");
   Int_t v = 1;
   bare.Branch("v", &v, "v/I");
   bare.Fill();
   bare.Fill();
   m.CurrentTree = &bare;
   Capture out2(1);
   m.DravonMacro1();
   EXPECT_NE(out2.Stop().find(" check stime 0\n"), std::string::npos);
}

TEST_F(DravonMacro, MissingPlotsDirectoryIsCreated)
{
   setenv("QUORVELPATH", (dir / "fresh/work").c_str(), 1);
   QuorvelSettings::Reload();
   std::unique_ptr<TTree> tree(AlignmentTree({Local(2004, 6, 1), Local(2004, 6, 2)}));
   Macro m(nullptr);
   m.CurrentTree = tree.get();
   Capture out(1);
   m.DravonMacro1();
   const std::string text = out.Stop();
   EXPECT_NE(text.find("created the directory " + dir / "fresh/work/plots"), std::string::npos) << text;
   EXPECT_TRUE(FileExists(dir / "fresh/work/plots/tolven_8_7_6_48_2.eps"));
}

TEST_F(DravonMacro, PlotDispatchesToIt)
{
   std::unique_ptr<TTree> tree(AlignmentTree({Local(2004, 6, 1), Local(2004, 6, 2)}));
   Macro m(nullptr);
   Capture out(1);
   m.Plot(tree.get(), 0, 0);
   const std::string text = out.Stop();
   EXPECT_EQ(text.rfind("DataType=0 imacro=0\n t0 of 1 april 2004 1080777600\n", 0), 0u) << text;
   EXPECT_TRUE(FileExists(dir / "plots/tolven_8_7_6_48_2.eps"));
}

TEST_F(DravonMacro, SecondButtonOpensTheChannelBrowserOnTheTree)
{
   std::unique_ptr<TTree> tree(AlignmentTree({Local(2004, 6, 1), Local(2004, 6, 2)}));
   Macro m(nullptr);
   auto browsers = [] {
      std::vector<ChannelPlot *> found;
      TIter next(gClient->GetListOfWindows());
      while (TObject *w = next())
         if (auto *cp = dynamic_cast<ChannelPlot *>(w))
            found.push_back(cp);
      return found;
   };
   const size_t before = browsers().size();
   Capture out(1);
   m.Plot(tree.get(), 0, 1);
   const std::string text = out.Stop();
   EXPECT_EQ(text.rfind("DataType=0 imacro=1\n", 0), 0u) << text;
   ProcessEvents();
   const auto after = browsers();
   ASSERT_EQ(after.size(), before + 1);
   EXPECT_STREQ(after.back()->GetWindowName(), "Barrel Alignment Sensors");
   EXPECT_EQ(m.Canv, nullptr); // the browser draws in its own window
}

TEST(DravonMacroZone, TimeOriginFollowsTheLocalZone)
{
   setenv("TZ", "Europe/Paris", 1);
   tzset();
   Display();
   TempDir dir;
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   QuorvelSettings::Reload();
   TTree tree("tree", "empty");
   Int_t stime = 0;
   tree.Branch("stime", &stime, "stime/I");
   Macro m(nullptr);
   m.CurrentTree = &tree;
   Capture out(1);
   m.DravonMacro1();
   EXPECT_EQ(out.Stop().rfind(" t0 of 1 april 2004 1080770400\n", 0), 0u);
   setenv("TZ", "UTC", 1);
   tzset();
}
