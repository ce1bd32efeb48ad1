// Times the extraction of an alignment table (all columns, no text dump)
// against the command-line client running the same query, and against the
// user's alternative of dumping it with the client and reading the text with
// TTree::ReadFile.
//
//   bench_extract --host H:PORT --user U [--db D] [--table T] --from S --to S
//                 [--runs R] [--warmup W] [--work DIR] [--save FILE] [--memory]
//                 [--row NAME] [--alone]
//
// The password comes from MYSQL_PWD, which the client reads too; it never
// appears on a command line. --from/--to are UNIX seconds, converted to the
// panel's local date and time fields. --memory makes one extraction in this
// fresh process and reports its peak resident growth next to the size of the
// result as text. --save writes the last extracted tree to FILE. --row names
// the rows of the samples (NAME_client, NAME_readfile, NAME_memory; default
// "extract"); --alone times the extraction only, without the client runs, for
// a size whose baselines are other rows.
#include "TreeLayouts.h"
#include "TreeMaker.h"

#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"

#include "BenchCommon.h"
#include "MergeFloor.h"

#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

struct When {
   int y, mo, d, h, mi, s;
};

When Local(long t)
{
   time_t tt = t;
   struct tm lt;
   localtime_r(&tt, &lt);
   return {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec};
}

// The alignment table's columns as TTree::ReadFile takes them: the text
// columns as plain "C".
std::string ReadFileDescriptor()
{
   const quorvel::TreeLayout layout = quorvel::ExtractionLayout(0);
   std::string d;
   for (int i = 0; i < layout.nfields; ++i) {
      const quorvel::LeafSpec &leaf = layout.fields[i];
      d += (i ? ":" : "") + std::string(leaf.name) + "/" + (leaf.kind == quorvel::kString ? "C" : leaf.code);
   }
   return d;
}

long FileSize(const std::string &path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

} // namespace

