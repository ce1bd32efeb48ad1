#include "TimeGraph.h"

#include "TAxis.h"
#include "TDirectory.h"
#include "TF1.h"
#include "TH1F.h"
#include "TList.h"
#include "TMath.h"
#include "TStyle.h"
#include "TVirtualPad.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

ClassImp(TimeGraph);

namespace {

// Work buffers of one painting: the points in user coordinates and the
// same points in pad coordinates (decimal logarithm on logarithmic axes).
// One block per painting, sized for the largest use (bars and curves need
// at most 2n + 10 entries), so painting never allocates per point.
struct WorkArrays {
   std::unique_ptr<double[]> block;
   double *gxwork, *gywork, *gxworkl, *gyworkl;

   explicit WorkArrays(Int_t n)
   {
      const size_t size = 2 * static_cast<size_t>(n) + 10;
      block.reset(new double[4 * size]);
      gxwork = block.get();
      gywork = gxwork + size;
      gxworkl = gywork + size;
      gyworkl = gxworkl + size;
   }

   // Pad coordinate of one x (y) value: the logarithm on a logarithmic axis;
   // a value that has none goes to the pad's lower edge.
   static double LogX(double v, bool logx)
   {
      if (!logx)
         return v;
      return v > 0 ? std::log10(v) : gPad->GetX1();
   }
   static double LogY(double v, bool logy)
   {
      if (!logy)
         return v;
      return v > 0 ? std::log10(v) : gPad->GetY1();
   }

