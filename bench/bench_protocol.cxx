// Reads the rows of the extraction's alignment query over the text protocol
// (the streamed query the extraction uses) and over the binary protocol (a
// prepared statement), side by side, each value converted into the value
// the extraction's tree takes: the text through the extraction's own
// conversions, the binary values through the typed getters.
//
//   bench_protocol --host H:PORT --user U [--db D] [--table T] --from S --to S
//                  [--runs R] [--warmup W] [--raw]
//
// The password comes from MYSQL_PWD. Prints "sample protocol_binary quorvel
// <binary seconds>" and "... baseline <text seconds>", the order of the two
// alternating from run to run, and checks that both give the same values.
// --raw only moves from row to row, converting nothing (row protocol_raw):
// what the transfer itself costs on each side.
#include "CdbValueSlots.h"
#include "RowCursor.h"

#include "TSQLServer.h"

#include "BenchCommon.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorvel::CdbValueSlots;

struct Pass {
   double seconds = 0;
   long long rows = 0;
   double sum = 0; // of every number and string length: both passes must agree
};

std::vector<Kind> KindsOf(quorvel::RowCursor &rows)
{
   const Layout layout = LayoutOf(0);
   std::vector<Kind> kinds;
   for (int c = 0; c < rows.GetFieldCount(); ++c) {
      const Entry *e = Find(layout, rows.GetFieldName(c));
      kinds.push_back(e ? e->kind : kString);
   }
   return kinds;
}

double TextValue(const char *t, Kind kind)
{
   ULong64_t l = 0;
   Int_t i = 0;
   Double_t d = 0;
   char s[kTextSize] = "";
   switch (kind) {
      case kULong64:
         ToNumber(t, &l);
         return double(l);
      case kInt:
         ToNumber(t, &i);
         return i;
      case kDouble:
         ToNumber(t, &d);
         return d;
      case kFloat:
         return 0;
      case kString:
         ToWord(t, s);
         return double(std::strlen(s));
   }
   return 0;
}

double BinaryValue(quorvel::RowCursor &rows, int c, Kind kind)
{
   char s[kTextSize] = "";
   switch (kind) {
      case kULong64:
         return double(rows.GetULong64(c));
      case kInt:
         return static_cast<Int_t>(rows.GetLong64(c));
      case kDouble:
         return rows.GetDouble(c);
      case kFloat:
         return 0;
      case kString:
         ToWord(rows.GetText(c), s);
         return double(std::strlen(s));
   }
   return 0;
}

Pass Read(TSQLServer &db, const std::string &query, quorvel::RowProtocol protocol, bool raw)
{
   Pass p;
   const double t0 = bench::Now();
   auto rows = quorvel::OpenRows(db, query.c_str(), protocol);
   if (!rows)
      return p;
   const std::vector<Kind> kinds = KindsOf(*rows);
   const int n = static_cast<int>(kinds.size());
   const bool binary = protocol == quorvel::RowProtocol::kBinary;
   while (rows->Next()) {
      ++p.rows;
      for (int c = 0; c < n && !raw; ++c) {
         if (rows->IsNull(c))
            continue;
         p.sum += binary ? BinaryValue(*rows, c, kinds[c]) : TextValue(rows->GetText(c), kinds[c]);
      }
   }
   p.seconds = bench::Now() - t0;
   if (rows->Failed())
      p.rows = -1;
   return p;
}

} // namespace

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
      Pass text, binary;
      if (run % 2 == 0) {
         text = Read(*db, query, quorvel::RowProtocol::kText, raw);
         binary = Read(*db, query, quorvel::RowProtocol::kBinary, raw);
      } else {
         binary = Read(*db, query, quorvel::RowProtocol::kBinary, raw);
         text = Read(*db, query, quorvel::RowProtocol::kText, raw);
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
