/*
 * Wraps a stored MySQL result as a ROOT TSQLResult: the constructor reads its counts and field
 * list, Next hands out the rows in turn, and Close frees it.
 */
#include "QuorvelMySQLResult.h"
#include "QuorvelMySQLRow.h"

#include <mysql.h>

ClassImp(QuorvelMySQLResult);

QuorvelMySQLResult::QuorvelMySQLResult(void *result) : fResult(result)
{
   auto *res = static_cast<MYSQL_RES *>(fResult);
   if (res) {
      fRowCount = static_cast<Int_t>(mysql_num_rows(res));
      fFieldCount = static_cast<Int_t>(mysql_num_fields(res));
      fFields = mysql_fetch_fields(res);
   }
}

QuorvelMySQLResult::~QuorvelMySQLResult()
{
   Close();
}

void QuorvelMySQLResult::Close(Option_t *)
{
   if (fResult)
      mysql_free_result(static_cast<MYSQL_RES *>(fResult));
   // Cleared so that a second Close, such as the destructor's, frees nothing twice; fFields
   // pointed into the freed result.
   fResult = nullptr;
   fFields = nullptr;
   fFieldCount = 0;
   fRowCount = 0;
}

Bool_t QuorvelMySQLResult::IsValid(Int_t field)
{
   if (!fResult) {
      Error("IsValid", "result closed");
      return kFALSE;
   }
   if (field < 0 || field >= fFieldCount) {
      Error("IsValid", "field index %d out of bounds (result has %d fields)", field, fFieldCount);
      return kFALSE;
   }
   return kTRUE;
}

Int_t QuorvelMySQLResult::GetFieldCount()
{
   return fResult ? fFieldCount : 0;
}

const char *QuorvelMySQLResult::GetFieldName(Int_t field)
{
   if (!IsValid(field))
      return nullptr;
   return static_cast<MYSQL_FIELD *>(fFields)[field].name;
}

TSQLRow *QuorvelMySQLResult::Next()
{
   if (!fResult)
      return nullptr;
   auto *res = static_cast<MYSQL_RES *>(fResult);
   MYSQL_ROW row = mysql_fetch_row(res);
   if (!row)
      return nullptr;
   // The lengths belong to the row fetched last, so they are asked for after mysql_fetch_row. The
   // caller owns the new row object.
   return new QuorvelMySQLRow(row, mysql_fetch_lengths(res), fFieldCount);
}
