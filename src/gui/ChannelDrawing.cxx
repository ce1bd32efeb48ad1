#include "ChannelDrawing.h"

#include "DeleteHistogram.h"
#include "PlotDecoration.h"
#include "TimeGraph.h"

#include "TAxis.h"
#include "TDirectory.h"
#include "TGraphErrors.h"
#include "TH2F.h"
#include "TLegend.h"
#include "TList.h"
#include "TTree.h"
#include "TVirtualPad.h"

#include <algorithm>
#include <cmath>

namespace {

// Every selected row must stay in the draw buffers: the tree's estimate is
// kept at its number of entries by the browser.
const Long64_t kAllEntries = 1000000000;

Int_t SelectedRows(TTree *tree, const TString &expr, const TString &selection)
{
   const Long64_t rows = tree->Draw(expr, selection, "goff", kAllEntries, 0);
   return rows > 0 ? static_cast<Int_t>(tree->GetSelectedRows()) : 0;
}

void Widen(double &lo, double &hi, double v)
{
   lo = std::min(lo, v);
   hi = std::max(hi, v);
}

// Raised by a twentieth of the range, the upper one of the range already
// lowered, so the upper margin is 5 % of the widened range.
void AddMargins(double &lo, double &hi)
{
   lo -= 0.05 * (hi - lo);
   hi += 0.05 * (hi - lo);
}

} // namespace

namespace quorvel {

ChannelReadings SelectReadings(TTree *tree, const TString &prefix, const TString &q, const TString &cut)
{
   ChannelReadings r;
   const TString errName = q + "_err";
   r.withErrors = tree->GetBranch(errName) != nullptr;
   const TString goodExpr = r.withErrors ? q + ":stime:" + errName : q + ":stime";
   // The graphs copy the values: the next draw overwrites the buffers.
   if (const Int_t n = SelectedRows(tree, goodExpr, prefix + cut)) {
      if (r.withErrors)
         r.good = new TGraphErrors(n, tree->GetV2(), tree->GetV1(), nullptr, tree->GetV3());
      else
         r.good = new TGraph(n, tree->GetV2(), tree->GetV1());
      r.good->SetMarkerStyle(8);
      r.good->SetMarkerColor(4);
      r.good->SetBit(kCanDelete);
   }
   if (const Int_t m = SelectedRows(tree, q + ":stime", prefix + "!(" + cut + ")")) {
      r.bad = new TimeGraph(m, tree->GetV2(), tree->GetV1());
      r.bad->SetMarkerStyle(8);
      r.bad->SetLineColor(2);
      r.bad->SetMarkerColor(2);
      r.bad->SetBit(kCanDelete);
   }
   return r;
}

FrameRange FrameRangeOf(const ChannelReadings &r)
{
   const TGraph *first = r.good ? r.good : r.bad;
   FrameRange f{first->GetX()[0], first->GetX()[0], first->GetY()[0], first->GetY()[0]};
   if (r.good) {
      const double *ey = r.withErrors ? r.good->GetEY() : nullptr;
      for (Int_t k = 0; k < r.good->GetN(); ++k) {
         const double e = ey ? ey[k] : 0.;
         Widen(f.xmin, f.xmax, r.good->GetX()[k]);
         Widen(f.ymin, f.ymax, r.good->GetY()[k] - e);
         Widen(f.ymin, f.ymax, r.good->GetY()[k] + e);
      }
   }
   if (r.bad) {
      for (Int_t k = 0; k < r.bad->GetN(); ++k) {
         Widen(f.xmin, f.xmax, r.bad->GetX()[k]);
         if (!r.good)
            Widen(f.ymin, f.ymax, r.bad->GetY()[k]);
      }
   }
   if (f.ymin == f.ymax) {
      f.ymax += 0.1;
      f.ymin -= 0.1;
   }
   if (f.xmin == f.xmax) {
      f.xmax += 10;
      f.xmin -= 10;
   }
   AddMargins(f.xmin, f.xmax);
   AddMargins(f.ymin, f.ymax);
   return f;
}

TH2F *DrawFrame(TVirtualPad *pad, const TString &channel, const TString &q, const FrameRange &range)
{
   const TString hname = TString("htemp") + pad->GetName();
   quorvel::DeleteHistogram(hname);
   auto *frame = new TH2F(hname, "", 100, range.xmin, range.xmax, 10000, range.ymin, range.ymax);
   // stime is UNIX seconds: calendar labels in the process's zone, which the
   // legend names (the axis keeps its title "stime").
   TAxis *time = frame->GetXaxis();
   quorvel::ShowAsCalendar(time);
   frame->SetTitle(channel);
   frame->GetYaxis()->SetTitle(QuantityTitle(q));
   frame->GetYaxis()->SetTitleOffset(0); // beside the labels, however wide
   time->SetTitle("stime");
   time->SetTitleOffset(1.6);
   pad->SetBottomMargin(0.16);
   pad->SetLeftMargin(0.14); // room for labels of six digits and the title
   // An empty frame with axes and titles. The axis-only option shows the
   // same as the default one, without its pass over a million empty cells at
   // every paint.
   frame->Draw("axis");
   return frame;
}

TString QuantityTitle(const TString &q)
{
   return quorvel::TitleWithUnit(q.Data()).c_str();
}

void DrawReadings(ChannelReadings &r, TimeGraph *marks, bool showBad, bool legend, const FrameRange &range)
{
   const int n = (r.good ? r.good->GetN() : 0) + (r.bad && showBad ? r.bad->GetN() : 0);
   const double size = MarkerSizeFor(n);
   TLegend *key = legend ? new TLegend(0.70, 0.76, 0.985, 0.985) : nullptr;
   if (r.good) {
      r.good->SetMarkerSize(size);
      r.good->Draw("p");
      if (key)
         key->AddEntry(r.good, "good readings", "p");
   }
   if (r.bad && showBad) {
      r.bad->SetMarkerSize(size);
      r.bad->Draw("p");
      if (key)
         key->AddEntry(r.bad, "failed readings", "lp");
   } else {
      delete r.bad;
      r.bad = nullptr;
   }
   if (marks) {
      marks->Draw("p");
      if (key)
         key->AddEntry(marks, "interval marks", "l");
   }
   if (key) {
      key->SetHeader(("times in " + quorvel::ZoneName(range.xmin, range.xmax)).c_str());
      key->SetBorderSize(1);
      key->SetFillStyle(1001);
      key->SetFillColor(0);
      key->SetTextSize(0.045);
      key->SetBit(kCanDelete);
      key->Draw();
   }
}

} // namespace quorvel
