/*
 * Steps through a statement it owns and counts rows as they are read, so the total is known only
 * after a clean end.
 */
#include "StatementRows.h"

#include "TSQLStatement.h"

namespace quorvel {

StatementRows::StatementRows(TSQLStatement *statement) : fSt(statement), fCount(statement->GetNumFields()) {}

StatementRows::~StatementRows() = default;

bool StatementRows::Start()
{
   if (!fSt->Process() || !fSt->StoreResult())
      return false;
   // The constructor's count predates the run, so it is read again.
   fCount = fSt->GetNumFields();
   return true;
}

const char *StatementRows::GetFieldName(int col)
{
   return fSt->GetFieldName(col);
}

bool StatementRows::Next()
{
   if (fSt->NextResultRow()) {
      ++fRead;
      return true;
   }
   // NextResultRow returns false both at the end and on failure; IsError tells them apart. After a
   // failure fEnded stays false and GetRowCount keeps giving -1.
   fFailed = fSt->IsError();
   fEnded = !fFailed;
   return false;
}

const char *StatementRows::ErrorMessage() const
{
   return fFailed ? fSt->GetErrorMsg() : "";
}

bool StatementRows::IsNull(int col)
{
   return fSt->IsNull(col);
}

const char *StatementRows::GetText(int col)
{
   return fSt->IsNull(col) ? nullptr : fSt->GetString(col);
}

long long StatementRows::GetLong64(int col)
{
   return fSt->GetLong64(col);
}

unsigned long long StatementRows::GetULong64(int col)
{
   return fSt->GetULong64(col);
}

double StatementRows::GetDouble(int col)
{
   return fSt->GetDouble(col);
}

} // namespace quorvel
