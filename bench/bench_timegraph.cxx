// Times painting a TimeGraph of N points with "P" into a PostScript file
// against a plain TGraph of the same points and option.
//
//   bench_timegraph [--points N] [--runs R] [--warmup W] [--work DIR]
#include "TimeGraph.h"

#include "TCanvas.h"
#include "TError.h"
#include "TGraph.h"
#include "TH1F.h"
#include "TRandom3.h"
#include "TROOT.h"
#include "TSystem.h"

#include "BenchCommon.h"

#include <cmath>
#include <vector>

namespace {

double Paint(TGraph &g, const std::string &file, double x0, double x1, double y0, double y1)
{
   TCanvas c("bench_timegraph", "bench", 800, 600);
   const double t = bench::Now();
   c.DrawFrame(x0, y0, x1, y1);
   g.Draw("P");
   c.Print(file.c_str());
   return bench::Now() - t;
}

} // namespace

int main(int argc, char **argv)
{
   const int n = std::atoi(bench::Option(argc, argv, "--points", "1000000"));
   const int runs = std::atoi(bench::Option(argc, argv, "--runs", "3"));
   const int warmup = std::atoi(bench::Option(argc, argv, "--warmup", "1"));
   const std::string work = bench::Option(argc, argv, "--work", ".");
   gROOT->SetBatch(kTRUE);
   gErrorIgnoreLevel = kWarning; // no line per file written

   // A month of readings every few seconds, drifting slowly.
   std::vector<double> x(n), y(n);
   TRandom3 rng(2004);
   for (int i = 0; i < n; ++i) {
      x[i] = 1088640000.0 + 2.6 * i;
      y[i] = 0.01 * std::sin(i * 1e-4) + rng.Gaus(0, 0.001);
   }
   const double x0 = x.front() - 10, x1 = x.back() + 10, y0 = -0.02, y1 = 0.02;
   const std::string ours = work + "/bench_timegraph.ps", plain = work + "/bench_tgraph.ps";
   for (int run = -warmup; run < runs; ++run) {
      TimeGraph tg(n, x.data(), y.data());
      TGraph g(n, x.data(), y.data());
      for (TGraph *p : {(TGraph *)&tg, &g}) {
         p->SetMarkerStyle(8);
         p->SetMarkerColor(4);
         p->SetLineColor(2);
      }
      double a, b;
      {
         bench::Quiet quiet;
         a = Paint(tg, ours, x0, x1, y0, y1);
         b = Paint(g, plain, x0, x1, y0, y1);
      }
      bench::Sample(run, "timegraph", "quorvel", a);
      bench::Sample(run, "timegraph", "baseline", b);
   }
   gSystem->Unlink(ours.c_str());
   gSystem->Unlink(plain.c_str());
   return 0;
}
