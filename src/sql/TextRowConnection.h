#ifndef QUORVEL_TEXTROWCONNECTION_H
#define QUORVEL_TEXTROWCONNECTION_H
// A RowConnection on any TSQLServer: the stored results of Query() for the
// text protocol, the plug-in's statements run at once for the binary one, no
// socket, and the server's statement time limit asked for in SQL.

#include "RowConnection.h"

namespace quorvel {

class TextRowConnection : public RowConnection {
public:
   explicit TextRowConnection(TSQLServer &server) : fServer(server) {}

   int SocketDescriptor() const override { return -1; }
   bool LimitStatementTime(int seconds) override;
   std::unique_ptr<RowCursor> OpenText(const char *sql) override;
   std::unique_ptr<RowCursor> PrepareBinary(const char *) override { return nullptr; }
   std::unique_ptr<RowCursor> OpenBinary(const char *sql) override;

protected:
   TSQLServer &fServer;
};

} // namespace quorvel

#endif