   // Converts entries [from, to) of the user arrays into the pad arrays;
   // opt != 0 leaves y unconverted.
   void ComputeLogs(Int_t from, Int_t to, Int_t opt)
   {
      const bool logx = gPad->GetLogx(), logy = !opt && gPad->GetLogy();
      for (Int_t i = from; i < to; ++i) {
         gxworkl[i] = LogX(gxwork[i], logx);
         gyworkl[i] = LogY(gywork[i], logy);
      }
   }
   void ComputeLogs(Int_t npoints, Int_t opt) { ComputeLogs(0, npoints, opt); }
};

// Smooth curve through n points given in pad coordinates.  Draw type 1 is
// a curve, 1001 a filled curve; 10 more exchanges the roles of x and y.
// The curve is a centripetal Catmull-Rom spline computed in the pad's
// normalised coordinates, so that it neither loops nor overshoots much and
// does not depend on the units of the two axes.
void SmoothCurve(Int_t n, const double *x, const double *y, Int_t drawtype)
{
   if (n < 2)
      return;
   const bool fill = drawtype >= 1000;
   const bool rotated = (drawtype % 1000) >= 10;
   const double *px = rotated ? y : x;
   const double *py = rotated ? x : y;

   const double sx = std::abs(gPad->GetX2() - gPad->GetX1()) > 0 ? gPad->GetX2() - gPad->GetX1() : 1.;
   const double sy = std::abs(gPad->GetY2() - gPad->GetY1()) > 0 ? gPad->GetY2() - gPad->GetY1() : 1.;

   // Points without consecutive duplicates (a zero-length chord has no direction).
   std::vector<double> u, v;
   u.reserve(n);
   v.reserve(n);
   for (Int_t i = 0; i < n; ++i) {
      const double a = px[i] / sx, b = py[i] / sy;
      if (!u.empty() && u.back() == a && v.back() == b)
         continue;
      u.push_back(a);
      v.push_back(b);
   }
   const size_t m = u.size();
   std::vector<double> cx, cy;
   cx.reserve(m * 8 + 2);
   cy.reserve(m * 8 + 2);
   if (m < 2) {
      cx.push_back(u[0] * sx);
      cy.push_back(v[0] * sy);
   } else {
      const double pixw = std::max(1, gPad->GetWw() > 0 ? static_cast<int>(gPad->GetWw() * gPad->GetAbsWNDC()) : 500);
      const double pixh = std::max(1, gPad->GetWh() > 0 ? static_cast<int>(gPad->GetWh() * gPad->GetAbsHNDC()) : 500);
      // The centripetal parameter step between two points.
      auto dist = [](double ax, double ay, double bx, double by) {
         const double dx = bx - ax, dy = by - ay;
         return std::sqrt(std::sqrt(dx * dx + dy * dy));
      };
      cx.push_back(u[0] * sx);
      cy.push_back(v[0] * sy);
      for (size_t i = 0; i + 1 < m; ++i) {
         // Neighbours, mirrored at the ends.
         const size_t i1 = i, i2 = i + 1;
         double x0, y0, x3, y3;
         if (i == 0) {
            x0 = 2 * u[0] - u[1];
            y0 = 2 * v[0] - v[1];
         } else {
            x0 = u[i - 1];
            y0 = v[i - 1];
         }
         if (i2 + 1 < m) {
            x3 = u[i2 + 1];
            y3 = v[i2 + 1];
         } else {
            x3 = 2 * u[i2] - u[i1];
            y3 = 2 * v[i2] - v[i1];
         }
         const double x1 = u[i1], y1 = v[i1], x2 = u[i2], y2 = v[i2];
         const double t0 = 0;
         const double t1 = t0 + std::max(dist(x0, y0, x1, y1), 1e-12);
         const double t2 = t1 + dist(x1, y1, x2, y2);
         const double t3 = t2 + std::max(dist(x2, y2, x3, y3), 1e-12);
         // Steps by the chord's length on screen, a few pixels each.
         const double lenpix = std::hypot((x2 - x1) * pixw, (y2 - y1) * pixh);
         const int steps = std::max(1, std::min(64, static_cast<int>(lenpix / 3.)));
         for (int s = 1; s <= steps; ++s) {
            const double t = t1 + (t2 - t1) * s / steps;
            // The point at t between a (at ta) and b (at tb).
            auto mix = [t](double ta, double tb, double a, double b) {
               return (tb - t) / (tb - ta) * a + (t - ta) / (tb - ta) * b;
            };
            const double a1x = mix(t0, t1, x0, x1), a1y = mix(t0, t1, y0, y1);
            const double a2x = mix(t1, t2, x1, x2), a2y = mix(t1, t2, y1, y2);
            const double a3x = mix(t2, t3, x2, x3), a3y = mix(t2, t3, y2, y3);
            const double b1x = mix(t0, t2, a1x, a2x), b1y = mix(t0, t2, a1y, a2y);
            const double b2x = mix(t1, t3, a2x, a3x), b2y = mix(t1, t3, a2y, a3y);
            const double cxv = mix(t1, t2, b1x, b2x), cyv = mix(t1, t2, b1y, b2y);
            cx.push_back(cxv * sx);
            cy.push_back(cyv * sy);
         }
      }
   }
   const Int_t nc = static_cast<Int_t>(cx.size());
   if (fill) {
      gPad->PaintFillArea(nc, cx.data(), cy.data());
      if (gStyle->GetDrawBorder())
         gPad->PaintPolyLine(nc, cx.data(), cy.data());
   } else if (nc > 1) {
      gPad->PaintPolyLine(nc, cx.data(), cy.data());
   }
}

} // namespace

TimeGraph::TimeGraph(Int_t n, const Double_t *x, const Double_t *y) : TGraph(n, x, y) {}

void TimeGraph::Paint(Option_t *option)
{
   PaintGraph(fNpoints, fX, fY, option);

   // The graph's functions (fits) on top, as for a plain graph.
   if (fFunctions) {
      TIter next(fFunctions);
      while (TObject *obj = next()) {
         if (obj->InheritsFrom(TF1::Class())) {
            if (!obj->TestBit(TF1::kNotDraw))
               obj->Paint("lsame");
         } else {
            obj->Paint();
         }
      }
   }
}

