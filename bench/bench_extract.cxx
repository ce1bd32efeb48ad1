// Times the extraction of an alignment table (all columns, no text dump)
// against the command-line client running the same query, and against the
// user's alternative of dumping it with the client and reading the text with
// TTree::ReadFile.
//
//   bench_extract --host H:PORT --user U [--db D] [--table T] --from S --to S
//                 [--runs R] [--warmup W] [--work DIR] [--save FILE] [--memory]
//                 [--row NAME] [--alone] [--connections N]
//                 [--peers SCRIPT [--small-to S]]
//
// The password comes from MYSQL_PWD, which the client reads too; it never
// appears on a command line. --from/--to are UNIX seconds, converted to the
// panel's local date and time fields. --memory makes one extraction in this
// fresh process and reports its peak resident growth next to the size of the
// result as text. --save writes the last extracted tree to FILE. --row names
// the rows of the samples (NAME_client, NAME_readfile, NAME_memory; default
// "extract"); --alone times the extraction only, without the client runs, for
// a size whose baselines are other rows. --connections N: the extraction of
// --memory reads over N connections (Quorvel.ExtractConnections; row
// NAME_cx4_memory), and so does the sliced
// extraction of --peers (default 4).
//
// --peers SCRIPT (bench/peers.py, run with QUORVEL_BENCH_PYTHON, default
// python3) times, in every run beside the extraction, the peer readers of
// the same rows: ConnectorX into pandas on one connection (row NAME_cx) and
// with 4 partitions, against the extraction over N connections (NAME_cx4);
// the binary fetch loop of the same rows (NAME_fetch); and, where --small-to
// ends a smaller window (from --from), pandas.read_sql over PyMySQL against
// the extraction of that window (NAME_pandas). The peak memory growth of the
// ConnectorX reads are the baselines of NAME_cx_memory and NAME_cx4_memory,
// whose extraction side --memory measures.
#include "TreeLayouts.h"
#include "TreeMaker.h"

#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"

#include "QuorvelSettings.h"

#include "BenchCommon.h"
#include "FetchLoop.h"
#include "MergeFloor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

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

// The extractions after this read over n connections.
void UseConnections(int n)
{
   setenv("QUORVEL_EXTRACT_CONNECTIONS", std::to_string(n).c_str(), 1);
   QuorvelSettings::Reload();
}

struct PeerRead {
   double seconds = -1;
   long long rows = -1;
   double growth = -1;
};

// One read by a peer reader in a process of its own (see bench/peers.py);
// seconds < 0 if it failed.
PeerRead Peer(const std::string &script, const char *how, const std::string &hostName, const std::string &port,
              const std::string &user, const std::string &db, const std::string &query)
{
   const char *python = std::getenv("QUORVEL_BENCH_PYTHON");
   const std::string command = std::string(python && *python ? python : "python3") + " '" + script + "' --how " +
                               how + " --host " + hostName + " --port " + port + " --user '" + user + "' --db '" +
                               db + "' --query '" + query + "'";
   PeerRead r;
   FILE *out = popen(command.c_str(), "r");
   if (!out)
      return r;
   char key[32];
   double value;
   while (fscanf(out, "%31s %lf", key, &value) == 2) {
      if (std::strcmp(key, "seconds") == 0)
         r.seconds = value;
      else if (std::strcmp(key, "rows") == 0)
         r.rows = static_cast<long long>(value);
      else if (std::strcmp(key, "growth") == 0)
         r.growth = value;
   }
   if (pclose(out) != 0)
      r.seconds = -1;
   return r;
}

