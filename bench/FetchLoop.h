#ifndef QUORVEL_BENCH_FETCHLOOP_H
#define QUORVEL_BENCH_FETCHLOOP_H
// The plain fetch loop over the extraction's rows: every row read through a
// cursor of the text or the binary protocol and each value converted into
// the value the extraction's tree takes (the text through the extraction's
// own conversions, the binary values through the typed getters), nothing
// filled. bench_protocol holds the protocols against each other with it,
// bench_extract the extraction against its binary loop.
#include "CdbValueSlots.h"
#include "RowCursor.h"

#include "TSQLServer.h"

#include "BenchCommon.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace bench {

using namespace quorvel::CdbValueSlots;

struct Pass {
   double seconds = 0;
   long long rows = 0; // -1: the server failed
   double sum = 0;     // of every number and string length: two passes of the same rows agree
};

inline std::vector<Kind> KindsOf(quorvel::RowCursor &rows)
{
   const Layout layout = LayoutOf(0);
   std::vector<Kind> kinds;
   for (int c = 0; c < rows.GetFieldCount(); ++c) {
      const Entry *e = Find(layout, rows.GetFieldName(c));
      kinds.push_back(e ? e->kind : kString);
   }
   return kinds;
}

inline double TextValue(const char *t, Kind kind)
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

inline double BinaryValue(quorvel::RowCursor &rows, int c, Kind kind)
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

// raw: only moves from row to row, converting nothing.
inline Pass FetchLoop(TSQLServer &db, const std::string &query, quorvel::RowProtocol protocol, bool raw = false)
{
   Pass p;
   const double t0 = Now();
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
   p.seconds = Now() - t0;
   if (rows->Failed())
      p.rows = -1;
   return p;
}

} // namespace bench

#endif
