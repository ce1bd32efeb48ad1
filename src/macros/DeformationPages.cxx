#include "DeformationPages.h"

#include "AlignmentQuality.h"
#include "DeleteHistogram.h"
#include "MacroPages.h"
#include "OffScreenPage.h"
#include "PdfPageFile.h"
#include "ReadableReport.h"
#include "StyleSizesKept.h"
#include "TolvenTempaMerge.h"
#include "WorkFiles.h"

#include "TCanvas.h"
#include "TDirectory.h"
#include "TH1.h"
#include "TROOT.h"
#include "TString.h"
#include "TStyle.h"
#include "TTree.h"
#include "TVirtualPad.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

namespace {

const char *const kWhere = "Macro::MergeTolvenTempa()";

struct DeformPad {
   const char *expression;
   const char *histogram;
   const char *label;
   const char *readable; // the quantity in the report
   const char *unit;     // its unit there, "" where the readings do not fix one
   double scale;         // the report shows the values multiplied by it
};

// The units follow from the readings' (x and y in mm, rotZ in µrad) through
// the reconstruction: a mean rotation, sums of offsets, offsets over a
// length (an angle in rad, shown in µrad) and offsets over the thermal
// expansion of a length (a temperature difference). The sags at the ends
// of the lines add offsets to rotations times lengths and have no unit of
// their own.
const DeformPad kPads[10] = {
   {"torqrotz:(stime-%d)/(24*3600.)>>htorqrz", "htorqrz", "Torque Rotz", "torque rotZ", "µrad", 1},
   {"torqy:(stime-%d)/(24*3600.)>>htorqy", "htorqy", "Torque y", "torque y", "µrad", 1e6},
   {"chasag:(stime-%d)/(24*3600.)>>hchasag", "hchasag", "chasag y", "chasag y", "mm", 1},
   {"chasagz:(stime-%d)/(24*3600.)>>hchasagz", "hchasagz", "chasag zglo", "chasag zglo", "mm", 1},
   {"sagmsk:(stime-%d)/(24*3600.) >> hsagmsk", "hsagmsk", "sagmsk", "sagmsk", "", 1},
   {"sagccd:(stime-%d)/(24*3600.) >> hsagccd", "hsagccd", "sagccd", "sagccd", "", 1},
   {"saglen:(stime-%d)/(24*3600.) >> hsaglen", "hsaglen", "saglen", "saglen", "", 1},
   {"temmsk:(stime-%d)/(24*3600.) >> htemmsk", "htemmsk", "temmsk", "temmsk", "K", 1},
   {"temccd:(stime-%d)/(24*3600.) >> htemccd", "htemccd", "temccd", "temccd", "K", 1},
   {"roxlen:(stime-%d)/(24*3600.) >> hroxlen", "hroxlen", "roxlen", "roxlen", "µrad", 1e6},
};

// What the names of the pads mean, two lines under them in the report.
const char *const kLegend =
   "#splitline{torque rotZ: -1/2 of the mean rotation rotZ;  torque y: torsion from the y readings;  "
   "chasag y, chasag zglo: sag of the chamber in y and in x;  roxlen: rotation at the lens}"
   "{sagmsk, sagccd, saglen: sag at the mask, CCD and lens ends of the lines;  "
   "temmsk, temccd: temperature differences implied by thermal expansion at the mask and CCD sides}";

std::vector<ReportPad> ReadablePads(int bolnr)
{
   std::vector<ReportPad> pads;
   for (const DeformPad &p : kPads) {
      const std::string ytitle = *p.unit ? std::string(p.readable) + " [" + p.unit + "]" : p.readable;
      pads.push_back({TString::Format("BOL %d %s", bolnr, p.readable).Data(), ytitle, p.scale});
   }
   return pads;
}
// Only entries that carry a reconstruction: a group with a failed or missing
// reading keeps the defaults (chis -9999), which are no measurement.
TString Selection(const char *sensor)
{
   return TString::Format("name==\"%s\" && %s && chis>-9999", sensor, kAlignmentQualityCut);
}

// Draws the ten pads of one position on the canvas that canvas() gives.
// Without a canvas (closed by the user) nothing is drawn.
void DrawPosition(const std::function<TCanvas *()> &canvas, TTree *tree, const TString &selection,
                  const TString &timeTitle, int t0, TH1 *h[10])
{
   for (int pad = 0; pad < 10 && canvas(); ++pad) {
      const TString expr = TString::Format(kPads[pad].expression, t0);
      TCanvas *canv = canvas();
      canv->cd(pad + 1);
      if (pad == 0)
         canv->SetTitle("is this seen? 1 "); // the canvas titles are part of the output
      // A draw that selects nothing leaves the pad as it was: clear it so
      // that no earlier chamber shows on this chamber's page.
      gPad->Clear();
      DeleteHistogram(kPads[pad].histogram);
      tree->Draw(expr, selection, "");
      if (!canvas())
         continue;
      h[pad] = dynamic_cast<TH1 *>(gPad->GetPrimitive(kPads[pad].histogram));
      if (pad == 0)
         canv->SetTitle("is this seen? 2 ");
      if (h[pad]) {
         h[pad]->SetXTitle(timeTitle);
         h[pad]->SetYTitle(kPads[pad].label);
      }
   }
}

void PrintSpreads(const PositionSummary &p)
{
   const Spread *s = p.spread;
   printf(" For BOL chamber %d\n", p.bolnr);
   printf("%s torqrz= %g torqy= %g chasag= %g chasagz= %g\n", p.sensor, s[kTorqRotz].mean, s[kTorqY].mean,
          s[kChaSag].mean, s[kChaSagZ].mean);
   printf("   etorqrz= %g etorqy= %g echasag= %g echasagz= %g\n", s[kTorqRotz].rms, s[kTorqY].rms, s[kChaSag].rms,
          s[kChaSagZ].rms);
}

// Every selected value of a draw is kept, however many entries pass.
void PreparePageTrees(const MergeResult &merge)
{
   for (int c = 0; c < MergeResult::kPositions; ++c) {
      TTree *page = merge.PageTree(c);
      page->SetEstimate(page->GetEntries() + 1);
   }
}

void DeleteHistograms(TH1 *h[10])
{
   for (int pad = 0; pad < 10; ++pad) {
      delete h[pad];
      DeleteHistogram(kPads[pad].histogram);
   }
}

TString TimeTitle(const PositionSummary &p)
{
   return TString::Format("time(days) for BOL %d ", p.bolnr);
}

// The canvas of the pages, divided into their ten pads, with the trees
// and the style set for them.
void PreparePages(const MergeResult &merge, TCanvas &canv)
{
   canv.Divide(2, 5, 0.01, 0.01, 0);
   PreparePageTrees(merge);
   gStyle->SetTitleSize(0.05, "t");
}

} // namespace