int main(int argc, char **argv)
{
   std::string host = bench::Option(argc, argv, "--host", "127.0.0.1:3306");
   std::string user = bench::Option(argc, argv, "--user", "");
   std::string db = bench::Option(argc, argv, "--db", "cosmics");
   std::string table = bench::Option(argc, argv, "--table", "data_tbl_onl_7_1");
   const long from = std::atol(bench::Option(argc, argv, "--from", "0"));
   const long to = std::atol(bench::Option(argc, argv, "--to", "0"));
   const int runs = std::atoi(bench::Option(argc, argv, "--runs", "3"));
   const int warmup = std::atoi(bench::Option(argc, argv, "--warmup", "1"));
   const std::string work = bench::Option(argc, argv, "--work", ".");
   const char *save = bench::Option(argc, argv, "--save", nullptr);
   const bool memory = bench::Flag(argc, argv, "--memory");
   const bool alone = bench::Flag(argc, argv, "--alone");
   const std::string row = bench::Option(argc, argv, "--row", "extract");
   const std::string clientRow = row + "_client", textRow = row + "_readfile", memoryRow = row + "_memory";
   const char *pw = std::getenv("MYSQL_PWD");
   std::string password = pw ? pw : "";
   gROOT->SetBatch(kTRUE);

   const size_t colon = host.rfind(':');
   const std::string hostName = host.substr(0, colon);
   const std::string port = colon == std::string::npos ? "3306" : host.substr(colon + 1);
   const std::string query =
      "select * from " + table + " where stime>" + std::to_string(from) + " and stime<" + std::to_string(to);
   const std::string client = "mariadb --no-defaults -h " + hostName + " -P " + port + " -u '" + user +
                              "' --quick --batch --skip-column-names -e \"" + query + "\" " + db;
   const std::string textFile = work + "/bench_extract_dump.tsv";

   const When a = Local(from), b = Local(to);
   std::string field = "*", cut = "";
   // A fresh maker per run: each run is a session's first extraction, and the
   // tree of the run before is gone before the next one starts (a maker keeps
   // its previous tree until the new one is whole, which at ten million rows
   // would double the peak).
   auto maker = std::make_unique<TreeMaker>();
   auto extract = [&]() -> TTree * {
      bench::Quiet quiet;
      return maker->GetCdbTree(&host[0], &db[0], &user[0], &password[0], 0, &table[0], &field[0], a.y, a.mo, a.d, a.h,
                               a.mi, a.s, b.y, b.mo, b.d, b.h, b.mi, b.s, &cut[0], 0);
   };

   if (memory) {
      // A first, small extraction loads the SQL plug-in and the libraries,
      // so that the growth measured below is the extraction's own.
      {
         const When c = Local(from + 600);
         bench::Quiet quiet;
         maker->GetCdbTree(&host[0], &db[0], &user[0], &password[0], 0, &table[0], &field[0], a.y, a.mo, a.d, a.h, a.mi,
                           a.s, c.y, c.mo, c.d, c.h, c.mi, c.s, &cut[0], 0);
      }
      const long before = bench::StatusKB("VmRSS");
      TTree *t = extract();
      const long peak = bench::StatusKB("VmHWM");
      if (!t) {
         fprintf(stderr, "bench_extract: the extraction gave no tree\n");
         return 1;
      }
      if (gSystem->Exec((client + " > '" + textFile + "'").c_str()) != 0)
         return 1;
      const long text = FileSize(textFile);
      bench::Info((row + "_rows").c_str(), std::to_string(t->GetEntries()));
      bench::Info((row + "_text_bytes").c_str(), std::to_string(text));
      bench::Sample(memoryRow.c_str(), "quorvel", double(peak - before) * 1024.0);
      bench::Sample(memoryRow.c_str(), "baseline", double(text));
      gSystem->Unlink(textFile.c_str());
      return 0;
   }

   Long64_t rows = -1;
   TTree *last = nullptr;
   for (int run = -warmup; run < runs; ++run) {
      last = nullptr;
      maker.reset();
      maker = std::make_unique<TreeMaker>();
      double t0 = bench::Now();
      TTree *t = extract();
      const double ours = bench::Now() - t0;
      if (!t) {
         fprintf(stderr, "bench_extract: the extraction gave no tree\n");
         return 1;
      }
      rows = t->GetEntries();
      last = t;
      if (alone) {
         bench::Sample(run, clientRow.c_str(), "quorvel", ours);
         continue;
      }

      t0 = bench::Now();
      if (gSystem->Exec((client + " > /dev/null").c_str()) != 0)
         return 1;
      const double raw = bench::Now() - t0;

      t0 = bench::Now();
      if (gSystem->Exec((client + " > '" + textFile + "'").c_str()) != 0)
         return 1;
      Long64_t read = 0;
      {
         TTree text("text", "client dump");
         text.SetDirectory(nullptr);
         read = text.ReadFile(textFile.c_str(), ReadFileDescriptor().c_str(), '\t');
      }
      const double viaText = bench::Now() - t0;
      gSystem->Unlink(textFile.c_str());
      // A text route that reads other rows than the extraction times other
      // work: the row fails instead of comparing the two.
      if (read != rows)
         bench::Fail(textRow.c_str(), "TTree::ReadFile read " + std::to_string(read) + " rows, the extraction " +
                                         std::to_string(rows));

      bench::Sample(run, clientRow.c_str(), "quorvel", ours);
      bench::Sample(run, clientRow.c_str(), "baseline", raw);
      // "At least 1.5 times faster": the text route's time over ours.
      bench::Sample(run, textRow.c_str(), "quorvel", ours);
      bench::Sample(run, textRow.c_str(), "baseline", viaText);
   }
   bench::Info((row + "_rows").c_str(), std::to_string(rows));

   if (save && last) {
      bench::MergeFloor copy;
      if (!copy.CopyTree(*last, save)) {
         fprintf(stderr, "bench_extract: the tree could not be saved\n");
         return 1;
      }
   }
   return 0;
}