namespace {

// The letters of a draw option (upper-cased, "SAME" removed).
struct DrawOptions {
   bool line, fill, axis, curve, star, mark, bar, rotated, one, curveFill = false;
};

DrawOptions ReadOptions(Option_t *option, bool &nothingToDraw)
{
   TString opt = option ? option : "";
   const bool empty = opt.IsNull();
   opt.ToUpper();
   opt.ReplaceAll("SAME", "");
   DrawOptions o{opt.Contains("L"), opt.Contains("F"), opt.Contains("A"), opt.Contains("C"), opt.Contains("*"),
                 opt.Contains("P"), opt.Contains("B"), opt.Contains("R"), opt.Contains("1")};
   nothingToDraw = false;
   if (!o.line && !o.fill && !o.curve && !o.star && !o.mark && !o.bar) {
      // An empty option is a polyline; one with nothing drawable draws nothing.
      nothingToDraw = !empty;
      o.line = empty;
   }
   if (o.curve && o.fill) {
      o.curveFill = true;
      o.fill = false;
   }
   return o;
}

// The drawing range of the pad: rw* in pad coordinates, ux* and the minimum
// and maximum in user coordinates.
struct DrawRange {
   Double_t rwxmin, rwxmax, rwymin, rwymax, uxmin, uxmax, minimum, maximum;
};

// The third coordinate is never logarithmic here.
const Int_t kOptionZ = 0;

struct Points {
   Int_t n;
   const Double_t *x, *y;
};

void PaintLineOrFill(const Points &p, const DrawOptions &o, WorkArrays &w)
{
   std::copy(p.x, p.x + p.n, w.gxwork);
   std::copy(p.y, p.y + p.n, w.gywork);
   w.ComputeLogs(p.n, kOptionZ);
   double *px = o.rotated ? w.gyworkl : w.gxworkl;
   double *py = o.rotated ? w.gxworkl : w.gyworkl;
   if (o.fill) {
      gPad->PaintFillArea(p.n, px, py);
      if (gStyle->GetDrawBorder())
         gPad->PaintPolyLine(p.n, px, py);
   } else {
      gPad->PaintPolyLine(p.n, px, py);
   }
}

// Smooth curve, split into runs where it leaves the drawing range.
void PaintCurve(const Points &p, const DrawOptions &o, const DrawRange &r, WorkArrays &w)
{
   Int_t drawtype = o.curveFill ? 1001 : 1;
   if (o.rotated)
      drawtype += 10;
   Int_t npt = 0;
   // The run so far leaves the drawing range: paint it, and start the next
   // run from its last point.
   auto restartRun = [&]() {
      if (npt > 2)
         SmoothCurve(npt, w.gxworkl, w.gyworkl, drawtype);
      w.gxwork[0] = w.gxwork[npt - 1];
      w.gywork[0] = w.gywork[npt - 1];
      w.gxworkl[0] = w.gxworkl[npt - 1];
      w.gyworkl[0] = w.gyworkl[npt - 1];
      npt = 1;
   };
   // One more point: only it needs converting, the run's earlier points
   // are unchanged.
   auto addPoint = [&](Int_t i) {
      w.gxwork[npt] = p.x[i];
      w.gywork[npt] = p.y[i];
      ++npt;
      w.ComputeLogs(npt - 1, npt, kOptionZ);
   };
   if (!o.rotated) {
      Int_t nloop = p.n;
      if (o.curveFill && (p.x[0] != p.x[p.n - 1] || p.y[0] != p.y[p.n - 1]))
         ++nloop;
      for (Int_t i = 0; i < nloop; ++i) {
         if (i >= p.n) {
            w.gxwork[npt] = w.gxwork[0];
            w.gywork[npt] = w.gywork[0];
         } else {
            addPoint(i);
         }
         const Double_t yy = w.gyworkl[npt - 1];
         if (yy < r.rwymin || yy > r.rwymax)
            restartRun();
      }
   } else {
      for (Int_t i = 0; i < p.n; ++i) {
         if (p.y[i] < r.minimum || p.y[i] > r.maximum || p.x[i] < r.uxmin || p.x[i] > r.uxmax)
            continue;
         addPoint(i);
         if (w.gxworkl[npt - 1] < r.rwxmin || w.gxworkl[npt - 1] > r.rwxmax)
            restartRun();
      }
   }
   if (npt > 1) {
      w.ComputeLogs(npt, kOptionZ);
      SmoothCurve(npt, w.gxworkl, w.gyworkl, drawtype);
   }
}

// The points inside the frame, painted with the current marker.
void PaintMarkersInFrame(const Points &p, const DrawOptions &o, const DrawRange &r, WorkArrays &w)
{
   Int_t npt = 0;
   for (Int_t i = 0; i < p.n; ++i) {
      if (p.y[i] >= r.minimum && p.y[i] <= r.maximum && p.x[i] >= r.uxmin && p.x[i] <= r.uxmax) {
         w.gxwork[npt] = p.x[i];
         w.gywork[npt] = p.y[i];
         ++npt;
      }
   }
   if (npt > 0) {
      w.ComputeLogs(npt, kOptionZ);
      gPad->PaintPolyMarker(npt, o.rotated ? w.gyworkl : w.gxworkl, o.rotated ? w.gxworkl : w.gyworkl);
   }
}

// Each point inside the x range is first marked by a vertical line through
// the whole y range, then the markers go on top. The lines go to the pad as
// one batch of segments: on a logarithmic axis their ends are converted like
// the points, so that a line stands where its marker does. Lines closer
// together than a fraction of a device pixel would paint the same picture,
// so only the first of each such column is sent: painting a dense series
// then costs about as much as its markers.
void PaintMarksWithLines(const Points &p, const DrawOptions &o, const DrawRange &r, WorkArrays &w)
{
   const bool logx = gPad->GetLogx(), logy = gPad->GetLogy();
   const double ylo = WorkArrays::LogY(r.minimum, logy);
   const double yhi = WorkArrays::LogY(r.maximum, logy);
   const double padPixels = gPad->GetWw() * gPad->GetAbsWNDC();
   const Int_t ncol = static_cast<Int_t>(std::min(1 << 20, std::max(4000, static_cast<int>(16 * padPixels))));
   const double colScale = r.rwxmax > r.rwxmin ? ncol / (r.rwxmax - r.rwxmin) : 0.;
   std::vector<unsigned char> taken(p.n > 2 * ncol ? ncol : 0, 0);
   Int_t nseg = 0;
   for (Int_t i = 0; i < p.n; ++i) {
      if (p.x[i] < r.uxmin || p.x[i] > r.uxmax)
         continue;
      const double xl = WorkArrays::LogX(p.x[i], logx);
      if (!taken.empty()) {
         Int_t col = static_cast<Int_t>((xl - r.rwxmin) * colScale);
         col = std::max(0, std::min(ncol - 1, col));
         if (taken[col])
            continue;
         taken[col] = 1;
      }
      w.gxworkl[2 * nseg] = xl;
      w.gxworkl[2 * nseg + 1] = xl;
      w.gyworkl[2 * nseg] = ylo;
      w.gyworkl[2 * nseg + 1] = yhi;
      ++nseg;
   }
   if (nseg > 0)
      gPad->PaintSegments(nseg, w.gxworkl, w.gyworkl);
   PaintMarkersInFrame(p, o, r, w);
}

void PaintBars(const Points &p, const DrawOptions &o, const DrawRange &r, WorkArrays &w)
{
   const double *v = o.rotated ? p.y : p.x;
   const double vmin = *std::min_element(v, v + p.n);
   const double vmax = *std::max_element(v, v + p.n);
   const double bdelta = (vmax - vmin) / p.n;
   const double dbar = 0.5 * bdelta * gStyle->GetBarWidth();
   if (o.rotated) {
      const double xleft = std::max(0., r.uxmin);
      for (Int_t i = 0; i < p.n; ++i) {
         w.gxwork[0] = xleft;
         w.gywork[0] = p.y[i] - dbar;
         w.gxwork[1] = p.x[i];
         w.gywork[1] = p.y[i] + dbar;
         w.ComputeLogs(2, kOptionZ);
         gPad->PaintBox(w.gxworkl[0], w.gyworkl[0], w.gxworkl[1], w.gyworkl[1]);
      }
      return;
   }
   const double ylow = gPad->PadtoY(r.rwymin);
   const double bottom = o.one ? ylow : std::max(0., ylow);
   for (Int_t i = 0; i < p.n; ++i) {
      const double xlow = p.x[i] - dbar, xhigh = p.x[i] + dbar;
      if (xlow < r.uxmin || xhigh > r.uxmax)
         continue;
      w.gxwork[0] = xlow;
      w.gywork[0] = bottom;
      w.gxwork[1] = xhigh;
      w.gywork[1] = p.y[i];
      w.ComputeLogs(2, kOptionZ);
      if (w.gyworkl[0] < r.rwymin)
         w.gyworkl[0] = r.rwymin;
      if (w.gyworkl[1] < r.rwymin)
         continue;
      if (w.gyworkl[1] > r.rwymax)
         w.gyworkl[1] = r.rwymax;
      if (w.gyworkl[0] > r.rwymax)
         continue;
      gPad->PaintBox(w.gxworkl[0], w.gyworkl[0], w.gxworkl[1], w.gyworkl[1]);
   }
}

// Limits that a logarithmic axis can show, and no negative lower limit for
// data that has none.
void FitLogarithmicAxes(DrawRange &r)
{
   const bool logx = gPad->GetLogx(), logy = gPad->GetLogy();
   if (r.uxmin < 0 && r.rwxmin >= 0)
      r.uxmin = logx ? 0.9 * r.rwxmin : 0;
   if (r.uxmax > 0 && r.rwxmax <= 0)
      r.uxmax = logx ? 1.1 * r.rwxmax : 0;
   if (r.minimum < 0 && r.rwymin >= 0)
      r.minimum = logy ? 0.9 * r.rwymin : 0;
   if (r.minimum <= 0 && logy)
      r.minimum = 0.001 * r.maximum;
   if (r.uxmin <= 0 && logx)
      r.uxmin = r.uxmax > 1000 ? 1 : 0.001 * r.uxmax;
}

} // namespace