double Median(std::vector<double> v)
{
   if (v.empty())
      return 0;
   std::sort(v.begin(), v.end());
   return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
   const int connections = std::atoi(bench::Option(argc, argv, "--connections", "0"));
   const int sliced = connections > 0 ? connections : 4;
   const char *peers = bench::Option(argc, argv, "--peers", nullptr);
   const long smallTo = std::atol(bench::Option(argc, argv, "--small-to", "0"));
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
      if (connections > 0)
         UseConnections(connections);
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
      const double growth = double(peak - before) * 1024.0;
      if (connections > 0) {
         bench::Sample((row + "_cx4_memory").c_str(), "quorvel", growth);
      } else {
         bench::Sample(memoryRow.c_str(), "quorvel", growth);
         bench::Sample(memoryRow.c_str(), "baseline", double(text));
         bench::Sample((row + "_cx_memory").c_str(), "quorvel", growth);
      }
      gSystem->Unlink(textFile.c_str());
      return 0;
   }

   std::unique_ptr<TSQLServer> fetchServer;
   if (peers) {
      fetchServer.reset(TSQLServer::Connect(("mysql://" + host + "/" + db).c_str(), user.c_str(), password.c_str()));
      if (!fetchServer) {
         fprintf(stderr, "bench_extract: no connection for the fetch loop\n");
         return 1;
      }
   }
   const std::string smallQuery =
      "select * from " + table + " where stime>" + std::to_string(from) + " and stime<" + std::to_string(smallTo);
   // The peers' extractions in a maker of their own, so that the tree of the
   // run stays for --save; each is gone before the next starts.
   auto extractTo = [&](TreeMaker &m, const When &end) -> TTree * {
      bench::Quiet quiet;
      return m.GetCdbTree(&host[0], &db[0], &user[0], &password[0], 0, &table[0], &field[0], a.y, a.mo, a.d, a.h, a.mi,
                          a.s, end.y, end.mo, end.d, end.h, end.mi, end.s, &cut[0], 0);
   };
   std::vector<double> pandasGrowth;
   long long pandasRows = 0;
   // Each peer's k-th run against the extraction's k-th; a peer that fails
   // or reads other rows fails its row.
   auto peerRun = [&](int run, const std::string &name, const char *how, const std::string &q, double ours,
                      Long64_t want) {
      const PeerRead p = Peer(peers, how, hostName, port, user, db, q);
      if (p.seconds < 0 || p.rows != want) {
         bench::Fail(name.c_str(), std::string(how) + " read " + std::to_string(p.rows) + " rows, the extraction " +
                                      std::to_string(want));
         return p;
      }
      bench::Sample(run, name.c_str(), "quorvel", ours);
      bench::Sample(run, name.c_str(), "baseline", p.seconds);
      return p;
   };
   auto peerRuns = [&](int run, double ours, Long64_t rows) {
      double oursSliced;
      {
         TreeMaker m;
         UseConnections(sliced);
         const double t0 = bench::Now();
         TTree *t = extractTo(m, b);
         oursSliced = bench::Now() - t0;
         UseConnections(1);
         if (!t || t->GetEntries() != rows)
            bench::Fail((row + "_cx4").c_str(), "the extraction over " + std::to_string(sliced) +
                                                    " connections gave other rows than over one");
      }
      const bench::Pass fetch = bench::FetchLoop(*fetchServer, query, quorvel::RowProtocol::kBinary);
      if (fetch.rows != rows)
         bench::Fail((row + "_fetch").c_str(), "the fetch loop read " + std::to_string(fetch.rows) + " rows");
      bench::Sample(run, (row + "_fetch").c_str(), "quorvel", ours);
      bench::Sample(run, (row + "_fetch").c_str(), "baseline", fetch.seconds);
      const PeerRead one = peerRun(run, row + "_cx", "cx", query, ours, rows);
      const PeerRead four = peerRun(run, row + "_cx4", "cx4", query, oursSliced, rows);
      if (run >= 0 && one.growth >= 0)
         bench::Sample((row + "_cx_memory").c_str(), "baseline", one.growth);
      if (run >= 0 && four.growth >= 0)
         bench::Sample((row + "_cx4_memory").c_str(), "baseline", four.growth);
      if (smallTo <= from)
         return;
      TreeMaker m;
      const double t0 = bench::Now();
      TTree *s = extractTo(m, Local(smallTo));
      const double oursSmall = bench::Now() - t0;
      if (!s)
         return;
      pandasRows = s->GetEntries();
      const PeerRead p = peerRun(run, row + "_pandas", "pandas", smallQuery, oursSmall, pandasRows);
      if (run >= 0 && p.growth >= 0)
         pandasGrowth.push_back(p.growth);
   };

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
      if (peers)
         peerRuns(run, ours, rows);
   }
   bench::Info((row + "_rows").c_str(), std::to_string(rows));
   if (peers) {
      bench::Info("sliced_connections", std::to_string(sliced));
      if (pandasRows > 0) {
         bench::Info("pandas_rows", std::to_string(pandasRows));
         char note[160];
         snprintf(note, sizeof note, "pandas.read_sql over PyMySQL, %lld rows: peak memory growth %.1f MB (median)",
                  pandasRows, Median(pandasGrowth) / 1e6);
         bench::Info("note_pandas_memory", note);
      }
   }

   if (save && last) {
      bench::MergeFloor copy;
      if (!copy.CopyTree(*last, save)) {
         fprintf(stderr, "bench_extract: the tree could not be saved\n");
         return 1;
      }
   }
   return 0;
}
