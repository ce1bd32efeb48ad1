#include "DeformationPages.h"

#include "AlignmentQuality.h"
#include "DeleteHistogram.h"
#include "FileReplacement.h"
#include "MacroPages.h"
#include "OutputDirectory.h"
#include "qreco.h"
#include "QuorvelSettings.h"
#include "ReadableReport.h"
#include "SensorNaming.h"
#include "StyleSizesKept.h"
#include "WorkFiles.h"

#include "TCanvas.h"
#include "TDirectory.h"
#include "TH1.h"
#include "TROOT.h"
#include "TString.h"
#include "TStyle.h"
#include "TTree.h"
#include "TVirtualPad.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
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
constexpr int kSummed = 4; // the quantities whose mean and RMS are printed

// Mean and RMS of the vertical axis over the entries the last TTree::Draw
// selected. The histogram on the pad is no help here: a two-variable draw
// shows its points as a graph over an empty frame histogram of that name,
// and a histogram whose values are all equal loses them to its overflow.
struct Spread {
   double mean = 0.0, rms = 0.0;
};

Spread DrawnSpread(TTree *tree)
{
   Spread s;
   const Long64_t n = tree->GetSelectedRows();
   const double *v = tree->GetV1();
   if (n <= 0 || !v)
      return s;
   double sum = 0;
   for (Long64_t i = 0; i < n; ++i)
      sum += v[i];
   s.mean = sum / n;
   double sq = 0;
   for (Long64_t i = 0; i < n; ++i)
      sq += (v[i] - s.mean) * (v[i] - s.mean);
   s.rms = std::sqrt(sq / n);
   return s;
}

// Only entries that carry a reconstruction: a group with a failed or missing
// reading keeps the defaults (chis -9999), which are no measurement.
TString Selection(int k)
{
   return TString::Format("name==\"%s\" && %s && chis>-9999", SensorName(k), kAlignmentQualityCut);
}

// The torque file, written beside its target and renamed when complete. A
// file that cannot be written is reported, never left silently missing.
class TorqueFile {
public:
   explicit TorqueFile(const std::string &name) : fName(name), fOutput(name, kWhere)
   {
      if (fOutput.Ok())
         fOut.open(fOutput.WorkPath().c_str(), std::ios::out | std::ios::trunc);
      if (fOutput.Ok() && !fOut)
         fError = errno;
      fOut << "BOLNR   Torq_rotz   RMSTorq_rotz    TorqDy   RMSTorqy " << std::endl;
   }
   void Line(int bolnr, const Spread &rotz, const Spread &y)
   {
      fOut << bolnr << " " << rotz.mean << " " << rotz.rms << " " << y.mean << " " << y.rms << std::endl;
   }
   void Close()
   {
      fOut.close();
      if (!fOutput.Ok())
         return; // reported by the replacement
      if (fOut.fail() || fError) {
         const int err = fOutput.ReachedSizeLimit() ? EFBIG : (fError ? fError : EIO);
         printf("%s: cannot write the torque file %s: %s\n", kWhere, fName.c_str(), WriteErrorText(err));
         fOutput.Discard(true);
         return;
      }
      fOutput.Commit();
   }

private:
   std::string fName;
   FileReplacement fOutput;
   std::ofstream fOut;
   int fError = 0;
};

