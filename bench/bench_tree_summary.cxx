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
#include <memory>

namespace {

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
   quorvel_test::FillAlignment(*tree, entries);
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
