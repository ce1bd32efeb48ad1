// The readable reports' PDF writer against the framework's: the same page
// written by both paints the same discs, and what it leaves to the
// framework's writer is written byte for byte as that writes it.
#include "ReportPdf.h"

#include "QuorvelTest.h"

#include "TCanvas.h"
#include "TColor.h"
#include "TGraph.h"
#include "TImage.h"
#include "TPDF.h"
#include "TROOT.h"
#include "TRandom3.h"
#include "TVirtualPad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

// Inflates every compressed stream of a PDF file, in file order.
const char *const kInflate = R"(import re, sys, zlib
data = open(sys.argv[1], 'rb').read()
for m in re.finditer(rb'stream\r?\n', data):
    try:
        sys.stdout.buffer.write(zlib.decompressobj().decompress(data[m.end():data.find(b'endstream', m.end())]))
        sys.stdout.buffer.write(b'\n')
    except zlib.error:
        pass
)";

class ReportPdfTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      gROOT->SetBatch(kTRUE);
      WriteFile(dir / "inflate.py", kInflate);
   }

   // Writes what canvas shows as one page with the writer W, as the report
   // writes its pages.
   template <class W>
   std::string Write(TCanvas &canvas, const std::string &name,
                     const std::function<void(TPDF &)> &more = nullptr)
   {
      const std::string file = dir / name;
      canvas.cd();
      W pdf;
      pdf.Open(file.c_str(), 112);
      canvas.cd();
      pdf.NewPage();
      canvas.Paint();
      if (more)
         more(pdf);
      gPad = nullptr; // closing would paint the current pad once more
      pdf.Close();
      gVirtualPS = nullptr;
      canvas.cd();
      return file;
   }
   std::string Content(const std::string &pdf)
   {
      std::string out;
      Shell("python3 '" + dir / "inflate.py" + "' '" + pdf + "'", &out);
      return out;
   }
   // Renders the page with ghostscript; what it said goes to *said.
   std::unique_ptr<TImage> Render(const std::string &pdf, std::string *said)
   {
      const std::string png = pdf + ".png";
      Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r300 -o '" + png + "' '" + pdf + "' 2>&1", said);
      return std::unique_ptr<TImage>(TImage::Open(png.c_str()));
   }
   TempDir dir;
};

struct Disc {
   double x = 0, y = 0, diameter = 0;
};

// The first filled circle of the framework's writer: two curves from the
// left end of its horizontal diameter to the right and back.
Disc FrameworkDisc(const std::string &content)
{
   static const std::regex curve(R"((\S+) (\S+) m \S+ \S+ \S+ \S+ (\S+) \S+ c \S+ \S+ \S+ \S+ \S+ \S+ c h f)");
   std::smatch m;
   if (!std::regex_search(content, m, curve))
      return {};
   const double left = std::stod(m[1]), right = std::stod(m[3]);
   return {(left + right) / 2, std::stod(m[2]), right - left};
}

// The first disc of ours: a zero-length round-capped stroke.
Disc OurDisc(const std::string &content)
{
   static const std::regex stroke(R"(q 1 J 1 j \[\] 0 d (\S+) w (\S+) (\S+) m \2 \3 l)");
   std::smatch m;
   if (!std::regex_search(content, m, stroke))
      return {};
   return {std::stod(m[2]), std::stod(m[3]), std::stod(m[1])};
}

TGraph *Points(int n, int seed, Style_t style, Color_t colour, Size_t size)
{
   TRandom3 random(seed);
   auto *g = new TGraph(n);
   for (int i = 0; i < n; ++i)
      g->SetPoint(i, random.Uniform(0, 1), random.Uniform(0, 1));
   g->SetMarkerStyle(style);
   g->SetMarkerColor(colour);
   g->SetMarkerSize(size);
   g->SetBit(kCanDelete);
   return g;
}

