/*
 * Builds one CSV line piece by piece: each function appends a single field to the caller's string,
 * and the caller adds separators and the line end. Texts go through NeedsQuotes, while numbers
 * share AppendNumber, with MarkFloating run afterwards on doubles.
 */
#include "CsvField.h"

#include <charconv>
#include <cstring>

namespace quorvel {

namespace {

bool NeedsQuotes(const char *text, std::size_t n)
{
   // Must come first: text[n - 1] below would read before the start of an empty text.
   if (n == 0)
      return false;
   if (text[0] == ' ' || text[0] == '\t' || text[n - 1] == ' ' || text[n - 1] == '\t')
      return true;
   return std::strpbrk(text, ",\"\r\n") != nullptr;
}

// A number text without '.', an exponent or a word (nan, inf) gets ".0".
void MarkFloating(std::string &line, std::size_t from)
{
   // Searches from the new field only, since earlier fields may hold a dot or an e. 5 gives "5"
   // and becomes "5.0"; "1e-300" and "nan" stay.
   if (line.find_first_of(".eEni", from) == std::string::npos)
      line += ".0";
}

template<typename T>
void AppendNumber(std::string &line, T value)
{
   // Ample for the shortest form of a double and for 64-bit integers, so to_chars cannot run out
   // of room; it writes no final NUL, hence the append up to r.ptr.
   char buf[64];
   auto r = std::to_chars(buf, buf + sizeof buf, value);
   line.append(buf, r.ptr);
}

} // namespace

void AppendCsvText(std::string &line, const char *text)
{
   if (!text)
      return;
   const std::size_t n = std::strlen(text);
   if (!NeedsQuotes(text, n)) {
      line.append(text, n);
      return;
   }
   line += '"';
   for (const char *p = text; *p; ++p) {
      // A quote is written twice, so a"b becomes "a""b".
      if (*p == '"')
         line += '"';
      line += *p;
   }
   line += '"';
}

void AppendCsvDouble(std::string &line, double value)
{
   const std::size_t from = line.size();
   AppendNumber(line, value);
   MarkFloating(line, from);
}

void AppendCsvInteger(std::string &line, long long value)
{
   AppendNumber(line, value);
}

void AppendCsvUnsigned(std::string &line, unsigned long long value)
{
   AppendNumber(line, value);
}

} // namespace quorvel
