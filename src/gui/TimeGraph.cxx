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
      auto knot = [&](size_t i, size_t j) {
         const double dx = u[j] - u[i], dy = v[j] - v[i];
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
         auto dist = [](double ax, double ay, double bx, double by) {
            const double dx = bx - ax, dy = by - ay;
            return std::sqrt(std::sqrt(dx * dx + dy * dy));
         };
         const double t0 = 0;
         const double t1 = t0 + std::max(dist(x0, y0, x1, y1), 1e-12);
         const double t2 = t1 + knot(i1, i2);
         const double t3 = t2 + std::max(dist(x2, y2, x3, y3), 1e-12);
         // Steps by the chord's length on screen, a few pixels each.
         const double lenpix = std::hypot((x2 - x1) * pixw, (y2 - y1) * pixh);
         const int steps = std::max(1, std::min(64, static_cast<int>(lenpix / 3.)));
         for (int s = 1; s <= steps; ++s) {
            const double t = t1 + (t2 - t1) * s / steps;
            const double a1x = (t1 - t) / (t1 - t0) * x0 + (t - t0) / (t1 - t0) * x1;
            const double a1y = (t1 - t) / (t1 - t0) * y0 + (t - t0) / (t1 - t0) * y1;
            const double a2x = (t2 - t) / (t2 - t1) * x1 + (t - t1) / (t2 - t1) * x2;
            const double a2y = (t2 - t) / (t2 - t1) * y1 + (t - t1) / (t2 - t1) * y2;
            const double a3x = (t3 - t) / (t3 - t2) * x2 + (t - t2) / (t3 - t2) * x3;
            const double a3y = (t3 - t) / (t3 - t2) * y2 + (t - t2) / (t3 - t2) * y3;
            const double b1x = (t2 - t) / (t2 - t0) * a1x + (t - t0) / (t2 - t0) * a2x;
            const double b1y = (t2 - t) / (t2 - t0) * a1y + (t - t0) / (t2 - t0) * a2y;
            const double b2x = (t3 - t) / (t3 - t1) * a2x + (t - t1) / (t3 - t1) * a3x;
            const double b2y = (t3 - t) / (t3 - t1) * a2y + (t - t1) / (t3 - t1) * a3y;
            const double cxv = (t2 - t) / (t2 - t1) * b1x + (t - t1) / (t2 - t1) * b2x;
            const double cyv = (t2 - t) / (t2 - t1) * b1y + (t - t1) / (t2 - t1) * b2y;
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

void TimeGraph::PaintGraph(Int_t npoints, const Double_t *x, const Double_t *y, Option_t *option)
{
   if (npoints < 1) {
      Error("PaintGraph", "illegal number of points (%d)", npoints);
      return;
   }
   if (!gPad)
      return;

   TString opt = option ? option : "";
   const bool optionEmpty = opt.IsNull();
   opt.ToUpper();
   opt.ReplaceAll("SAME", "");

   bool optionLine = opt.Contains("L");
   bool optionFill = opt.Contains("F");
   const bool optionAxis = opt.Contains("A");
   const bool optionCurve = opt.Contains("C");
   const bool optionStar = opt.Contains("*");
   const bool optionMark = opt.Contains("P");
   const bool optionBar = opt.Contains("B");
   const bool optionR = opt.Contains("R");
   const bool optionOne = opt.Contains("1");
   bool optionCurveFill = false;
   const Int_t optionZ = 0;

   if (!optionLine && !optionFill && !optionCurve && !optionStar && !optionMark && !optionBar) {
      if (!optionEmpty)
         return;
      optionLine = true;
   }
   if (optionStar)
      SetMarkerStyle(3);
   if (optionCurve && optionFill) {
      optionCurveFill = true;
      optionFill = false;
   }

   const bool logx = gPad->GetLogx(), logy = gPad->GetLogy();
   Double_t rwxmin, rwxmax, rwymin, rwymax, uxmin, uxmax, minimum, maximum;

   // Frame.
   if (optionAxis) {
      if (fHistogram) {
         rwxmin = gPad->GetUxmin();
         rwxmax = gPad->GetUxmax();
         rwymin = gPad->GetUymin();
         rwymax = gPad->GetUymax();
         minimum = fHistogram->GetMinimumStored();
         maximum = fHistogram->GetMaximumStored();
         if (minimum == -1111) {
            minimum = fHistogram->GetYaxis()->GetXmin();
            fHistogram->SetMinimum(minimum);
         }
         if (maximum == -1111) {
            maximum = fHistogram->GetYaxis()->GetXmax();
            fHistogram->SetMaximum(maximum);
         }
         uxmin = gPad->PadtoX(rwxmin);
         uxmax = gPad->PadtoX(rwxmax);
      } else {
         rwxmin = rwxmax = x[0];
         rwymin = rwymax = y[0];
         for (Int_t i = 1; i < npoints; ++i) {
            rwxmin = std::min(rwxmin, x[i]);
            rwxmax = std::max(rwxmax, x[i]);
            rwymin = std::min(rwymin, y[i]);
            rwymax = std::max(rwymax, y[i]);
         }
         ComputeRange(rwxmin, rwymin, rwxmax, rwymax);
         if (rwxmin == rwxmax)
            rwxmax += 1.;
         if (rwymin == rwymax)
            rwymax += 1.;
         const Double_t dx = 0.1 * (rwxmax - rwxmin);
         const Double_t dy = 0.1 * (rwymax - rwymin);
         uxmin = rwxmin - dx;
         uxmax = rwxmax + dx;
         minimum = rwymin - dy;
         maximum = rwymax + dy;
      }
      if (fMinimum != -1111)
         rwymin = minimum = fMinimum;
      if (fMaximum != -1111)
         rwymax = maximum = fMaximum;

      if (uxmin < 0 && rwxmin >= 0)
         uxmin = logx ? 0.9 * rwxmin : 0;
      if (uxmax > 0 && rwxmax <= 0)
         uxmax = logx ? 1.1 * rwxmax : 0;
      if (minimum < 0 && rwymin >= 0)
         minimum = logy ? 0.9 * rwymin : 0;
      if (minimum <= 0 && logy)
         minimum = 0.001 * maximum;
      if (uxmin <= 0 && logx)
         uxmin = uxmax > 1000 ? 1 : 0.001 * uxmax;

      rwymin = minimum;
      rwymax = maximum;

      if (!fHistogram) {
         rwxmin = uxmin;
         rwxmax = uxmax;
         const Int_t nbins = std::max(100, fNpoints);
         {
            TDirectory::TContext keep(nullptr); // never registered in a directory
            fHistogram = new TH1F(GetName(), GetTitle(), nbins, rwxmin, rwxmax);
         }
         if (!fHistogram)
            return;
         fHistogram->SetMinimum(rwymin);
         fHistogram->SetMaximum(rwymax);
         fHistogram->SetBit(TH1::kNoStats);
         fHistogram->GetYaxis()->SetLimits(rwymin, rwymax);
         fHistogram->SetDirectory(nullptr);
      }
      // "axis": the frame and its axes only (a bare "a" would hide the axes).
      fHistogram->Paint("axis");
   }

   // Clipping follows the graph.
   gPad->SetBit(TGraph::kClipFrame, TestBit(TGraph::kClipFrame));

   // Fit statistics.
   if (fFunctions) {
      TF1 *fit = nullptr;
      TIter next(fFunctions);
      while (TObject *obj = next()) {
         if (obj->InheritsFrom(TF1::Class())) {
            fit = static_cast<TF1 *>(obj);
            break;
         }
      }
      if (fit)
         PaintStats(fit);
   }

   // Drawing ranges.
   rwxmin = gPad->GetUxmin();
   rwxmax = gPad->GetUxmax();
   rwymin = gPad->GetUymin();
   rwymax = gPad->GetUymax();
   uxmin = gPad->PadtoX(rwxmin);
   uxmax = gPad->PadtoX(rwxmax);
   if (fHistogram) {
      maximum = fHistogram->GetMaximum();
      minimum = fHistogram->GetMinimum();
   } else {
      maximum = gPad->PadtoY(rwymax);
      minimum = gPad->PadtoY(rwymin);
   }

   TAttLine::Modify();
   TAttFill::Modify();
   TAttMarker::Modify();

   WorkArrays w(npoints);
   double *gxwork = w.gxwork, *gywork = w.gywork, *gxworkl = w.gxworkl, *gyworkl = w.gyworkl;

   // Line or fill.
   if (optionLine || optionFill) {
      std::copy(x, x + npoints, gxwork);
      std::copy(y, y + npoints, gywork);
      w.ComputeLogs(npoints, optionZ);
      double *px = optionR ? gyworkl : gxworkl;
      double *py = optionR ? gxworkl : gyworkl;
      if (optionFill) {
         gPad->PaintFillArea(npoints, px, py);
         if (gStyle->GetDrawBorder())
            gPad->PaintPolyLine(npoints, px, py);
      } else {
         gPad->PaintPolyLine(npoints, px, py);
      }
   }

   // Smooth curve, split into runs where it leaves the drawing range.
   if (optionCurve) {
      Int_t drawtype = optionCurveFill ? 1001 : 1;
      if (optionR)
         drawtype += 10;
      Int_t npt = 0;
      // The run so far leaves the drawing range: paint it, and start the
      // next run from its last point.
      auto restartRun = [&]() {
         if (npt > 2)
            SmoothCurve(npt, gxworkl, gyworkl, drawtype);
         gxwork[0] = gxwork[npt - 1];
         gywork[0] = gywork[npt - 1];
         gxworkl[0] = gxworkl[npt - 1];
         gyworkl[0] = gyworkl[npt - 1];
         npt = 1;
      };
      if (!optionR) {
         Int_t nloop = npoints;
         if (optionCurveFill && (x[0] != x[npoints - 1] || y[0] != y[npoints - 1]))
            ++nloop;
         for (Int_t i = 0; i < nloop; ++i) {
            if (i >= npoints) {
               gxwork[npt] = gxwork[0];
               gywork[npt] = gywork[0];
            } else {
               gxwork[npt] = x[i];
               gywork[npt] = y[i];
               ++npt;
               // Only the new point needs converting: the run's earlier
               // points are unchanged.
               w.ComputeLogs(npt - 1, npt, optionZ);
            }
            const Double_t yy = gyworkl[npt - 1];
            if (yy < rwymin || yy > rwymax) {
               restartRun();
            }
         }
      } else {
         for (Int_t i = 0; i < npoints; ++i) {
            if (y[i] < minimum || y[i] > maximum)
               continue;
            if (x[i] < uxmin || x[i] > uxmax)
               continue;
            gxwork[npt] = x[i];
            gywork[npt] = y[i];
            ++npt;
            w.ComputeLogs(npt - 1, npt, optionZ);
            if (gxworkl[npt - 1] < rwxmin || gxworkl[npt - 1] > rwxmax) {
               restartRun();
            }
         }
      }
      if (npt > 1) {
         w.ComputeLogs(npt, optionZ);
         SmoothCurve(npt, gxworkl, gyworkl, drawtype);
      }
   }

   // The points inside the frame, painted with the current marker.
   auto paintMarkersInFrame = [&]() {
      Int_t npt = 0;
      for (Int_t i = 0; i < npoints; ++i) {
         if (y[i] >= minimum && y[i] <= maximum && x[i] >= uxmin && x[i] <= uxmax) {
            gxwork[npt] = x[i];
            gywork[npt] = y[i];
            ++npt;
         }
      }
      if (npt > 0) {
         w.ComputeLogs(npt, optionZ);
         gPad->PaintPolyMarker(npt, optionR ? gyworkl : gxworkl, optionR ? gxworkl : gyworkl);
      }
   };

   // Stars.
   if (optionStar) {
      SetMarkerStyle(3);
      TAttMarker::Modify();
      paintMarkersInFrame();
   }

   // Markers, each point inside the x range first marked by a vertical line
   // through the whole y range.  The lines go to the pad as one batch of
   // segments: on a logarithmic axis their ends are converted like the
   // points, so that a line stands where its marker does.  Lines closer
   // together than a fraction of a device pixel would paint the same
   // picture, so only the first of each such column is sent: painting a
   // dense series then costs about as much as its markers.
   if (optionMark) {
      const double ylo = WorkArrays::LogY(minimum, logy);
      const double yhi = WorkArrays::LogY(maximum, logy);
      const double padPixels = gPad->GetWw() * gPad->GetAbsWNDC();
      const Int_t ncol = static_cast<Int_t>(std::min(1 << 20, std::max(4000, static_cast<int>(16 * padPixels))));
      const double colScale = rwxmax > rwxmin ? ncol / (rwxmax - rwxmin) : 0.;
      std::vector<unsigned char> taken(npoints > 2 * ncol ? ncol : 0, 0);
      Int_t nseg = 0;
      for (Int_t i = 0; i < npoints; ++i) {
         if (x[i] >= uxmin && x[i] <= uxmax) {
            const double xl = WorkArrays::LogX(x[i], logx);
            if (!taken.empty()) {
               Int_t col = static_cast<Int_t>((xl - rwxmin) * colScale);
               col = std::max(0, std::min(ncol - 1, col));
               if (taken[col])
                  continue;
               taken[col] = 1;
            }
            gxworkl[2 * nseg] = xl;
            gxworkl[2 * nseg + 1] = xl;
            gyworkl[2 * nseg] = ylo;
            gyworkl[2 * nseg + 1] = yhi;
            ++nseg;
         }
      }
      if (nseg > 0)
         gPad->PaintSegments(nseg, gxworkl, gyworkl);

      paintMarkersInFrame();
   }

   // Bars.
   if (optionBar) {
      const double *v = optionR ? y : x;
      const double vmin = *std::min_element(v, v + npoints);
      const double vmax = *std::max_element(v, v + npoints);
      const double bdelta = (vmax - vmin) / npoints;
      const double dbar = 0.5 * bdelta * gStyle->GetBarWidth();
      if (!optionR) {
         const double ylow = gPad->PadtoY(rwymin);
         const double bottom = optionOne ? ylow : std::max(0., ylow);
         for (Int_t i = 0; i < npoints; ++i) {
            const double xlow = x[i] - dbar, xhigh = x[i] + dbar;
            if (xlow < uxmin || xhigh > uxmax)
               continue;
            gxwork[0] = xlow;
            gywork[0] = bottom;
            gxwork[1] = xhigh;
            gywork[1] = y[i];
            w.ComputeLogs(2, optionZ);
            if (gyworkl[0] < rwymin)
               gyworkl[0] = rwymin;
            if (gyworkl[1] < rwymin)
               continue;
            if (gyworkl[1] > rwymax)
               gyworkl[1] = rwymax;
            if (gyworkl[0] > rwymax)
               continue;
            gPad->PaintBox(gxworkl[0], gyworkl[0], gxworkl[1], gyworkl[1]);
         }
      } else {
         const double xleft = std::max(0., uxmin);
         for (Int_t i = 0; i < npoints; ++i) {
            gxwork[0] = xleft;
            gywork[0] = y[i] - dbar;
            gxwork[1] = x[i];
            gywork[1] = y[i] + dbar;
            w.ComputeLogs(2, optionZ);
            gPad->PaintBox(gxworkl[0], gyworkl[0], gxworkl[1], gyworkl[1]);
         }
      }
   }

   gPad->ResetBit(TGraph::kClipFrame);
}