// A pixel whose colour some neighbour does not share.
bool OnEdge(const UInt_t *argb, int w, int h, int x, int y)
{
   for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
         const int nx = x + dx, ny = y + dy;
         if (nx >= 0 && ny >= 0 && nx < w && ny < h && argb[ny * w + nx] != argb[y * w + x])
            return true;
      }
   return false;
}

} // namespace

// The diameter the framework's writer paints depends on the style, the
// marker size and the canvas's size in pixels; the centre on the pad.
TEST_F(ReportPdfTest, DiscsHaveTheFrameworksDiameterAndCentre)
{
   struct Case {
      int width, height, nx, ny, pad;
      Style_t style;
      Size_t size;
   };
   const Case cases[] = {
      {1400, 990, 1, 1, 1, 20, 1.0}, {1400, 990, 5, 2, 7, 8, 0.3}, {700, 990, 2, 3, 4, 20, 2.5},
      {500, 300, 1, 1, 1, 6, 1.0},   {990, 1400, 3, 1, 2, 7, 3.0}, {640, 480, 2, 2, 3, 8, 0.7},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pad " << c.pad << " style " << c.style
                                      << " size " << c.size);
      TCanvas canvas("discs", "discs", c.width, c.height);
      canvas.Divide(c.nx, c.ny);
      canvas.cd(c.pad);
      gPad->Range(0, 0, 1, 1);
      TGraph *g = Points(1, 0, c.style, kBlue, c.size);
      g->SetPoint(0, 0.37, 0.61);
      g->Draw("P");
      const Disc theirs = FrameworkDisc(Content(Write<TPDF>(canvas, "theirs.pdf")));
      const Disc ours = OurDisc(Content(Write<quorvel::ReportPdf>(canvas, "ours.pdf")));
      ASSERT_GT(theirs.diameter, 0);
      EXPECT_NEAR(ours.diameter, theirs.diameter, 0.002);
      EXPECT_NEAR(ours.x, theirs.x, 0.006);
      EXPECT_NEAR(ours.y, theirs.y, 0.006);
   }
}

// A page of filled circles of every such style, several sizes and colours,
// with lines and other markers between them, rendered at 300 dpi: the two
// writers' pages differ only in pixels on the edge of a disc, where a true
// disc and two curves round to pixels differently (one pixel here and
// there, about one in a hundred of the markers' pixels).
TEST_F(ReportPdfTest, PagesPaintAsTheFrameworksPages)
{
   struct Pad {
      Style_t style;
      Color_t colour;
      Size_t size;
      const char *option;
   };
   const Pad pads[] = {
      {20, kRed, 0.3, "AP"},  {8, kBlue, 0.7, "AP"},     {20, kGreen + 2, 1.5, "APL"},
      {6, kMagenta, 1, "AP"}, {7, kBlack, 1, "AP"},      {21, kOrange + 1, 0.8, "AP"},
   };
   TCanvas canvas("page", "page", 1400, 990);
   canvas.Divide(3, 2);
   for (int i = 0; i < 6; ++i) {
      canvas.cd(i + 1);
      Points(300, i + 1, pads[i].style, pads[i].colour, pads[i].size)->Draw(pads[i].option);
   }
   canvas.Update();
   std::string said;
   std::unique_ptr<TImage> theirs = Render(Write<TPDF>(canvas, "theirs.pdf"), &said);
   std::unique_ptr<TImage> ours = Render(Write<quorvel::ReportPdf>(canvas, "ours.pdf"), &said);
   EXPECT_EQ(said, "");
   ASSERT_TRUE(theirs && ours);
   const int w = theirs->GetWidth(), h = theirs->GetHeight();
   ASSERT_EQ(ours->GetWidth(), UInt_t(w));
   ASSERT_EQ(ours->GetHeight(), UInt_t(h));
   const UInt_t *a = theirs->GetArgbArray(), *b = ours->GetArgbArray();
   long ink = 0, differing = 0, inside = 0;
   for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
         const UInt_t pixel = a[y * w + x];
         ink += (pixel & 0xffffff) != 0xffffff;
         if (pixel == b[y * w + x])
            continue;
         ++differing;
         inside += !OnEdge(a, w, h, x, y) && !OnEdge(b, w, h, x, y);
      }
   EXPECT_EQ(inside, 0) << "pixels that differ away from any edge";
   EXPECT_GT(ink, 100000);
   EXPECT_LT(differing, ink / 50) << ink << " pixels of ink";
}

