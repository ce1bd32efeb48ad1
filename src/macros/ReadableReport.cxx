#include "ReadableReport.h"

#include "FileReplacement.h"
#include "MacroPages.h"
#include "OffScreenPage.h"
#include "OutputDirectory.h"
#include "PlotDecoration.h"
#include "ReportPdf.h"

#include "TAxis.h"
#include "TCanvas.h"
#include "TError.h"
#include "TGraph.h"
#include "TH1.h"
#include "TLatex.h"
#include "TList.h"
#include "TROOT.h"
#include "TStyle.h"
#include "TSystem.h"
#include "TVirtualPS.h"
#include "TVirtualPad.h"
#include "TVirtualX.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

namespace quorvel {

namespace {

const char *const kStyleName = "QuorvelReport";
// Landscape A4 less its border of 1 cm (NewA4Sheet), which the page fills.
constexpr double kPageWidth = kA4Width - 2, kPageHeight = kA4Height - 2; // cm
constexpr double kHeadingShare = 0.05; // of the page height
constexpr double kNoteShare = 0.06;    // the same for the note under the pads
// The gap between a time axis and its two lines of labels.
constexpr double kTimeLabelGapCm = 0.13;
constexpr double kLabelCm = 0.30, kAxisTitleCm = 0.32, kPadTitleCm = 0.38, kHeadingCm = 0.50, kNoteCm = 0.30;

// The report's own style, kept in ROOT's list of styles; the session's
// gStyle is only set aside while a report page is made.
TStyle *ReportStyle()
{
   if (auto *style = gROOT->GetStyle(kStyleName))
      return style;
   TStyle *session = gStyle;
   auto *style = new TStyle(kStyleName, "readable report pages");
   gStyle = session;
   SetA4Paper(style);
   style->SetOptStat(0);
   style->SetOptTitle(1);
   style->SetCanvasColor(0);
   style->SetPadColor(0);
   style->SetFrameFillColor(0);
   style->SetTitleFillColor(0);
   style->SetTitleBorderSize(0);
   style->SetTitleStyle(0);
   style->SetTitleX(0.5);
   style->SetTitleAlign(23);
   style->SetTitleFont(42, "xyzt");
   style->SetLabelFont(42, "xyz");
   style->SetTextFont(42);
   style->SetPadLeftMargin(0.21);
   style->SetPadRightMargin(0.05);
   style->SetPadTopMargin(0.13);
   style->SetPadBottomMargin(0.22);
   style->SetPadGridX(true);
   style->SetPadGridY(true);
   return style;
}

// Text sizes are fractions of the smaller side of a pad: a fixed size on
// paper whatever the number of pads.
void SizeText(TStyle *style, int cols, int rows, bool note)
{
   const double width = kPageWidth / cols;
   const double height = kPageHeight * (1 - kHeadingShare - (note ? kNoteShare : 0)) / rows; // cm
   const double side = std::min(width, height);
   style->SetLabelSize(kLabelCm / side, "xy");
   style->SetTitleSize(kAxisTitleCm / side, "xy");
   style->SetTitleFontSize(kPadTitleCm / side);
   // The vertical title beside its labels, however wide they are; the left
   // margin leaves room for six characters of label and the title.
   style->SetTitleOffset(0, "y");
   style->SetPadLeftMargin(std::min(0.3, (0.35 + 6 * 0.55 * kLabelCm + 1.6 * kAxisTitleCm) / width));
   style->SetTitleOffset(1.6, "x");
}

// The power of ten, a multiple of three, that the values from lo to hi are
// shown in, so that no axis puts its own factor over the pad's title; 0 for
// values that read well as they are.
int ThousandsOf(double lo, double hi)
{
   const double top = std::max(std::fabs(lo), std::fabs(hi));
   if (!(top > 0) || (top >= 1e-2 && top < 1e4))
      return 0;
   return 3 * static_cast<int>(std::floor(std::log10(top) / 3));
}

// The PDF's standard fonts are Latin-1: U+0080 to U+00FF become single
// bytes, other characters outside ASCII a question mark.
std::string Latin1(const std::string &utf8)
{
   std::string out;
   for (std::size_t i = 0; i < utf8.size(); ++i) {
      const unsigned char c = utf8[i];
      if (c < 0x80) {
         out += static_cast<char>(c);
      } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
         out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
      } else if ((c & 0xC0) == 0xC0) {
         out += '?';
         while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
            ++i;
      }
   }
   return out;
}

// Making a page leaves the macro's pads marked as modified; a pad so marked
// is painted again at the next update, into the macro's PostScript file
// when it is open. Their marks are put back as they were.
class PadsUntouched {
public:
   explicit PadsUntouched(const std::vector<TVirtualPad *> &pads) : fPads(pads)
   {
      for (TVirtualPad *p : pads)
         fModified.push_back(p->IsModified());
   }
   ~PadsUntouched()
   {
      for (std::size_t i = 0; i < fPads.size(); ++i)
         fPads[i]->Modified(fModified[i]);
   }

private:
   std::vector<TVirtualPad *> fPads;
   std::vector<bool> fModified;
};

// The numbered pads of canvas in order; owned by the canvas, invalidated by
// its next Clear or Divide.
std::vector<TVirtualPad *> NumberedPads(TCanvas *canvas)
{
   std::vector<TVirtualPad *> pads;
   for (int i = 1; TVirtualPad *p = canvas->GetPad(i); ++i)
      pads.push_back(p);
   return pads;
}

// Columns and rows for a landscape page: a division taller than wide is
// turned on its side, keeping the reading order of the pads.
void Layout(const std::vector<TVirtualPad *> &pads, int &cols, int &rows)
{
   std::set<long> columns;
   for (TVirtualPad *p : pads)
      columns.insert(static_cast<long>(p->GetXlowNDC() * 1000 + 0.5));
   const int nx = std::max<int>(1, columns.size());
   const int ny = (static_cast<int>(pads.size()) + nx - 1) / nx;
   cols = std::max(nx, ny);
   rows = std::max(1, std::min(nx, ny));
   if (cols * rows < static_cast<int>(pads.size()))
      ++rows;
}

// The points a draw left on pad, or null; owned by the pad, invalidated by
// its next Clear.
TGraph *FirstGraph(TVirtualPad *pad)
{
   for (TObject *obj : *pad->GetListOfPrimitives())
      if (obj->InheritsFrom(TGraph::Class()))
         return static_cast<TGraph *>(obj);
   return nullptr;
}

// A text at NDC (x, y) of the current pad, which owns and deletes it.
void Text(double x, double y, const std::string &text, double size, short align)
{
   auto *t = new TLatex(x, y, Latin1(text).c_str());
   t->SetNDC();
   t->SetTextFont(42);
   t->SetTextSize(size);
   t->SetTextAlign(align);
   t->SetBit(kCanDelete);
   t->Draw();
}

// What the horizontal axes show: days since t0 as calendar time, or the
// values as they are under xtitle.
struct Horizontal {
   bool time;
   int t0;
   std::string xtitle;
};

// The first and last time of a page's readings.
struct Span {
   double first = 0, last = 0;
   bool any = false;
   void Add(double t)
   {
      first = any ? std::min(first, t) : t;
      last = any ? std::max(last, t) : t;
      any = true;
   }
};

// Draws into the current pad the points shown (null or empty: a pad saying
// so) with the report's titles and axes; the pad owns what is drawn.
// The points of shown as a pad draws them (times in seconds, values scaled),
// each time added to span, and their extents. The graph belongs to the caller.
struct PadPoints {
   TGraph *graph;
   double first, last, lo, hi;
};
PadPoints CopyPoints(TGraph *shown, const ReportPad &about, const Horizontal &axis, Span &span)
{
   const int n = shown->GetN();
   PadPoints p{new TGraph(n), 0, 0, 0, 0};
   for (int k = 0; k < n; ++k) {
      const double x = axis.time ? axis.t0 + 86400.0 * shown->GetX()[k] : shown->GetX()[k];
      const double y = about.scale * shown->GetY()[k];
      p.graph->SetPoint(k, x, y);
      span.Add(x);
      p.first = k ? std::min(p.first, x) : x;
      p.last = k ? std::max(p.last, x) : x;
      p.lo = k ? std::min(p.lo, y) : y;
      p.hi = k ? std::max(p.hi, y) : y;
   }
   return p;
}

// A time axis of a pad among cols columns, in calendar labels.
void ShowTimeAxis(TAxis *x, int cols)
{
   ShowAsCalendar(x, cols > 3 ? 3 : 4, false); // the heading names the year
   // The offset is a share of the pad's height: kept at a fixed distance
   // on paper, so that the title under the labels stays clear of them.
   x->SetLabelOffset(kTimeLabelGapCm / (gPad->GetAbsHNDC() * kPageHeight));
   // Labels at even steps between the ends, none at the ends: there a
   // date would run under the lowest label of the vertical axis or off
   // the pad. Fewer of them the narrower the pads.
   x->SetNdivisions(std::max(3, 8 - cols), kFALSE);
   x->ChangeLabel(1, -1, 0);
   x->ChangeLabel(-1, -1, 0);
}

void DrawPad(TGraph *shown, const ReportPad &about, const Horizontal &axis, int cols, Span &span)
{
   TStyle *style = gStyle;
   if (!shown || shown->GetN() == 0) {
      Text(0.5, 1 - 0.5 * style->GetPadTopMargin(), about.title, style->GetTitleFontSize(), 22);
      Text(0.5, 0.5, "no readings", style->GetTitleFontSize(), 22);
      return;
   }
   const int n = shown->GetN();
   const PadPoints p = CopyPoints(shown, about, axis, span);
   TGraph *g = p.graph;
   std::string ytitle = about.ytitle;
   if (const int power = ThousandsOf(p.lo, p.hi)) {
      for (int k = 0; k < n; ++k)
         g->GetY()[k] *= std::pow(10.0, -power);
      ytitle += " / 10^{" + std::to_string(power) + "}";
   }
   const std::string xtitle = axis.time ? TimeTitle(p.first, p.last) : axis.xtitle;
   g->SetTitle(Latin1(about.title + ";" + xtitle + ";" + ytitle).c_str());
   // A one-pixel dot vanishes on paper.
   g->SetMarkerStyle(shown->GetMarkerStyle() == 1 ? 20 : shown->GetMarkerStyle());
   g->SetMarkerColor(shown->GetMarkerColor());
   g->SetMarkerSize(n > 500 ? 0.3 : n > 100 ? 0.5 : 0.7);
   g->SetBit(kCanDelete);
   g->Draw("AP");
   TAxis *x = g->GetXaxis();
   x->SetNdivisions(cols > 4 ? 503 : 505);
   x->CenterTitle();
   g->GetYaxis()->CenterTitle();
   g->GetYaxis()->SetMaxDigits(6);
   if (axis.time)
      ShowTimeAxis(x, cols);
}

} // namespace

