#include "QuorvelMySQLRowConnection.h"

#include "QuorvelMySQLResult.h"
#include "QuorvelMySQLServer.h"
#include "QuorvelMySQLStatement.h"
#include "StatementRows.h"
#include "TextRows.h"

namespace quorvel {
namespace {

// Streamed text rows, read without a TSQLRow each; the server can fail in
// the middle of them.
class StreamedTextRows final : public TextRows {
public:
   explicit StreamedTextRows(QuorvelMySQLResult *result) : TextRows(result), fOwn(result) {}

   bool Next() override { return TakeRow(fOwn->NextFields()); }
   bool Failed() const override { return fOwn->HasFailed(); }
   const char *ErrorMessage() const override { return fOwn->GetErrorMsg(); }

private:
   QuorvelMySQLResult *fOwn; // the result TextRows holds
};

// Binary rows that say how each column's values travel.
class DescribedStatementRows final : public StatementRows {
public:
   explicit DescribedStatementRows(QuorvelMySQLStatement *statement) : StatementRows(statement), fOwn(statement) {}

   ValueKind GetValueKind(int col) override { return fOwn->GetValueKind(col); }

private:
   QuorvelMySQLStatement *fOwn; // the statement StatementRows holds
};

} // namespace

QuorvelMySQLRowConnection::QuorvelMySQLRowConnection(QuorvelMySQLServer &server)
   : TextRowConnection(server), fOwn(server)
{}

int QuorvelMySQLRowConnection::SocketDescriptor() const
{
   return fOwn.GetSocketDescriptor();
}

std::unique_ptr<RowCursor> QuorvelMySQLRowConnection::OpenText(const char *sql)
{
   QuorvelMySQLResult *result = sql ? fOwn.QueryStreamed(sql) : nullptr;
   return std::unique_ptr<RowCursor>(result ? new StreamedTextRows(result) : nullptr);
}

std::unique_ptr<RowCursor> QuorvelMySQLRowConnection::PrepareBinary(const char *sql)
{
   std::unique_ptr<QuorvelMySQLStatement> st(sql ? fOwn.Prepare(sql) : nullptr);
   if (!st || !st->DescribeResult())
      return nullptr;
   st->SetStreamed();
   return std::unique_ptr<RowCursor>(new DescribedStatementRows(st.release()));
}

// A statement this plug-in cannot prepare fails here too: it would not run
// any better unprepared.
std::unique_ptr<RowCursor> QuorvelMySQLRowConnection::OpenBinary(const char *sql)
{
   std::unique_ptr<RowCursor> rows = PrepareBinary(sql);
   return rows && rows->Start() ? std::move(rows) : nullptr;
}

} // namespace quorvel