// Markers that are no filled circles, circles of a transparent colour and
// circles of no size are written exactly as the framework writes them.
TEST_F(ReportPdfTest, OtherMarkersAreTheFrameworksOwn)
{
   struct Pad {
      Style_t style;
      Color_t colour;
      Size_t size;
   };
   const Pad pads[] = {
      {1, kBlack, 1}, {2, kRed, 1.2},  {3, kBlue, 0.8},
      {4, kGreen, 1}, {21, kCyan, 0.5}, {24, kBlack, 0.7},
      {29, kRed, 1},  {20, Color_t(TColor::GetColorTransparent(kRed, 0.4)), 1}, {20, kBlue, 0},
   };
   TCanvas canvas("others", "others", 900, 700);
   canvas.Divide(3, 3);
   for (int i = 0; i < 9; ++i) {
      canvas.cd(i + 1);
      Points(50, i + 1, pads[i].style, pads[i].colour, pads[i].size)->Draw("AP");
   }
   canvas.Update();
   const std::string theirs = Content(Write<TPDF>(canvas, "theirs.pdf"));
   ASSERT_GT(theirs.size(), 1000u);
   EXPECT_TRUE(theirs == Content(Write<quorvel::ReportPdf>(canvas, "ours.pdf")));
}

// A disc painted twice at the same written position is written once; one
// call's repeats say nothing about the next call, which may paint in
// another colour. Positions no page shows never reach the file as numbers
// a reader cannot read.
TEST_F(ReportPdfTest, RepeatsAndUnwritablePositionsAreLeftOut)
{
   TCanvas canvas("repeats", "repeats", 700, 500);
   canvas.Range(0, 0, 1, 1);
   const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
   std::string content;
   const std::string file = Write<quorvel::ReportPdf>(canvas, "ours.pdf", [&](TPDF &pdf) {
      // 1e-6 of the pad is far below a hundredth of a point.
      double x[] = {0.4, 0.2, 0.4, 0.4 + 1e-6, nan, 0.3, 0.2};
      double y[] = {0.5, 0.7, 0.5, 0.5, 0.4, inf, 0.7};
      pdf.SetMarkerStyle(20);
      pdf.SetMarkerSize(1);
      pdf.SetMarkerColor(kRed);
      pdf.DrawPolyMarker(7, x, y);
      pdf.SetMarkerColor(kBlue);
      pdf.DrawPolyMarker(1, x, y);
   });
   content = Content(file);
   static const std::regex path(R"(q 1 J 1 j \[\] 0 d \S+ w((?: \S+ \S+ m \S+ \S+ l)*) S Q)");
   std::vector<int> subpaths;
   for (auto it = std::sregex_iterator(content.begin(), content.end(), path); it != std::sregex_iterator(); ++it) {
      const std::string moves = (*it)[1];
      int n = 0;
      for (std::size_t p = moves.find(" m "); p != std::string::npos; p = moves.find(" m ", p + 1))
         ++n;
      subpaths.push_back(n);
   }
   EXPECT_EQ(subpaths, (std::vector<int>{2, 1})) << content.substr(content.find(" q 1 J"), 400);
   EXPECT_EQ(content.find("nan"), std::string::npos);
   EXPECT_EQ(content.find("inf"), std::string::npos);
   std::string said;
   EXPECT_TRUE(Render(file, &said));
   EXPECT_EQ(said, "");
}