ReadableReport::ReadableReport(const std::string &file, const char *where) : fFile(file), fWhere(where)
{
   if (!PrepareOutputDirectory(file, where))
      return;
   fOutput = std::make_unique<FileReplacement>(file, where);
   if (!fOutput->Ok())
      fOutput.reset();
}

// Opened with the first page: the file takes the proportions of the pad
// current at its opening, and the paper size from the style.
bool ReadableReport::Open(TCanvas *page)
{
   page->cd();
   fPdf = new ReportPdf();
   fPdf->SetName(fFile.c_str());
   fPdf->Open(fOutput->WorkPath().c_str(), 112);
   gVirtualPS = nullptr; // opening makes it the output of every painting
   if (!gSystem->AccessPathName(fOutput->WorkPath().c_str()))
      return true;
   std::printf("%s: cannot write %s\n", fWhere, fOutput->WorkPath().c_str());
   delete fPdf;
   fPdf = nullptr;
   fOutput.reset();
   return false;
}

ReadableReport::~ReadableReport()
{
   Close();
}

std::string ReadableReport::PathBeside(const std::string &psFile)
{
   const std::size_t slash = psFile.rfind('/');
   const std::size_t dot = psFile.rfind('.');
   const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
   return (hasExtension ? psFile.substr(0, dot) : psFile) + ".pdf";
}

