/*
 * Keeps one pointer per column into the current row's text and converts to numbers only when a
 * getter asks.
 */
#include "TextRows.h"

#include "TSQLResult.h"
#include "TSQLRow.h"

#include <cstdlib>

namespace quorvel {

TextRows::TextRows(TSQLResult *result) : fResult(result), fTexts(result->GetFieldCount()) {}

TextRows::~TextRows() = default;

const char *TextRows::GetFieldName(int col)
{
   return fResult->GetFieldName(col);
}

bool TextRows::Next()
{
   // The pointers in fTexts belong to fRow, so replacing the row ends the life of the texts handed
   // out before.
   fRow.reset(fResult->Next());
   for (size_t c = 0; fRow && c < fTexts.size(); ++c)
      fTexts[c] = fRow->GetField(static_cast<int>(c));
   return fRow != nullptr;
}

bool TextRows::TakeRow(char **row)
{
   for (size_t c = 0; row && c < fTexts.size(); ++c)
      fTexts[c] = row[c];
   return row != nullptr;
}

long long TextRows::GetRowCount()
{
   return fResult->GetRowCount();
}

long long TextRows::GetLong64(int col)
{
   // Parsing stops at the first character that is no digit: "12.7" gives 12.
   return fTexts[col] ? std::strtoll(fTexts[col], nullptr, 10) : 0;
}

unsigned long long TextRows::GetULong64(int col)
{
   return fTexts[col] ? std::strtoull(fTexts[col], nullptr, 10) : 0;
}

double TextRows::GetDouble(int col)
{
   return fTexts[col] ? std::strtod(fTexts[col], nullptr) : 0;
}

} // namespace quorvel
