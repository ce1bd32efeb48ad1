// The time graph: the frame it computes and what it paints (read back from
// PostScript).
#include "QuorvelTest.h"
#include "test_channelplot_psscan.h"

#include "TimeGraph.h"

#include "TCanvas.h"
#include "TH1F.h"
#include "TROOT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace quorvel_test;

namespace {

const char *kPsRed = "1 0 0";  // line colour 2
const char *kPsBlue = "0 0 1"; // marker colour 4

struct Painted {
   psscan::Page page;
   double uxmin, uxmax, uymin, uymax; // pad range after painting
};

// Paints the graph into a fresh canvas (optionally over a frame histogram
// with the y range ylo..yhi and x range xlo..xhi) and reads the file back.
Painted PaintInto(TimeGraph *g, const char *opt, bool frame = false, double xlo = 0, double xhi = 4, double ylo = 0,
                  double yhi = 4, bool logx = false, bool logy = false)
{
   static int count = 0;
   TempDir dir;
   const std::string file = dir / ("g" + std::to_string(++count) + ".ps");
   TCanvas c(("tg" + std::to_string(count)).c_str(), "", 600, 400);
   c.SetLogx(logx);
   c.SetLogy(logy);
   std::unique_ptr<TH1F> h;
   if (frame) {
      h.reset(new TH1F(("f" + std::to_string(count)).c_str(), "", 10, xlo, xhi));
      h->SetDirectory(nullptr);
      h->SetStats(false);
      h->SetMinimum(ylo);
      h->SetMaximum(yhi);
      h->Draw("axis");
   }
   g->SetLineColor(2);
   g->SetMarkerColor(4);
   g->SetMarkerStyle(20);
   g->AppendPad(opt); // exactly this option (Draw would rewrite it)
   c.Print(file.c_str());
   Painted p;
   p.page = psscan::Scan(file);
   p.uxmin = c.GetUxmin();
   p.uxmax = c.GetUxmax();
   p.uymin = c.GetUymin();
   p.uymax = c.GetUymax();
   c.GetListOfPrimitives()->Remove(g);
   return p;
}

class TimeGraphTest : public ::testing::Test {
protected:
   void SetUp() override { Display(); }
};

} // namespace

TEST_F(TimeGraphTest, OnePointFrameRanges)
{
   struct Case {
      double x, y;
      bool logx;
      double uxmin, uxmax, uymin, uymax; // in pad coordinates
   } cases[] = {
      // Upper limits raised by 1, then 10 % of the width on both sides.
      {5, 3, false, 4.9, 6.1, 2.9, 4.1},
      // A lower x limit that would become negative stops at 0 ...
      {0.05, 3, false, 0, 1.15, 2.9, 4.1},
      // ... and at 0.9 x on a logarithmic x axis.
      {0.05, 3, true, std::log10(0.9 * 0.05), std::log10(1.15), 2.9, 4.1},
   };
   for (const Case &k : cases) {
      SCOPED_TRACE(testing::Message() << "x=" << k.x << " logx=" << k.logx);
      TimeGraph g(1, &k.x, &k.y);
      Painted p = PaintInto(&g, "AP", false, 0, 0, 0, 0, k.logx);
      EXPECT_NEAR(p.uxmin, k.uxmin, 1e-9);
      EXPECT_NEAR(p.uxmax, k.uxmax, 1e-9);
      EXPECT_NEAR(p.uymin, k.uymin, 1e-9);
      EXPECT_NEAR(p.uymax, k.uymax, 1e-9);
      EXPECT_EQ(p.page.Lines(kPsRed), 1u);
      EXPECT_EQ(p.page.Markers(kPsBlue), 1u);
      ASSERT_NE(g.GetHistogram(), nullptr);
      EXPECT_EQ(g.GetHistogram()->GetDirectory(), nullptr);
   }
}

TEST_F(TimeGraphTest, LinesSpanThePadOverAnotherFrameAndOnlyPointsInsideGetMarkers)
{
   // Frame 0..4 in x and y; the second point lies above it, the fourth and
   // fifth exactly on the left and right edges, the last outside in x.
   const double x[] = {1, 2, 3, 0, 4, 5};
   const double y[] = {1, 5, 2, 3, 3, 1};
   TimeGraph g(6, x, y);
   Painted p = PaintInto(&g, "p", true);
   EXPECT_EQ(p.page.Lines(kPsRed), 5u);    // all but x=5
   EXPECT_EQ(p.page.Markers(kPsBlue), 4u); // neither y=5 nor x=5
   // Every red line runs from the lower to the upper edge of the frame.
   ASSERT_FALSE(p.page.frames.empty());
   const psscan::Box frame = p.page.frames.back();
   for (const auto &s : p.page.vlines) {
      if (s.colour != kPsRed)
         continue;
      EXPECT_NEAR(s.y, frame.y, 1);
      EXPECT_NEAR(s.len, frame.h, 1);
   }
}

TEST_F(TimeGraphTest, OptionLetters)
{
   const double x[] = {1, 2, 3};
   const double y[] = {1, 2, 3};
   struct Case {
      const char *opt;
      size_t lines, markers;
      bool anyRed; // anything stroked in the line colour
   } cases[] = {
      {"SAMEp", 3, 3, true},                    // "SAME" removed, "p" stays
      {"P", 3, 3, true},     {"l", 0, 0, true}, // polyline, no vertical lines
      {"a", 0, 0, false},                       // no drawing letter: nothing at all
      {"same", 0, 0, false},                    // likewise once "SAME" is gone
   };
   for (const Case &k : cases) {
      SCOPED_TRACE(k.opt);
      TimeGraph g(3, x, y);
      Painted p = PaintInto(&g, k.opt, true);
      EXPECT_EQ(p.page.Lines(kPsRed), k.lines);
      EXPECT_EQ(p.page.Markers(kPsBlue), k.markers);
      EXPECT_EQ(p.page.strokesByColour[kPsRed] > 0, k.anyRed);
   }
}

