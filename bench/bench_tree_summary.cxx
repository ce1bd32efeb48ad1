// The summary of an extracted tree held in memory, at sizes where ROOT can
// no longer measure it: times ROOT's TTree::Print("") and
// quorvel::PrintTreeSummary on the same tree of the alignment layout.
//
//   bench_tree_summary --entries N [--print root|summary|both]
//
// About 145 bytes of baskets per entry: 6.2M entries stream 0.9 GB, 7.6M
// 1.1 GB (ROOT prints errors), 16M 2.3 GB (ROOT aborts the process: run
// "root" there only to see it). "both" prints ROOT's lines, then the
// summary worked out from the baskets whatever the size, for comparing the
// two. The lines and the times (as samples) go to standard output. Several
// GB of memory: not part of ./quorvel bench; run by hand.
#include "ExtractionLayouts.h"
#include "TreeSummary.h"

#include "TDirectory.h"
#include "TROOT.h"
#include "TTree.h"

#include "BenchCommon.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void Fill(TTree &tree, Long64_t entries)
{
   quorvel_test::AlignmentEntry e;
   quorvel_test::BranchAlignment(tree, e);
   for (Long64_t k = 0; k < entries; ++k) {
      e.since_t = 1086000000ULL + k;
      e.till_t = e.since_t + 60;
      snprintf(e.name, sizeof e.name, "ChP%lld_S%lld", k % 5, k % 20);
      snprintf(e.ctime, sizeof e.ctime, "2004-06-%02lld %02lld:%02lld:%02lld", 1 + k % 28, k % 24, k % 60,
               (k / 7) % 60);
      e.chanid = Int_t(2000 + k % 40);
      e.seqnr = Int_t(k);
      e.anal_err = Int_t(k % 3);
      e.stime = Int_t(1086000000 + k / 20);
      double *d[] = {&e.x, &e.y, &e.scale, &e.rotZ, &e.x_err, &e.y_err, &e.scale_err, &e.rotZ_err};
      for (int i = 0; i < 8; ++i)
         *d[i] = k * 1e-3 + i;
      e.chapos = Int_t(k % 5);
      e.bolnr = Int_t(10 + k % 5);
      tree.Fill();
   }
   tree.ResetBranchAddresses();
}

void Timed(const char *row, void (*print)(TTree &), TTree &tree)
{
   fflush(stdout);
   const double start = bench::Now();
   print(tree);
   fflush(stdout);
   bench::Sample(row, "quorvel", bench::Now() - start);
}

} // namespace

int main(int argc, char **argv)
{
   const Long64_t entries = std::atoll(bench::Option(argc, argv, "--entries", "1000000"));
   const std::string print = bench::Option(argc, argv, "--print", "summary");
   gROOT->SetBatch(kTRUE);
   TDirectory::TContext context(gROOT);
   std::unique_ptr<TTree> tree(new TTree("tree", "MySql plot", 99));
   Fill(*tree, entries);
   bench::Info("summary_streamed_bytes", std::to_string(quorvel::TreeStreamEstimate(*tree)));
   if (print == "root" || print == "both")
      Timed("summary_root", [](TTree &t) { t.Print(""); }, *tree);
   if (print == "summary")
      Timed("summary_quorvel", [](TTree &t) { quorvel::PrintTreeSummary(t); }, *tree);
   if (print == "both")
      Timed("summary_estimated", [](TTree &t) { quorvel::PrintTreeSummary(t, 0); }, *tree);
   bench::Info("summary_peak_kb", std::to_string(bench::StatusKB("VmHWM")));
   return 0;
}