Bool_t TimeGraph::PaintFrame(Int_t npoints, const Double_t *x, const Double_t *y)
{
   DrawRange r;
   if (fHistogram) {
      r.rwxmin = gPad->GetUxmin();
      r.rwxmax = gPad->GetUxmax();
      r.rwymin = gPad->GetUymin();
      r.rwymax = gPad->GetUymax();
      r.minimum = fHistogram->GetMinimumStored();
      r.maximum = fHistogram->GetMaximumStored();
      if (r.minimum == -1111) {
         r.minimum = fHistogram->GetYaxis()->GetXmin();
         fHistogram->SetMinimum(r.minimum);
      }
      if (r.maximum == -1111) {
         r.maximum = fHistogram->GetYaxis()->GetXmax();
         fHistogram->SetMaximum(r.maximum);
      }
      r.uxmin = gPad->PadtoX(r.rwxmin);
      r.uxmax = gPad->PadtoX(r.rwxmax);
   } else {
      r.rwxmin = *std::min_element(x, x + npoints);
      r.rwxmax = *std::max_element(x, x + npoints);
      r.rwymin = *std::min_element(y, y + npoints);
      r.rwymax = *std::max_element(y, y + npoints);
      ComputeRange(r.rwxmin, r.rwymin, r.rwxmax, r.rwymax);
      if (r.rwxmin == r.rwxmax)
         r.rwxmax += 1.;
      if (r.rwymin == r.rwymax)
         r.rwymax += 1.;
      const Double_t dx = 0.1 * (r.rwxmax - r.rwxmin);
      const Double_t dy = 0.1 * (r.rwymax - r.rwymin);
      r.uxmin = r.rwxmin - dx;
      r.uxmax = r.rwxmax + dx;
      r.minimum = r.rwymin - dy;
      r.maximum = r.rwymax + dy;
   }
   if (fMinimum != -1111)
      r.rwymin = r.minimum = fMinimum;
   if (fMaximum != -1111)
      r.rwymax = r.maximum = fMaximum;
   FitLogarithmicAxes(r);
   r.rwymin = r.minimum;
   r.rwymax = r.maximum;

   if (!fHistogram) {
      const Int_t nbins = std::max(100, fNpoints);
      {
         TDirectory::TContext keep(nullptr); // never registered in a directory
         fHistogram = new TH1F(GetName(), GetTitle(), nbins, r.uxmin, r.uxmax);
      }
      if (!fHistogram)
         return kFALSE;
      fHistogram->SetMinimum(r.rwymin);
      fHistogram->SetMaximum(r.rwymax);
      fHistogram->SetBit(TH1::kNoStats);
      fHistogram->GetYaxis()->SetLimits(r.rwymin, r.rwymax);
      fHistogram->SetDirectory(nullptr);
   }
   // "axis": the frame and its axes only (a bare "a" would hide the axes).
   fHistogram->Paint("axis");
   return kTRUE;
}

