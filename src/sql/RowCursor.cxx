/*
 * Turns results, statements and SQL strings into row cursors, leaving the choice of plug-in to
 * RowConnectionOf.
 */
#include "RowCursor.h"
#include "RowConnection.h"
#include "StatementRows.h"
#include "TextRows.h"

namespace quorvel {

std::unique_ptr<RowCursor> TextCursor(TSQLResult *result)
{
   return std::unique_ptr<RowCursor>(result ? new TextRows(result) : nullptr);
}

std::unique_ptr<RowCursor> StatementCursor(TSQLStatement *statement)
{
   return std::unique_ptr<RowCursor>(statement ? new StatementRows(statement) : nullptr);
}

std::unique_ptr<RowCursor> PrepareRows(TSQLServer &server, const char *sql)
{
   return RowConnectionOf(server)->PrepareBinary(sql);
}

std::unique_ptr<RowCursor> OpenRows(TSQLServer &server, const char *sql, RowProtocol protocol)
{
   // The connection made here is destroyed on return while the cursor lives on, so a cursor may
   // not refer back to it.
   auto connection = RowConnectionOf(server);
   return protocol == RowProtocol::kBinary ? connection->OpenBinary(sql) : connection->OpenText(sql);
}

} // namespace quorvel