TEST_F(TimeGraphTest, EmptyOptionDrawsAPolylineAndAxisOnlyOptionDrawsNoAxes)
{
   const double x[] = {1, 2, 3};
   const double y[] = {1, 2, 3};
   TimeGraph g(3, x, y);
   TempDir dir;
   TCanvas c("direct", "", 600, 400);
   c.Range(0, 0, 4, 4);
   for (const char *opt : {"", "a"}) {
      SCOPED_TRACE(opt);
      const std::string file = dir / (std::string("o") + (*opt ? opt : "empty") + ".ps");
      c.Clear();
      c.Range(0, 0, 4, 4);
      g.SetLineColor(2);
      g.AppendPad(opt);
      c.Modified();
      c.Print(file.c_str());
      psscan::Page page = psscan::Scan(file);
      if (*opt) {
         EXPECT_EQ(page.strokesByColour[kPsRed], 0u);
         EXPECT_TRUE(page.vlines.empty()); // no axis either
      } else {
         EXPECT_GT(page.strokesByColour[kPsRed], 0u);
         EXPECT_TRUE(page.vlines.empty());
      }
      c.GetListOfPrimitives()->Remove(&g);
   }
}

TEST_F(TimeGraphTest, StarOptionSetsMarkerStyleThreeThatStays)
{
   const double x[] = {1, 2, 3};
   const double y[] = {1, 2, 3};
   TimeGraph g(3, x, y);
   g.SetMarkerStyle(20);
   Painted p = PaintInto(&g, "*P", true);
   EXPECT_EQ(g.GetMarkerStyle(), 3);
   EXPECT_EQ(p.page.Lines(kPsRed), 3u);
   // Stars and "P" markers: two sets of three.
   EXPECT_EQ(p.page.Markers(kPsBlue), 6u);
}

TEST_F(TimeGraphTest, NoPointsIsAnErrorAndPaintsNothing)
{
   TCanvas c("none", "", 200, 200);
   c.cd();
   TimeGraph g;
   Capture err(2);
   g.PaintGraph(0, nullptr, nullptr, "P");
   const std::string text = err.Stop();
   EXPECT_NE(text.find("PaintGraph"), std::string::npos) << text;
   EXPECT_NE(text.find("illegal number of points (0)"), std::string::npos) << text;
}

TEST_F(TimeGraphTest, OnLogarithmicAxesEachLineStandsAtItsMarker)
{
   const double x[] = {2, 10, 50};
   const double y[] = {2, 10, 50};
   TimeGraph g(3, x, y);
   Painted p = PaintInto(&g, "p", true, 1, 100, 1, 100, true, true);
   ASSERT_EQ(p.page.Lines(kPsRed), 3u);
   ASSERT_EQ(p.page.Markers(kPsBlue), 3u);
   std::vector<long> lx, mx;
   for (auto &s : p.page.vlines)
      if (s.colour == kPsRed)
         lx.push_back(s.x);
   for (auto &m : p.page.markers)
      mx.push_back(m.x);
   for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(lx[i], mx[i], 1) << i;
}

TEST_F(TimeGraphTest, DenseSeriesPaintsEveryMarkerAndLinesAcrossTheWholeRange)
{
   // Far more points than device pixels: every marker is still painted and
   // lines still cover the range from the first to the last point.
   const int n = 200000;
   std::vector<double> x(n), y(n);
   for (int i = 0; i < n; ++i) {
      x[i] = 1 + 2.0 * i / (n - 1);
      y[i] = 1 + (i % 7) * 0.3;
   }
   TimeGraph g(n, x.data(), y.data());
   Painted p = PaintInto(&g, "p", true);
   EXPECT_GT(p.page.Lines(kPsRed), 500u);
   long lo = 1L << 30, hi = -(1L << 30);
   for (auto &s : p.page.vlines)
      if (s.colour == kPsRed) {
         lo = std::min(lo, s.x);
         hi = std::max(hi, s.x);
      }
   long mlo = 1L << 30, mhi = -(1L << 30);
   for (auto &m : p.page.markers) {
      mlo = std::min(mlo, m.x);
      mhi = std::max(mhi, m.x);
   }
   EXPECT_NEAR(lo, mlo, 2);
   EXPECT_NEAR(hi, mhi, 2);
}

TEST_F(TimeGraphTest, CurveBarAndRotatedOptionsPaintInTheLineColourWithoutVerticalLines)
{
   const double x[] = {1, 2, 3, 4};
   const double y[] = {1, 3, 2, 3.5};
   struct Case {
      const char *opt;
      bool stroked, filled;
   } cases[] = {
      {"AC", true, false}, {"ACF", false, true}, {"AL", true, false},  {"ALR", true, false}, {"ACR", true, false},
      {"AF", false, true}, {"AB", false, true},  {"AB1", false, true}, {"ABR", false, true},
   };
   for (const Case &k : cases) {
      const char *opt = k.opt;
      SCOPED_TRACE(opt);
      TimeGraph g(4, x, y);
      g.SetFillColor(2);
      Painted p = PaintInto(&g, opt);
      EXPECT_EQ(p.page.Lines(kPsRed), 0u);
      EXPECT_TRUE(p.page.markers.empty());
      EXPECT_EQ(p.page.strokesByColour[kPsRed] > 0, k.stroked);
      EXPECT_EQ(p.page.fillsByColour[kPsRed] > 0, k.filled);
   }
}