void ReadableReport::Describe(const std::string &heading, const std::vector<ReportPad> &pads, const std::string &note)
{
   fHeading = heading;
   fPads = pads;
   fNote = note;
}

void ReadableReport::AddPage(TCanvas *source)
{
   if (!fOutput || !source)
      return;
   const std::vector<TVirtualPad *> pads = NumberedPads(source);
   PadsUntouched untouched(pads);
   int cols = 1, rows = 1;
   Layout(pads, cols, rows);
   TStyle *style = ReportStyle();
   SizeText(style, cols, rows, !fNote.empty());

   SessionAside aside(style);
   aside.OffScreen();
   // One page canvas for the whole report, made and removed off screen.
   if (!fPage)
      fPage = NewA4Canvas("QuorvelReportPage");
   TCanvas &page = *fPage;
   page.Clear();
   page.cd();
   TPad *sheet = NewA4Sheet(page);
   Text(0, 1 - kHeadingShare / 2, fHeading, kHeadingCm / kPageHeight, 12);
   if (!fNote.empty())
      Text(0, kNoteShare / 2, fNote, kNoteCm / kPageHeight, 12);
   auto *body = new TPad("body", "pads", 0, fNote.empty() ? 0 : kNoteShare, 1, 1 - kHeadingShare);
   body->SetBit(kCanDelete);
   body->Draw();
   body->Divide(cols, rows, 0.002, 0.002);

   const Horizontal axis{fTime, fT0, fXTitle};
   Span span;
   for (std::size_t i = 0; i < pads.size(); ++i) {
      body->cd(static_cast<int>(i) + 1);
      const ReportPad about = i < fPads.size() ? fPads[i] : ReportPad{pads[i]->GetName(), ""};
      DrawPad(FirstGraph(pads[i]), about, axis, cols, span);
   }
   sheet->cd();
   if (fTime && span.any)
      Text(1, 1 - kHeadingShare / 2, CalendarPeriod(span.first, span.last), kHeadingCm / kPageHeight, 32);
   if (fPdf || Open(&page))
      PaintPage(&page);
}

