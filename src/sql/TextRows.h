#ifndef QUORVEL_TEXTROWS_H
#define QUORVEL_TEXTROWS_H
// The rows of a TSQLResult (the text protocol) as a RowCursor: every value is
// the server's text, read through a TSQLRow per row. A plug-in that hands its
// rows out more cheaply derives from it and overrides Next() with TakeRow(),
// and Failed()/ErrorMessage() where its rows can end in a failure.

#include "RowCursor.h"

#include <memory>
#include <vector>

class TSQLResult;
class TSQLRow;

namespace quorvel {

class TextRows : public RowCursor {
public:
   // Takes result, which must not be nullptr.
   explicit TextRows(TSQLResult *result);
   ~TextRows() override;

   int GetFieldCount() override { return static_cast<int>(fTexts.size()); }
   const char *GetFieldName(int col) override;
   bool Next() override;
   long long GetRowCount() override;
   // A stored result has all its rows before the first: nothing can fail.
   bool Failed() const override { return false; }
   const char *ErrorMessage() const override { return ""; }

   ValueKind GetValueKind(int) override { return ValueKind::kText; }
   bool IsNull(int col) override { return !fTexts[col]; }
   const char *GetText(int col) override { return fTexts[col]; }
   long long GetLong64(int col) override;
   unsigned long long GetULong64(int col) override;
   double GetDouble(int col) override;

protected:
   // Makes row (the values of a row, nullptr for SQL NULL, valid until the
   // next Next()) the current one; false, and no current row, for nullptr.
   bool TakeRow(char **row);

private:
   std::unique_ptr<TSQLResult> fResult;
   std::unique_ptr<TSQLRow> fRow;
   std::vector<const char *> fTexts;
};

} // namespace quorvel

#endif
