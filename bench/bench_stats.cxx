// Statistics over many files (quorvel::Statistics, `quorvel stats`) side by
// side with their baselines in the same run:
//   stats_many   the command over all files at once against the same command
//                run once per file;
//   stats_floor  Statistics() in this process against a bare RDataFrame pass
//                with ROOT's implicit multi-threading over the same files
//                that sums, per channel and quantity, the counts, values and
//                squares the figures need.
//
//   bench_stats --files 20 --entries 1000000 --threads 4 --runs 3 [--warmup 1] --dir DIR
//
// The files (alignment layout) are made once in a directory below DIR and
// kept there; the command reads that directory as slices.
#include "BenchCommon.h"
#include "ExtractionLayouts.h"
#include "Statistics.h"

#include "ROOT/RDataFrame.hxx"
#include "TFile.h"
#include "TROOT.h"
#include "TSystem.h"

#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

std::vector<std::string> MakeFiles(const std::string &dir, int files, long long entries)
{
   gSystem->mkdir(dir.c_str(), true);
   std::vector<std::string> paths;
   for (int i = 0; i < files; ++i) {
      char path[4096];
      std::snprintf(path, sizeof path, "%s/slice_%03d.root", dir.c_str(), i);
      paths.push_back(path);
      if (!gSystem->AccessPathName(path))
         continue;
      const std::string part = paths.back() + ".part";
      {
         TFile f(part.c_str(), "RECREATE");
         TTree t("tree", "alignment");
         quorvel_test::FillAlignment(t, entries);
         t.Write();
      }
      std::rename(part.c_str(), path);
   }
   return paths;
}

struct Sums {
   long long readings = 0, good = 0;
   std::array<long long, 4> values{};
   std::array<double, 4> sum{}, squares{};
};

// The bare pass: per slot, a map from the channel to its sums; merged at the end.
double BareFrame(const std::vector<std::string> &files, unsigned threads)
{
   const double t0 = bench::Now();
   ROOT::EnableImplicitMT(threads);
   std::vector<std::unordered_map<std::string, Sums>> slots(ROOT::GetThreadPoolSize());
   ROOT::RDataFrame frame("tree", files);
   frame.ForeachSlot(
      [&slots](unsigned slot, const ROOT::RVec<char> &name, int anal, int glob, double x, double y, double scale,
               double rotZ) {
         Sums &s = slots[slot][name.data()];
         ++s.readings;
         if (anal != 0 || glob != 0 || !(rotZ < 0.707 && rotZ > -0.707))
            return;
         ++s.good;
         const double v[4] = {x, y, scale, rotZ};
         for (int i = 0; i < 4; ++i)
            if (v[i] != -100000.0) {
               ++s.values[i];
               s.sum[i] += v[i];
               s.squares[i] += v[i] * v[i];
            }
      },
      {"name", "anal_err", "glob_err", "x", "y", "scale", "rotZ"});
   std::map<std::string, Sums> all;
   for (const auto &slot : slots)
      for (const auto &[name, s] : slot) {
         Sums &a = all[name];
         a.readings += s.readings;
         a.good += s.good;
         for (int i = 0; i < 4; ++i) {
            a.values[i] += s.values[i];
            a.sum[i] += s.sum[i];
            a.squares[i] += s.squares[i];
         }
      }
   ROOT::DisableImplicitMT();
   if (all.empty())
      bench::Fail("stats_floor", "the bare pass saw no channel");
   return bench::Now() - t0;
}

double InProcess(const std::vector<std::string> &files, unsigned threads)
{
   const double t0 = bench::Now();
   quorvel::StatisticsResult r = quorvel::Statistics({files, threads});
   if (!r)
      bench::Fail("stats_floor", r.Reason());
   return bench::Now() - t0;
}

double Command(const std::string &args)
{
   const double t0 = bench::Now();
   if (std::system(args.c_str()) != 0)
      bench::Fail("stats_many", "failed: " + args);
   return bench::Now() - t0;
}

} // namespace

int main(int argc, char **argv)
{
   const int nfiles = std::atoi(bench::Option(argc, argv, "--files", "20"));
   const long long entries = std::atoll(bench::Option(argc, argv, "--entries", "1000000"));
   const unsigned threads = std::atoi(bench::Option(argc, argv, "--threads", "4"));
   const int runs = std::atoi(bench::Option(argc, argv, "--runs", "3"));
   const int warmup = std::atoi(bench::Option(argc, argv, "--warmup", "1"));
   const std::string dir = bench::Option(argc, argv, "--dir", "/tmp/quorvel-bench-stats");
   const std::string tools = std::string(gSystem->DirName(gSystem->DirName(argv[0]))) + "/bin/quorvel-tools";

   const double t0 = bench::Now();
   const std::string slices = dir + "/" + std::to_string(nfiles) + "x" + std::to_string(entries);
   const std::vector<std::string> files = MakeFiles(slices, nfiles, entries);
   bench::Info("note_stats_data", std::to_string(nfiles) + " files of " + std::to_string(entries) +
                                " alignment entries ready in " + std::to_string(int(bench::Now() - t0)) + " s");
   const std::string quiet = " >/dev/null 2>&1 </dev/null";
   for (int run = -warmup; run < runs; ++run) {
      bench::Sample(run, "stats_many", "quorvel",
                    Command("'" + tools + "' stats '" + slices + "' --threads " + std::to_string(threads) + quiet));
      double loop = 0;
      for (const std::string &f : files)
         loop += Command("'" + tools + "' stats '" + f + "'" + quiet);
      bench::Sample(run, "stats_many", "baseline", loop);
      bench::Sample(run, "stats_floor", "quorvel", InProcess(files, threads));
      bench::Sample(run, "stats_floor", "baseline", BareFrame(files, threads));
   }
   return 0;
}