void ReadableReport::PaintPage(TCanvas *page)
{
   // Laid out (frames and axes computed) with no output open, then painted
   // into the report alone.
   page->Modified();
   page->Update();
   gVirtualPS = fPdf;
   page->cd();
   fPdf->NewPage();
   page->Paint();
   gVirtualPS = nullptr;
   ++fPages;
}

void ReadableReport::ReleasePage()
{
   if (!fPage)
      return;
   SessionAside aside(ReportStyle());
   aside.OffScreen();
   fPage.reset();
}

bool ReadableReport::Close()
{
   if (!fOutput)
      return false;
   if (!fPdf) {
      // No page was shown: no report, and the previous one stays.
      fOutput.reset();
      ReleasePage();
      return false;
   }
   // Closing paints the current pad into the last page: that is a pad of
   // the macro's canvas, not of the report, so none is current meanwhile.
   TVirtualPS *open = gVirtualPS;
   TVirtualPad *pad = gPad;
   gVirtualPS = fPdf;
   gPad = nullptr;
   fPdf->Close();
   gPad = pad;
   gVirtualPS = open == fPdf ? nullptr : open;
   delete fPdf;
   fPdf = nullptr;
   ReleasePage();
   const bool written = fOutput->Commit();
   fOutput.reset();
   return written;
}

} // namespace quorvel
