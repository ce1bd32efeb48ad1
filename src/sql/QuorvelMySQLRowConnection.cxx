#include "QuorvelMySQLRowConnection.h"

#include "QuorvelMySQLResult.h"
#include "QuorvelMySQLServer.h"
#include "QuorvelMySQLStatement.h"

namespace quorvel {

QuorvelMySQLRowConnection::QuorvelMySQLRowConnection(QuorvelMySQLServer &server)
   : TextRowConnection(server), fOwn(server)
{}

int QuorvelMySQLRowConnection::SocketDescriptor() const
{
   return fOwn.GetSocketDescriptor();
}

std::unique_ptr<RowCursor> QuorvelMySQLRowConnection::OpenText(const char *sql)
{
   return TextCursor(sql ? fOwn.QueryStreamed(sql) : nullptr);
}

std::unique_ptr<RowCursor> QuorvelMySQLRowConnection::PrepareBinary(const char *sql)
{
   if (!sql)
      return nullptr;
   std::unique_ptr<TSQLStatement> st(fOwn.Statement(sql));
   auto *own = dynamic_cast<QuorvelMySQLStatement *>(st.get());
   if (!own || !own->DescribeResult())
      return nullptr;
   own->SetStreamed();
   return StatementCursor(st.release());
}

// A statement this plug-in cannot prepare fails here too: it would not run
// any better unprepared.
std::unique_ptr<RowCursor> QuorvelMySQLRowConnection::OpenBinary(const char *sql)
{
   std::unique_ptr<RowCursor> rows = PrepareBinary(sql);
   return rows && rows->Start() ? std::move(rows) : nullptr;
}

} // namespace quorvel
