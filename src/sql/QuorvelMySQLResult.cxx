#include "QuorvelMySQLResult.h"
#include "QuorvelMySQLRow.h"
#include "QuorvelMySQLServer.h"

#include <mysql.h>

ClassImp(QuorvelMySQLResult);

QuorvelMySQLResult::QuorvelMySQLResult(void *result, void *mysql, QuorvelMySQLServer *server)
   : fResult(result), fMySQL(mysql), fServer(server)
{
   auto *res = static_cast<MYSQL_RES *>(fResult);
   if (res) {
      // The rows of a streamed result are counted only once they have all come.
      fRowCount = fMySQL ? -1 : static_cast<Int_t>(mysql_num_rows(res));
      fFieldCount = static_cast<Int_t>(mysql_num_fields(res));
      fFields = mysql_fetch_fields(res);
   } else {
      // A statement that succeeded without rows.
      fRowCount = 0;
   }
}

QuorvelMySQLResult::~QuorvelMySQLResult()
{
   Close();
}

void QuorvelMySQLResult::Close(Option_t *)
{
   // For a streamed result this also reads and drops the rows not yet read,
   // so that the connection can take the next query.
   if (fResult)
      mysql_free_result(static_cast<MYSQL_RES *>(fResult));
   fResult = nullptr;
   fFields = nullptr;
   fFieldCount = 0;
   fClosed = kTRUE;
   if (!fMySQL)
      fRowCount = 0;
   if (fServer)
      fServer->StreamClosed(this);
   fServer = nullptr;
}

Bool_t QuorvelMySQLResult::IsValid(Int_t field)
{
   return quorvel::FieldInBounds(*this, "result", !fClosed, field, fFieldCount);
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

char **QuorvelMySQLResult::NextFields()
{
   if (!fResult || fErrorCode != 0)
      return nullptr;
   auto *res = static_cast<MYSQL_RES *>(fResult);
   MYSQL_ROW row = mysql_fetch_row(res);
   if (row || !fMySQL)
      return row;
   // A streamed result ends at its last row or where the server failed.
   auto *m = static_cast<MYSQL *>(fMySQL);
   if (mysql_errno(m) != 0) {
      fErrorCode = static_cast<Int_t>(mysql_errno(m));
      fErrorMsg = mysql_error(m);
      Error("Next", "Code: %d  Msg: %s", fErrorCode, fErrorMsg.Data());
   } else {
      fRowCount = static_cast<Int_t>(mysql_num_rows(res));
   }
   return nullptr;
}

unsigned long *QuorvelMySQLResult::FieldLengths()
{
   return fResult ? mysql_fetch_lengths(static_cast<MYSQL_RES *>(fResult)) : nullptr;
}

TSQLRow *QuorvelMySQLResult::Next()
{
   char **row = NextFields();
   if (!row)
      return nullptr;
   return new QuorvelMySQLRow(row, FieldLengths(), fFieldCount);
}
