// Times the extraction of an alignment table (all columns, no text dump)
// against the command-line client running the same query, and against the
// user's alternative of dumping it with the client and reading the text with
// TTree::ReadFile.
//
//   bench_extract --host H:PORT --user U [--db D] [--table T] --from S --to S
//                 [--runs R] [--warmup W] [--work DIR] [--save FILE] [--memory]
//
// The password comes from MYSQL_PWD, which the client reads too; it never
// appears on a command line. --from/--to are UNIX seconds, converted to the
// panel's local date and time fields. --memory makes one extraction in this
// fresh process and reports its peak resident growth next to the size of the
// result as text. --save writes the last extracted tree to FILE.
#include "TreeLayouts.h"
#include "TreeMaker.h"

#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"

#include "BenchCommon.h"

#include <sys/stat.h>

#include <ctime>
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
   const char *pw = std::getenv("MYSQL_PWD");
   std::string password = pw ? pw : "";
   gROOT->SetBatch(kTRUE);

   const size_t colon = host.rfind(':');
   const std::string hostName = host.substr(0, colon);
   const std::string port = colon == std::string::npos ? "3306" : host.substr(colon + 1);
   const std::string query = "select * from " + table + " where stime>" + std::to_string(from) +
                             " and stime<" + std::to_string(to);
   const std::string client = "mariadb --no-defaults -h " + hostName + " -P " + port + " -u '" + user +
                              "' --quick --batch --skip-column-names -e \"" + query + "\" " + db;
   const std::string textFile = work + "/bench_extract_dump.tsv";

   const When a = Local(from), b = Local(to);
   std::string field = "*", cut = "";
   TreeMaker maker;
   auto extract = [&]() -> TTree * {
      bench::Quiet quiet;
      return maker.GetCdbTree(&host[0], &db[0], &user[0], &password[0], 0, &table[0], &field[0], a.y, a.mo, a.d,
                              a.h, a.mi, a.s, b.y, b.mo, b.d, b.h, b.mi, b.s, &cut[0], 0);
   };

   if (memory) {
      // A first, small extraction loads the SQL plug-in and the libraries,
      // so that the growth measured below is the extraction's own.
      {
         const When c = Local(from + 600);
         bench::Quiet quiet;
         maker.GetCdbTree(&host[0], &db[0], &user[0], &password[0], 0, &table[0], &field[0], a.y, a.mo, a.d, a.h,
                          a.mi, a.s, c.y, c.mo, c.d, c.h, c.mi, c.s, &cut[0], 0);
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
      bench::Info("extract_rows", std::to_string(t->GetEntries()));
      bench::Info("extract_text_bytes", std::to_string(text));
      bench::Sample("extract_memory", "quorvel", double(peak - before) * 1024.0);
      bench::Sample("extract_memory", "baseline", double(text));
      gSystem->Unlink(textFile.c_str());
      return 0;
   }

   Long64_t rows = -1;
   TTree *last = nullptr;
   for (int run = -warmup; run < runs; ++run) {
      double t0 = bench::Now();
      TTree *t = extract();
      const double ours = bench::Now() - t0;
      if (!t) {
         fprintf(stderr, "bench_extract: the extraction gave no tree\n");
         return 1;
      }
      rows = t->GetEntries();
      last = t;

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
      if (read != rows)
         fprintf(stderr, "bench_extract: ReadFile read %lld rows, the extraction %lld\n", read, rows);

      if (run >= 0) {
         bench::Sample("extract_client", "quorvel", ours);
         bench::Sample("extract_client", "baseline", raw);
         // "At least 1.5 times faster": the text route's time over ours.
         bench::Sample("extract_readfile", "quorvel", ours);
         bench::Sample("extract_readfile", "baseline", viaText);
      }
   }
   bench::Info("extract_rows", std::to_string(rows));

   if (save) {
      if (TTree *t = last) {
         TFile f(save, "recreate");
         const Int_t level = gErrorIgnoreLevel;
         gErrorIgnoreLevel = kError;
         TTree *copy = t->CloneTree(-1, "fast");
         gErrorIgnoreLevel = level;
         copy->Write();
         f.Close();
      }
   }
   return 0;
}
