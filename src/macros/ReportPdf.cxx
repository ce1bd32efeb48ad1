#include "ReportPdf.h"

#include "TColor.h"
#include "TROOT.h"
#include "TVirtualPad.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace quorvel {

namespace {

// The framework's filled circles and the size it paints them at: a number
// of the canvas's pixels for each unit of marker size, or a fixed size on
// paper.
struct DiscStyle {
   Style_t style;
   double pixelsPerSize;
   double points;
};
const DiscStyle kDiscStyles[] = {
   {6, 0, 1.5},
   {7, 0, 3.0},
   {8, 8, 0},
   {20, 8, 0},
};

const DiscStyle *FindDiscStyle(Style_t style)
{
   for (const DiscStyle &d : kDiscStyles)
      if (d.style == style)
         return &d;
   return nullptr;
}

// Points this far off the page are painted nowhere; their hundredths would
// no longer fit the key of a position.
constexpr double kFar = 1e7;

// A position on the page in hundredths of a point: two markers with equal
// keys are written with equal numbers.
bool InHundredths(double points, std::int64_t &key)
{
   if (!(std::fabs(points) < kFar))
      return false;
   key = std::llround(points * 100);
   return true;
}

// One piece of the page description, handed to the writer whole: the
// framework's writer copies it up to its terminating zero.
class Words {
public:
   void Number(double v, int decimals)
   {
      if (Space())
         fLength = std::to_chars(fText + fLength, fText + kSize - 1, v, std::chars_format::fixed, decimals).ptr - fText;
   }
   // A length or position given in hundredths of a point.
   void Points(std::int64_t hundredths) { Number(hundredths / 100.0, 2); }
   void Word(const char *word)
   {
      if (Space())
         while (*word && fLength < kSize - 1)
            fText[fLength++] = *word++;
   }
   void WriteTo(TVirtualPS &ps)
   {
      fText[fLength] = 0;
      ps.PrintFast(fLength, fText);
      fLength = 0;
   }

private:
   // A blank before the next word; false when the piece is full (two
   // markers' words fit many times over).
   bool Space()
   {
      if (fLength >= kSize - 2)
         return false;
      fText[fLength++] = ' ';
      return true;
   }
   static constexpr int kSize = 96;
   char fText[kSize];
   int fLength = 0;
};

} // namespace

double ReportPdf::DiscDiameter()
{
   const DiscStyle *disc = FindDiscStyle(fMarkerStyle);
   const TColor *colour = gROOT->GetColor(fMarkerColor);
   // Overlapping discs of one path are painted once: a transparent colour
   // would look lighter where markers overlap than the framework paints it.
   if (!disc || !gPad || !colour || colour->GetAlpha() < 1)
      return 0;
   if (disc->pixelsPerSize == 0)
      return disc->points;
   const double padPixels = gPad->GetWw() * gPad->GetAbsWNDC();
   if (padPixels <= 0)
      return 0;
   return UtoPDF(disc->pixelsPerSize * fMarkerSize / padPixels) - UtoPDF(0);
}

void ReportPdf::DrawPolyMarker(Int_t n, Float_t *x, Float_t *y)
{
   DrawMarkers(n, x, y);
}

void ReportPdf::DrawPolyMarker(Int_t n, Double_t *x, Double_t *y)
{
   DrawMarkers(n, x, y);
}

template <typename T>
void ReportPdf::DrawMarkers(Int_t n, T *x, T *y)
{
   const double diameter = DiscDiameter();
   if (diameter > 0)
      DrawDiscs(n, x, y, diameter);
   else
      TPDF::DrawPolyMarker(n, x, y);
}

// One stroke of degenerate subpaths "x y m x y l" in a saved graphics
// state, so the writer's own record of line width, cap, join and dash stays
// true afterwards. The colour is set as the framework's writer sets it, for
// stroking and filling alike.
template <typename T>
void ReportPdf::DrawDiscs(Int_t n, const T *x, const T *y, double diameter)
{
   if (n <= 0)
      return;
   SetColor(Int_t(fMarkerColor));
   Words words;
   words.Word("q 1 J 1 j [] 0 d");
   words.Number(diameter, 4);
   words.Word("w");
   words.WriteTo(*this);

   std::unordered_set<std::uint64_t> written;
   written.reserve(n);
   for (Int_t i = 0; i < n; ++i) {
      std::int64_t hx = 0, hy = 0;
      if (!InHundredths(XtoPDF(x[i]), hx) || !InHundredths(YtoPDF(y[i]), hy))
         continue;
      if (!written.insert((std::uint64_t(std::uint32_t(hx)) << 32) | std::uint32_t(hy)).second)
         continue;
      words.Points(hx);
      words.Points(hy);
      words.Word("m");
      words.Points(hx);
      words.Points(hy);
      words.Word("l");
      words.WriteTo(*this);
   }
   words.Word("S Q");
   words.WriteTo(*this);
}

} // namespace quorvel
