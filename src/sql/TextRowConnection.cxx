/*
 * Serves any plug-in through the plain TSQLServer calls; a null sql or a failed call comes back as
 * a null cursor.
 */
#include "TextRowConnection.h"

#include "TSQLServer.h"
#include "TSQLStatement.h"

#include <string>

namespace quorvel {

// MariaDB's limit in seconds, else MySQL's in milliseconds (SELECT only).
bool TextRowConnection::LimitStatementTime(int seconds)
{
   // 1000LL makes the product 64-bit: 30 seconds give 30000, and large int values do not overflow.
   const std::string limits[] = {"SET SESSION max_statement_time = " + std::to_string(seconds),
                                 "SET SESSION max_execution_time = " + std::to_string(1000LL * seconds)};
   // The first statement the server accepts ends the search.
   for (const std::string &limit : limits)
      if (fServer.Exec(limit.c_str()))
         return true;
   return false;
}

std::unique_ptr<RowCursor> TextRowConnection::OpenText(const char *sql)
{
   return TextCursor(sql ? fServer.Query(sql) : nullptr);
}

std::unique_ptr<RowCursor> TextRowConnection::OpenBinary(const char *sql)
{
   std::unique_ptr<TSQLStatement> st(sql ? fServer.Statement(sql) : nullptr);
   // On failure st still owns the statement and deletes it.
   if (!st || !st->Process() || !st->StoreResult())
      return nullptr;
   return StatementCursor(st.release());
}

} // namespace quorvel
