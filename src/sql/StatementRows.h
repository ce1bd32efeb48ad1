#ifndef QUORVEL_STATEMENTROWS_H
#define QUORVEL_STATEMENTROWS_H
// The rows of a TSQLStatement (the binary protocol) as a RowCursor, the
// values as the statement's getters give them. A statement of an unknown
// plug-in does not say how its values travel (kOther); a plug-in that knows
// derives from it and overrides GetValueKind().

#include "RowCursor.h"

#include <memory>

class TSQLStatement;

namespace quorvel {

class StatementRows : public RowCursor {
public:
   // Takes statement, which must not be nullptr: one that has run, or one
   // prepared for Start() to run.
   explicit StatementRows(TSQLStatement *statement);
   ~StatementRows() override;

   bool Start() override;
   int GetFieldCount() override { return fCount; }
   const char *GetFieldName(int col) override;
   bool Next() override;
   long long GetRowCount() override { return fEnded ? fRead : -1; }
   bool Failed() const override { return fFailed; }
   const char *ErrorMessage() const override;

   ValueKind GetValueKind(int) override { return ValueKind::kOther; }
   bool IsNull(int col) override;
   const char *GetText(int col) override;
   long long GetLong64(int col) override;
   unsigned long long GetULong64(int col) override;
   double GetDouble(int col) override;

private:
   std::unique_ptr<TSQLStatement> fSt;
   int fCount;
   long long fRead = 0;
   bool fFailed = false, fEnded = false;
};

} // namespace quorvel

#endif
