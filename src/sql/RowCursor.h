#ifndef QUORVEL_ROWCURSOR_H
#define QUORVEL_ROWCURSOR_H
// The rows of one query, read one at a time, with the values as text or as
// numbers. For code that reads many rows (the extraction) without caring
// which SQL plug-in or which protocol brings them:
//
//   auto rows = quorvel::OpenRows(*server, "select ...", quorvel::RowProtocol::kBinary);
//   while (rows && rows->Next())
//      use(rows->GetDouble(0), rows->GetText(1));
//   if (rows && rows->Failed()) ... rows->ErrorMessage() ...
//
// kText reads the rows of the text protocol: on this project's own MySQL
// plug-in as the server sends them (QuorvelMySQLServer::QueryStreamed), on
// any other a stored TSQLResult. kBinary reads them through a prepared
// statement (TSQLStatement), on this plug-in again as they arrive: the server
// sends numbers without writing them as text. While a streamed cursor is
// open its connection takes no other statement. Which plug-in does what is
// the RowConnection's business (RowConnection.h): the cursors here know no
// plug-in class.

#include "ValueKind.h"

#include <memory>

class TSQLResult;
class TSQLServer;
class TSQLStatement;

namespace quorvel {

enum class RowProtocol { kText, kBinary };

class RowCursor {
public:
   virtual ~RowCursor() = default;

   // Runs a query that PrepareRows prepared (nothing to do for any other
   // cursor): false when it failed, reported with ROOT's Error(); the server
   // may then have run it, in part or whole.
   virtual bool Start() { return true; }

   virtual int GetFieldCount() = 0;
   // Owned by the cursor, valid as long as it.
   virtual const char *GetFieldName(int col) = 0;
   // Moves to the next row: false after the last row, and when the server
   // failed in the middle of the rows (then Failed() is true).
   virtual bool Next() = 0;
   // The number of rows, -1 while a streamed cursor has not read them all.
   virtual long long GetRowCount() = 0;
   virtual bool Failed() const = 0;
   // The server's text of the failure; owned by the cursor.
   virtual const char *ErrorMessage() const = 0;

   // Values of the current row. GetText gives the value as text, nullptr for
   // SQL NULL; owned by the cursor, valid until the next Next(). The numeric
   // getters give 0 for NULL.
   // How the values of column col travel (the same for every row).
   virtual ValueKind GetValueKind(int col) = 0;
   virtual bool IsNull(int col) = 0;
   virtual const char *GetText(int col) = 0;
   virtual long long GetLong64(int col) = 0;
   virtual unsigned long long GetULong64(int col) = 0;
   virtual double GetDouble(int col) = 0;
};

// The rows of sql on server; nullptr when the query fails (the server's
// message reported with ROOT's Error()). The cursor belongs to the caller
// and must be deleted before the server.
std::unique_ptr<RowCursor> OpenRows(TSQLServer &server, const char *sql, RowProtocol protocol = RowProtocol::kText);

// The binary rows of sql on this project's own plug-in, prepared but not yet
// run: the names and kinds of the columns are known, so the caller can still
// choose another way before the server executes anything; Start() runs it.
// nullptr (nothing run) when the server refuses to prepare it, when it gives
// no result set, or on another plug-in. Owned as OpenRows' cursor.
std::unique_ptr<RowCursor> PrepareRows(TSQLServer &server, const char *sql);

// The rows of a result (the text protocol), or of a statement (the binary
// one) that has run or that Start() is to run, of any plug-in; the cursor
// takes what it is given, and is nullptr for nullptr. For the
// RowConnections (TextRows.h, StatementRows.h).
std::unique_ptr<RowCursor> TextCursor(TSQLResult *result);
std::unique_ptr<RowCursor> StatementCursor(TSQLStatement *statement);

} // namespace quorvel

#endif
