/*
 * Turns a command line into one statistics request, runs it and reports the result. Parsing fills
 * a StatsOptions through the option table, with bare words collected as input files. The table
 * goes to standard output and the CSV where asked, while refusals and failures go to standard
 * error with a nonzero status.
 */
#include "StatsCommand.h"

#include "CommandLine.h"
#include "Statistics.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvel {

namespace {

const char *kUsage = "usage: quorvel stats FILE|DIR... [--csv OUT] [--tree NAME] [--threads N]\n"
                     "       quorvel stats FILE|DIR... [--csv OUT] [--tree NAME] (--workers N | --dask ADDRESS)\n"
                     "The per-channel statistics of the trees of all files (a directory: its *.root\n"
                     "files, slices of one window) combined; N files are read at once (default: one\n"
                     "per core). --workers and --dask run it on a Dask cluster, through the project's\n"
                     "Python (./quorvel stats). OUT \"-\" is standard output. NAME defaults to \"tree\".\n";

enum { kOk = 0, kFailed = 1, kBadUsage = 2 };

struct StatsOptions {
   StatisticsRequest request;
   std::string csv;
   bool distributed = false;
};

// Takes a whole decimal number from 0 to 4096 and leaves n alone otherwise. "8x" fails because end
// stops at the x, an empty word because end never moves, and an overflowing number because strtol
// clamps it beyond the range.
bool ReadCount(const char *text, unsigned &n)
{
   char *end = nullptr;
   const long v = std::strtol(text, &end, 10);
   if (end == text || *end || v < 0 || v > 4096)
      return false;
   n = static_cast<unsigned>(v);
   return true;
}

// The value is ignored: only the request for a cluster is noted, for RunStatsCommand to refuse.
// The assignment itself yields the true returned.
bool TakeDistributed(StatsOptions &o, const char *)
{
   return o.distributed = true;
}

const CommandOption<StatsOptions> kOptions[] = {
   {"--csv", Keep<StatsOptions, &StatsOptions::csv>},
   {"--tree",
    [](StatsOptions &o, const char *v) {
       o.request.tree = v;
       return true;
    }},
   {"--threads", [](StatsOptions &o, const char *v) { return ReadCount(v, o.request.threads); }},
   {"--workers", TakeDistributed},
   {"--dask", TakeDistributed},
};

bool Parse(int argc, char **argv, StatsOptions &o)
{
   auto file = [](StatsOptions &s, const char *word) {
      s.request.files.push_back(word);
      return true;
   };
   // The plus turns the captureless lambda into a plain function pointer. Options without a file
   // are bad usage too.
   return ReadCommandLine(argc, argv, kOptions, o, +file) && !o.request.files.empty();
}

} // namespace

int RunStatsCommand(int argc, char **argv)
{
   StatsOptions o;
   if (!Parse(argc, argv, o)) {
      std::fputs(kUsage, stderr);
      return kBadUsage;
   }
   if (o.distributed) {
      std::fputs("quorvel: --workers and --dask run in the project's Python: use ./quorvel stats\n", stderr);
      return kBadUsage;
   }
   const StatisticsResult r = Statistics(o.request);
   if (!r) {
      std::fprintf(stderr, "quorvel: %s\n", r.Reason().c_str());
      return kFailed;
   }
   const ChannelStatistics &stats = r.Value();
   // With "-" the table is held back, so that it does not mix with the CSV on standard output.
   if (o.csv != "-")
      std::fputs(stats.FormatTable().c_str(), stdout);
   std::string why;
   // A failure here comes after the table was printed, so status 1 can follow a complete table.
   if (!o.csv.empty() && !stats.WriteCsvFile(o.csv, &why)) {
      std::fprintf(stderr, "quorvel: statistics CSV not written to %s: %s\n", o.csv.c_str(), why.c_str());
      return kFailed;
   }
   if (!o.csv.empty() && o.csv != "-")
      std::printf("statistics of %zu channel quantities written to %s\n", stats.Rows().size(), o.csv.c_str());
   return kOk;
}

} // namespace quorvel