void TimeGraph::PaintFitStatistics()
{
   if (!fFunctions)
      return;
   TIter next(fFunctions);
   while (TObject *obj = next()) {
      if (obj->InheritsFrom(TF1::Class())) {
         PaintStats(static_cast<TF1 *>(obj));
         return;
      }
   }
}

void TimeGraph::PaintGraph(Int_t npoints, const Double_t *x, const Double_t *y, Option_t *option)
{
   if (npoints < 1) {
      Error("PaintGraph", "illegal number of points (%d)", npoints);
      return;
   }
   if (!gPad)
      return;
   bool nothingToDraw = false;
   const DrawOptions o = ReadOptions(option, nothingToDraw);
   if (nothingToDraw)
      return;
   if (o.star)
      SetMarkerStyle(3);
   if (o.axis && !PaintFrame(npoints, x, y))
      return;

   // Clipping follows the graph.
   gPad->SetBit(TGraph::kClipFrame, TestBit(TGraph::kClipFrame));
   PaintFitStatistics();

   DrawRange r;
   r.rwxmin = gPad->GetUxmin();
   r.rwxmax = gPad->GetUxmax();
   r.rwymin = gPad->GetUymin();
   r.rwymax = gPad->GetUymax();
   r.uxmin = gPad->PadtoX(r.rwxmin);
   r.uxmax = gPad->PadtoX(r.rwxmax);
   r.maximum = fHistogram ? fHistogram->GetMaximum() : gPad->PadtoY(r.rwymax);
   r.minimum = fHistogram ? fHistogram->GetMinimum() : gPad->PadtoY(r.rwymin);

   TAttLine::Modify();
   TAttFill::Modify();
   TAttMarker::Modify();

   WorkArrays w(npoints);
   const Points p{npoints, x, y};
   if (o.line || o.fill)
      PaintLineOrFill(p, o, w);
   if (o.curve)
      PaintCurve(p, o, r, w);
   if (o.star) {
      SetMarkerStyle(3);
      TAttMarker::Modify();
      PaintMarkersInFrame(p, o, r, w);
   }
   if (o.mark)
      PaintMarksWithLines(p, o, r, w);
   if (o.bar)
      PaintBars(p, o, r, w);

   gPad->ResetBit(TGraph::kClipFrame);
}
