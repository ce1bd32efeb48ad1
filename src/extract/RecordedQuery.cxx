/*
 * Decides whether the query of a provenance record may run again. The constructor tests the
 * record's parts in turn and keeps the first problem it meets; last, it rebuilds the query from
 * those parts and compares it with the recorded text. The cut is not parsed, only kept, and
 * Refusal() holds it back until it is confirmed.
 */
#include "RecordedQuery.h"

#include "CdbQuery.h"
#include "Provenance.h"
#include "TerminalText.h"

#include <climits>

namespace quorvel {

namespace {

bool IsNameChar(char c)
{
   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Trimmed(const std::string &s)
{
   // A newline is not trimmed, so it makes the name test fail.
   const auto first = s.find_first_not_of(" \t");
   return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// "*", "name", "table.name" or "table.*".
bool IsColumn(const std::string &item)
{
   const auto dot = item.find('.');
   const std::string last = dot == std::string::npos ? item : item.substr(dot + 1);
   // The split is at the first dot: "a.b.c" leaves "b.c", which is refused for its second dot.
   return (last == "*" || IsPlainName(last)) && (dot == std::string::npos || IsPlainName(item.substr(0, dot)));
}

bool InIntRange(long long t)
{
   return t >= INT_MIN && t <= INT_MAX;
}

std::string Quoted(const std::string &text)
{
   return "\"" + TerminalText(text, Escaping::kExact) + "\"";
}

} // namespace

bool IsPlainName(const std::string &name)
{
   bool letter = false;
   for (const char c : name) {
      if (!IsNameChar(c))
         return false;
      // '_' counts as a letter here: "_1" passes, "2021" and the empty string do not.
      letter = letter || c < '0' || c > '9';
   }
   return letter;
}

bool IsColumnList(const std::string &fields)
{
   std::size_t from = 0;
   // Empty items are refused, so "", "a,,b" and "a," all fail.
   for (;;) {
      const auto comma = fields.find(',', from);
      if (!IsColumn(Trimmed(fields.substr(from, comma == std::string::npos ? std::string::npos : comma - from))))
         return false;
      if (comma == std::string::npos)
         return true;
      from = comma + 1;
   }
}

RecordedQuery::RecordedQuery(const ProvenanceRecord &r) : fCut(r.cut)
{
   // The range test must stay ahead of the query comparison, whose casts to int would alter a
   // larger time.
   if (!IsPlainName(r.database))
      fProblem = "the record's database " + Quoted(r.database) + " is not a plain name";
   else if (!IsPlainName(r.table))
      fProblem = "the record's table " + Quoted(r.table) + " is not a plain name";
   else if (!IsColumnList(r.fields))
      fProblem = "the record's field selection " + Quoted(r.fields) + " is not a list of plain names or *";
   else if (!InIntRange(r.startUnix) || !InIntRange(r.endUnix))
      fProblem = "the record's window is outside the times an extraction takes";
   else if (r.query != CdbQueryText(r.tableFlag, r.fields.c_str(), r.table.c_str(), static_cast<int>(r.startUnix),
                                    static_cast<int>(r.endUnix), r.cut.c_str()))
      fProblem = "the record's query is not the one its table, fields, window and cut make";
}

std::string RecordedQuery::Shown() const
{
   return fCut.empty() ? "" : "  cut: " + TerminalText(fCut, Escaping::kExact) + "\n";
}

std::string RecordedQuery::Refusal(bool cutConfirmed) const
{
   // A confirmed cut does not lift a problem found by the constructor.
   if (!fProblem.empty() || cutConfirmed || fCut.empty())
      return fProblem;
   return "the record's cut is SQL from the file and was not confirmed";
}

} // namespace quorvel
