#ifndef QUORVEL_QUORVELMYSQLROWCONNECTION_H
#define QUORVEL_QUORVELMYSQLROWCONNECTION_H
// The RowConnection of this project's MySQL plug-in: the rows of both
// protocols handed out as they arrive (QuorvelMySQLServer::QueryStreamed, a
// streamed QuorvelMySQLStatement), prepared before they run, and the socket
// to cancel a read with.

#include "TextRowConnection.h"

class QuorvelMySQLServer;

namespace quorvel {

class QuorvelMySQLRowConnection final : public TextRowConnection {
public:
   explicit QuorvelMySQLRowConnection(QuorvelMySQLServer &server);

   int SocketDescriptor() const override;
   std::unique_ptr<RowCursor> OpenText(const char *sql) override;
   std::unique_ptr<RowCursor> PrepareBinary(const char *sql) override;
   std::unique_ptr<RowCursor> OpenBinary(const char *sql) override;

private:
   QuorvelMySQLServer &fOwn;
};

} // namespace quorvel

#endif
