// Reads the rows of the extraction's alignment query over the text protocol
// (the streamed query the extraction uses) and over the binary protocol (a
// prepared statement), side by side, with the fetch loop of FetchLoop.h.
//
//   bench_protocol --host H:PORT --user U [--db D] [--table T] --from S --to S
//                  [--runs R] [--warmup W] [--raw]
//
// The password comes from MYSQL_PWD. Prints "sample protocol_binary quorvel
// <binary seconds>" and "... baseline <text seconds>", the order of the two
// alternating from run to run, and checks that both give the same values.
// --raw only moves from row to row, converting nothing (row protocol_raw):
// what the transfer itself costs on each side.
#include "FetchLoop.h"

#include <memory>
#include <string>

int main(int argc, char **argv)
{
   const std::string host = bench::Option(argc, argv, "--host", "127.0.0.1:3306");
   const std::string user = bench::Option(argc, argv, "--user", "");
   const std::string dbname = bench::Option(argc, argv, "--db", "cosmics");
   const std::string table = bench::Option(argc, argv, "--table", "data_tbl_onl_7_1");
   const long from = std::atol(bench::Option(argc, argv, "--from", "0"));
   const long to = std::atol(bench::Option(argc, argv, "--to", "0"));
   const int runs = std::atoi(bench::Option(argc, argv, "--runs", "3"));
   const int warmup = std::atoi(bench::Option(argc, argv, "--warmup", "1"));
   const bool raw = bench::Flag(argc, argv, "--raw");
   const char *row = raw ? "protocol_raw" : "protocol_binary";
   const char *pw = std::getenv("MYSQL_PWD");

   const std::string url = "mysql://" + host + "/" + dbname;
   std::unique_ptr<TSQLServer> db(TSQLServer::Connect(url.c_str(), user.c_str(), pw ? pw : ""));
   if (!db) {
      fprintf(stderr, "bench_protocol: no connection\n");
      return 1;
   }
   const std::string query =
      "select * from " + table + " where stime>" + std::to_string(from) + " and stime<" + std::to_string(to);
   for (int run = -warmup; run < runs; ++run) {
      bench::Pass text, binary;
      if (run % 2 == 0) {
         text = bench::FetchLoop(*db, query, quorvel::RowProtocol::kText, raw);
         binary = bench::FetchLoop(*db, query, quorvel::RowProtocol::kBinary, raw);
      } else {
         binary = bench::FetchLoop(*db, query, quorvel::RowProtocol::kBinary, raw);
         text = bench::FetchLoop(*db, query, quorvel::RowProtocol::kText, raw);
      }
      if (text.rows <= 0 || text.rows != binary.rows || text.sum != binary.sum) {
         fprintf(stderr, "bench_protocol: the protocols disagree: %lld rows (sum %.17g) against %lld (sum %.17g)\n",
                 text.rows, text.sum, binary.rows, binary.sum);
         return 1;
      }
      if (run >= 0) {
         bench::Sample(row, "quorvel", binary.seconds);
         bench::Sample(row, "baseline", text.seconds);
      }
      bench::Info("protocol_rows", std::to_string(text.rows));
   }
   return 0;
}