void DrawDeformationPages(const MergeResult &merge, TCanvas *&canv)
{
   const std::string psName = quorvel::StepPlotFile("deform", merge.ProductionNumbers());
   MacroPages pages(psName, kWhere);
   pages.SetDaysSince(merge.T0());

   // The histograms live in memory, not in "dcs.root": the last page must
   // stay on the canvas after the file is closed.
   TDirectory::TContext inMemory(gROOT);

   canv = new TCanvas("DEFORM", "DEFORM INPLANE", 0, 0, 1000, 1000);
   pages.SetPageCount(5);
   pages.Watch(canv);
   StyleSizesKept sessionSizes; // the title size is for these pages only
   PreparePages(merge, *canv);
   pages.NewPage();

   for (int c = 0; c < MergeResult::kPositions; ++c) {
      const PositionSummary &p = merge.Position(c);
      TH1 *h[10] = {};
      const bool drawing = !pages.Stopped();
      DrawPosition([&pages] { return pages.Canvas(); }, merge.PageTree(c), Selection(p.sensor), TimeTitle(p),
                   merge.T0(), h);
      PrintSpreads(p);
      pages.Describe(TString::Format("DEFORM INPLANE: position %d, BOL %d (%s)", c, p.bolnr, p.sensor).Data(),
                     ReadablePads(p.bolnr), kLegend);
      if (!drawing || !pages.Show())
         continue;
      pages.NewPage();
      if (c <= 3)
         DeleteHistograms(h);
      pages.Wait(); // at end of input this returns at once; a stop shows at the next position
   }
   pages.Close();
}

bool PrintDeformationPages(const MergeResult &merge, const std::string &pdf)
{
   PdfPageFile file(pdf, kWhere);
   SessionAside aside(nullptr);
   aside.OffScreen();
   // The histograms have a directory of their own: those of the pages on
   // screen keep theirs, under the same names.
   TDirectory pageDirectory("DeformationPdf", "", "", gROOT);
   TDirectory::TContext inPages(&pageDirectory);
   // Made in batch mode, it never shows; its own name leaves the session's
   // "DEFORM" canvas in place.
   TCanvas canv("DEFORM_pdf", "DEFORM INPLANE", 0, 0, 1000, 1000);
   StyleSizesKept sessionSizes;
   PreparePages(merge, canv);
   for (int c = 0; c < MergeResult::kPositions; ++c) {
      const PositionSummary &p = merge.Position(c);
      TH1 *h[10] = {};
      DrawPosition([&canv] { return &canv; }, merge.PageTree(c), Selection(p.sensor), TimeTitle(p), merge.T0(), h);
      PrintSpreads(p);
      file.AddPage(canv);
      DeleteHistograms(h);
   }
   return file.Close();
}

void PrintDeformationAverages(const MergeResult &merge)
{
   for (int c = 0; c < MergeResult::kPositions; ++c)
      PrintSpreads(merge.Position(c));
}

MergeResult MergeWithPages(const MergeFiles &files, const MergePages &pages, bool *pdfWritten)
{
   MergeResult merge = RunTolvenTempaMerge(files);
   bool written = false;
   if (merge.Merged()) {
      if (pages.screen)
         DrawDeformationPages(merge, *pages.screen);
      else if (!pages.pdf.empty())
         written = PrintDeformationPages(merge, pages.pdf);
      else
         PrintDeformationAverages(merge);
      merge.Finish();
   }
   if (pdfWritten)
      *pdfWritten = written;
   return merge;
}

} // namespace quorvel
