#ifndef QUORVEL_ROWCONNECTION_H
#define QUORVEL_ROWCONNECTION_H
// What a reader of many rows (the extraction) needs of a database connection,
// whichever SQL plug-in made it: the rows over the text or the binary
// protocol, a handle to cancel a read in progress, and the server's own
// limit on a statement's time. This project's MySQL plug-in gives all of it;
// any other TSQLServer gives the text protocol of its stored results and no
// more.
//
// The call order, on one connection:
//
//   std::unique_ptr<TSQLServer> server(TSQLServer::Connect(url, user, password));
//   auto conn = quorvel::RowConnectionOf(*server);
//   watch(conn->SocketDescriptor());            // -1: nothing to cancel with
//   conn->LimitStatementTime(seconds);          // false: no such limit here
//   auto rows = conn->PrepareBinary(sql);       // columns known, nothing run
//   if (!rows || !wanted(*rows))
//      rows = conn->OpenText(sql);              // runs it
//   else if (!rows->Start())
//      ... failed, the server may have run it ...
//   while (rows && rows->Next()) ...
//   rows.reset(); conn.reset(); server.reset(); // in this order
//
// While the rows of a cursor are open the connection takes no other
// statement.

#include "RowCursor.h"

#include <memory>

class TSQLServer;

namespace quorvel {

class RowConnection {
public:
   virtual ~RowConnection() = default;

   // The connection's socket, -1 when there is none to be had: shutdown(2)
   // on it (safe from another thread or a signal handler) ends a read in
   // progress at once with a failure; after that the connection is good only
   // for closing.
   virtual int SocketDescriptor() const = 0;
   // Asks the server to end any statement of this connection that runs
   // longer than `seconds`; false when it takes no limit (the server's
   // refusal reported as for any failed Exec()).
   virtual bool LimitStatementTime(int seconds) = 0;

   // The rows of sql over the text protocol, run at once; nullptr when the
   // query failed (the server's message reported with ROOT's Error()).
   virtual std::unique_ptr<RowCursor> OpenText(const char *sql) = 0;
   // The rows of sql over the binary protocol, prepared but not run: the
   // names and kinds of the columns are known, so that the caller can still
   // take the text protocol; RowCursor::Start() runs it. nullptr, nothing
   // run, when the server refuses to prepare it, it gives no rows, or the
   // connection has no such protocol.
   virtual std::unique_ptr<RowCursor> PrepareBinary(const char *sql) = 0;
   // The rows of sql over the binary protocol, run at once: through
   // PrepareBinary where the connection has it, else through a statement of
   // the plug-in, whose columns are known only once it has run. nullptr when
   // it failed.
   virtual std::unique_ptr<RowCursor> OpenBinary(const char *sql) = 0;
};

// The connection as a RowConnection; it refers to server, belongs to the
// caller and must be deleted before server (and after its cursors).
std::unique_ptr<RowConnection> RowConnectionOf(TSQLServer &server);

} // namespace quorvel

#endif