// Draws the ten pads of one position; the spreads of the first four
// quantities go to spread. Without a canvas (closed by the user) the
// quantities are only computed.
void DrawPosition(MacroPages &pages, TTree *tree, const TString &selection, const TString &timeTitle, int t0,
                  TH1 *h[10], Spread spread[kSummed])
{
   for (int pad = 0; pad < 10; ++pad) {
      const TString expr = TString::Format(kPads[pad].expression, t0);
      TCanvas *canv = pages.Canvas();
      if (!canv) {
         if (pad < kSummed) {
            DeleteHistogram(kPads[pad].histogram);
            tree->Draw(expr, selection, "goff");
            spread[pad] = DrawnSpread(tree);
            DeleteHistogram(kPads[pad].histogram);
         }
         continue;
      }
      canv->cd(pad + 1);
      if (pad == 0)
         canv->SetTitle("is this seen? 1 "); // the canvas titles are part of the output
      // A draw that selects nothing leaves the pad as it was: clear it so
      // that no earlier chamber shows on this chamber's page.
      gPad->Clear();
      DeleteHistogram(kPads[pad].histogram);
      tree->Draw(expr, selection, "");
      if (pad < kSummed)
         spread[pad] = DrawnSpread(tree);
      if (!pages.Canvas())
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

void PrintSpreads(int k, int bolnr, const Spread spread[kSummed])
{
   printf(" For BOL chamber %d\n", bolnr);
   printf("%s torqrz= %g torqy= %g chasag= %g chasagz= %g\n", SensorName(k), spread[0].mean, spread[1].mean,
          spread[2].mean, spread[3].mean);
   printf("   etorqrz= %g etorqy= %g echasag= %g echasagz= %g\n", spread[0].rms, spread[1].rms, spread[2].rms,
          spread[3].rms);
}

// Every selected value of a draw is kept, however many entries pass.
void PreparePageTrees(const DeformationInput &in)
{
   for (int c = 0; c < 5; ++c) {
      TTree *page = in.pages[c];
      page->SetEstimate(page->GetEntries() + 1);
      MarkPageTree(*page);
   }
}

} // namespace

void MarkPageTree(TTree &tree)
{
   tree.SetMarkerStyle(8);
   tree.SetMarkerColor(4);
}

void DrawDeformationPages(const DeformationInput &in, TCanvas *&canv, qreco &q)
{
   int P[5];
   for (int c = 0; c < 5; ++c)
      P[c] = q.Chamber_Production_Number(c, in.productionTime);
   const std::string torqName = quorvel::TorqueTableFile(P);
   PrepareOutputDirectory(torqName, kWhere);
   TorqueFile torq(torqName);

   const std::string psName = quorvel::StepPlotFile("deform", P);
   MacroPages pages(psName, kWhere);
   pages.SetDaysSince(in.t0);

   // The histograms live in memory, not in "dcs.root": the last page must
   // stay on the canvas after the file is closed.
   TDirectory::TContext inMemory(gROOT);

   canv = new TCanvas("DEFORM", "DEFORM INPLANE", 0, 0, 1000, 1000);
   pages.SetPageCount(5);
   pages.Watch(canv);
   canv->Divide(2, 5, 0.01, 0.01, 0);
   PreparePageTrees(in);
   StyleSizesKept sessionSizes; // the title size is for these pages only
   gStyle->SetTitleSize(0.05, "t");
   pages.NewPage();

   for (int k = 0; k < 20; k += 4) {
      int c = 0, isys = 0;
      ChamberSystem(k, c, isys);
      const int bolnr = q.Chamber_Production_Number(c, in.productionTime);
      const TString timeTitle = TString::Format("time(days) for BOL %d ", bolnr);

      TH1 *h[10] = {};
      Spread spread[kSummed];
      const bool drawing = !pages.Stopped();
      DrawPosition(pages, in.pages[c], Selection(k), timeTitle, in.t0, h, spread);
      PrintSpreads(k, bolnr, spread);
      torq.Line(bolnr, spread[0], spread[1]);
      pages.Describe(TString::Format("DEFORM INPLANE: position %d, BOL %d (%s)", c, bolnr, SensorName(k)).Data(),
                     ReadablePads(bolnr), kLegend);
      if (!drawing || !pages.Show())
         continue;
      pages.NewPage();
      if (c <= 3)
         for (int pad = 0; pad < 10; ++pad) {
            delete h[pad];
            DeleteHistogram(kPads[pad].histogram);
         }
      pages.Wait(); // at end of input this returns at once; a stop shows at the next position
   }
   pages.Close();
   torq.Close();
}

} // namespace quorvel
