#ifndef QUORVEL_CDBROWSOURCE_H
#define QUORVEL_CDBROWSOURCE_H
// The rows of one extraction query, from a connection of its own.
//
// What the connection can do is its RowConnection's: with the library's own
// plug-in the rows are handed out as they arrive, so that the filling
// overlaps the transfer and the result is never held whole in memory; with
// any other plug-in the result is stored first. A streamed result knows its
// row count only after the last row.
//
// The rows come as the server's texts (text protocol) or, where the
// connection prepares them, through a prepared statement (binary protocol),
// where the server sends numbers without writing them as text.
// The rows of the binary protocol are read ahead on a thread of their own
// (CdbRowBatches) from the first Next() on; until they end, the source
// tells no row count and no failure.

#include "ValueKind.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

class TSQLServer;

namespace quorvel {

class CdbRowBatches;
class RowConnection;
class RowCursor;

class CdbRowSource {
public:
   CdbRowSource();
   ~CdbRowSource();

   // False (the framework has reported why) if no connection was made.
   bool Connect(const std::string &url, const char *user, const char *password);
   // Asks the server to end any statement of this connection that runs
   // longer than `seconds`; false when the server takes no such limit.
   bool LimitStatementTime(int seconds);
   // The connection's socket, for ExtractionGuard::Watch; -1 if unknown.
   int SocketDescriptor() const;
   // False if the query failed (reported by the framework); text protocol.
   bool Run(const std::string &query);
   // The query prepared for the binary protocol (where the connection has
   // it), not run yet: FieldCount, FieldName and Kind tell its columns.
   // False when it could not be prepared; nothing has run then.
   bool Prepare(const std::string &query);
   // Runs the prepared query; false if it failed (reported by the framework),
   // after which the server may have run it in part or whole.
   bool Execute();
   bool IsBinary() const { return fBinary; }

   int FieldCount() const { return fFieldCount; }
   // Owned by the result; valid until Abandon() or the source goes.
   const char *FieldName(int c);
   // How the values of column c travel; kText for every column of the text
   // protocol.
   ValueKind Kind(int c);
   // Rows so far for a streamed result until its end; -1 before.
   int RowCount();

   // Runs the prepared query and reads all its binary rows ahead, on a
   // thread of its own, without waiting for the caller nor for the server's
   // first row: for rows whose turn comes after other rows, so that their
   // server finds and sends them meanwhile.
   void RunAhead();
   // Whether the query has run (Run, Execute or RunAhead): false before,
   // and when it failed. Waits for RunAhead to know.
   bool Ran();
   // Moves to the next row: false at the end of the rows or on a failure.
   bool Next();
   // Values of the current row (see RowCursor): the text is the server's own
   // for kText columns; nullptr for SQL NULL; owned by the source, valid
   // until the next row.
   bool IsNull(int c);
   const char *Text(int c);
   long long Long64(int c);
   unsigned long long ULong64(int c);
   double Double(int c);
   // The texts of all columns of the current row; owned by the source,
   // valid until the next row.
   const char *const *Texts();

   // The rows ended because the server failed; its text in ErrorMessage().
   bool Failed() const;
   // Owned by the source; valid while the source lives.
   const char *ErrorMessage() const;

   // Ends the connection without reading the rows still to come (a large
   // streamed result would otherwise be read to its end first).
   void Abandon();

private:
   // Starts the reader when the rows allow it; else they are read here.
   void StartReading(bool readAll);
   // The thread of RunAhead or the reader has the cursor.
   bool Reading() const;
   void WaitForRun();
   void EndReading();
   void Reset();
   bool TakeColumns();

   std::unique_ptr<TSQLServer> fServer;
   std::unique_ptr<RowConnection> fConnection; // refers to fServer
   std::unique_ptr<RowCursor> fRows;
   std::unique_ptr<CdbRowBatches> fBatches; // read ahead, binary rows only
   bool fReadAhead = false;                 // fBatches was tried for these rows
   std::thread fRun;                        // of RunAhead, until WaitForRun
   bool fRan = false;
   int fSocket = -1;
   std::vector<const char *> fTexts;
   int fFieldCount = 0;
   bool fBinary = false;
};

} // namespace quorvel

#endif
