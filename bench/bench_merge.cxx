// Times the alignment/temperature merge on generated input against the
// plain cost of reading both input trees entry by entry.
//
//   bench_merge [--entries N] [--runs R] [--warmup W] [--row NAME] [--floor]
//               [--keep]
//
// N alignment entries (default 1000000), a tenth as many temperatures. The
// inputs are time-ordered as the extraction writes them: cycles of the 36
// alignment channels every 90 s and of the five temperature chambers every
// 125 s over the same span, so every alignment entry of a position finds a
// temperature. Runs in batch mode; standard input is replaced by /dev/null so
// that the page waits go straight through. Each run times the baseline and
// then the merge; the merge's own messages go to merge.out in the work
// directory, which --keep leaves in place. --floor adds the row merge_floor:
// the merge against filling and writing its own output tree and nothing
// else (see MergeFloor.h), timed after each merge.
#include "Macro.h"
#include "tempa.h"
#include "tolven.h"

#include "TCanvas.h"
#include "TDatime.h"
#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"

#include "BenchCommon.h"
#include "ExtractionLayouts.h"
#include "MergeFloor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void WriteAlignment(int n, int start)
{
   TFile f("tolven.root", "recreate");
   TTree t("tree", "MySql plot");
   quorvel_test::AlignmentEntry e;
   e.x_err = e.y_err = 0.001;
   e.scale_err = e.rotZ_err = 1e-5;
   quorvel_test::BranchAlignment(t, e);
   const int chambers[5] = {8, 7, 6, 48, 2};
   for (int k = 0; k < n; ++k) {
      const int cycle = k / 36, c = k % 36;
      e.chanid = 2001 + c;
      e.stime = start + 90 * cycle;
      e.since_t = e.till_t = e.stime;
      e.seqnr = cycle;
      if (c < 20) {
         e.chapos = c / 4;
         e.bolnr = chambers[e.chapos];
         snprintf(e.name, sizeof e.name, "ChP%d_Inp%d", e.chapos, c % 4 + 1);
      } else {
         e.chapos = e.bolnr = -1;
         snprintf(e.name, sizeof e.name, "NE_%03d", c);
      }
      snprintf(e.ctime, sizeof e.ctime, "%02d:%02d:%02d", cycle % 24, c, 0);
      const double phase = 1e-4 * cycle;
      e.x = 0.01 * (c % 4) + 0.001 * std::sin(phase);
      e.y = 0.02 * (c % 4) + 0.001 * std::cos(phase);
      e.scale = 1e-4 * (c % 3);
      e.rotZ = 1e-3 * std::sin(phase + c);
      t.Fill();
   }
   f.Write();
}

void WriteTemperature(int m, int start)
{
   TFile f("tempa.root", "recreate");
   TTree t("tree", "MySql plot");
   quorvel_test::TemperatureEntry e;
   quorvel_test::BranchTemperature(t, e);
   for (int k = 0; k < m; ++k) {
      const int cycle = k / 5;
      e.stime = start + 125 * cycle;
      e.since_t = e.till_t = e.stime;
      e.seqnr = cycle;
      snprintf(e.chamber, sizeof e.chamber, "Ch%d", k % 5);
      for (int i = 0; i < 30; ++i)
         e.T[i] = 20.0 + 0.1 * i + 0.01 * (cycle % 100);
      t.Fill();
   }
   f.Write();
}

} // namespace

int main(int argc, char **argv)
{
   const int n = std::atoi(bench::Option(argc, argv, "--entries", "1000000"));
   const int m = n / 10 > 0 ? n / 10 : 1;
   const int runs = std::atoi(bench::Option(argc, argv, "--runs", "3"));
   const int warmup = std::atoi(bench::Option(argc, argv, "--warmup", "1"));
   const char *row = bench::Option(argc, argv, "--row", "merge");
   const bool floor = bench::Flag(argc, argv, "--floor");
   gROOT->SetBatch(kTRUE);
   setenv("TZ", "UTC", 1);
   if (!freopen("/dev/null", "r", stdin))
      return 1;

   char dirTemplate[] = "/tmp/quorvel-bench-merge-XXXXXX";
   if (!mkdtemp(dirTemplate)) {
      perror("mkdtemp");
      return 1;
   }
   const std::string dir = dirTemplate;
   gSystem->mkdir((dir + "/plots").c_str());
   setenv("QUORVELPATH", dir.c_str(), 1);
   if (chdir(dir.c_str()) != 0) {
      perror("chdir");
      return 1;
   }
   const int start = int(TDatime(2004, 7, 1, 0, 0, 0).Convert());

   double t = bench::Now();
   gErrorIgnoreLevel = kError; // the "C50" text descriptors draw a warning per branch
   WriteAlignment(n, start);
   WriteTemperature(m, start);
   gErrorIgnoreLevel = kUnset;
   bench::Info("merge_inputs",
               Form("%d alignment and %d temperature entries written in %.2f s", n, m, bench::Now() - t));

   bench::MergeFloor floorCopy;
   for (int run = -warmup; run < runs; ++run) {
      // Baseline: every entry of both trees read once through the readers.
      t = bench::Now();
      {
         tolven a(0);
         tempa b(0);
         long long check = 0;
         for (int k = 0; k < n; ++k) {
            a.GetEntry(k);
            check += a.stime;
         }
         for (int e = 0; e < m; ++e) {
            b.GetEntry(e);
            check += b.stime;
         }
         if (check == 42)
            printf(" \n");
      }
      const double baseline = bench::Now() - t;

      t = bench::Now();
      {
         bench::Quiet quiet((dir + "/merge.out").c_str());
         Macro macro;
         macro.MergeTolvenTempa();
         delete macro.Canv;
      }
      const double merge = bench::Now() - t;
      bench::Sample(run, row, "baseline", baseline);
      bench::Sample(run, row, "quorvel", merge);
      if (floor) {
         if (floorCopy.Entries() == 0) {
            if (!floorCopy.Load("dcs.root")) {
               fprintf(stderr, "bench_merge: no merged tree in dcs.root\n");
               return 1;
            }
            bench::Info("merge_layout", Form("%zu branches", floorCopy.Branches()));
         }
         t = bench::Now();
         floorCopy.Write("floor.root");
         const double write = bench::Now() - t;
         gSystem->Unlink("floor.root");
         bench::Sample(run, "merge_floor", "quorvel", merge);
         bench::Sample(run, "merge_floor", "baseline", write);
      }
   }

   if (bench::Flag(argc, argv, "--keep"))
      bench::Info("merge_dir", dir);
   else
      gSystem->Exec(("rm -rf '" + dir + "'").c_str());
   return 0;
}
