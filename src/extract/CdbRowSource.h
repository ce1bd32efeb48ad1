#ifndef QUORVEL_CDBROWSOURCE_H
#define QUORVEL_CDBROWSOURCE_H
// The rows of one extraction query, from a connection of its own.
//
// With the library's own plug-in the rows are handed out as they arrive, so
// that the filling overlaps the transfer and the result is never held whole
// in memory; with any other plug-in the result is stored first. A streamed
// result knows its row count only after the last row.

#include <memory>
#include <string>
#include <vector>

class TSQLServer;
class TSQLResult;
class TSQLRow;
class QuorvelMySQLResult;

namespace quorvel {

class CdbRowSource {
public:
   CdbRowSource();
   ~CdbRowSource();

   // False (the framework has reported why) if no connection was made.
   bool Connect(const std::string &url, const char *user, const char *password);
   // The connection's socket, for ExtractionGuard::Watch; -1 if unknown.
   int SocketDescriptor() const;
   // False if the query failed (reported by the framework).
   bool Run(const std::string &query);

   int FieldCount() const { return fFieldCount; }
   // Owned by the result; valid until Abandon() or the source goes.
   const char *FieldName(int c) const;
   // Rows so far for a streamed result until its end; -1 before.
   int RowCount() const;

   // The texts of the next row (nullptr for SQL NULL), or nullptr at the end
   // of the rows or on a failure. Owned by the source; valid until the next
   // call.
   const char *const *Next();
   // The rows ended because the server failed; its text in ErrorMessage().
   bool Failed() const;
   // Owned by the source; valid while the source lives.
   const char *ErrorMessage() const;

   // Ends the connection without reading the rows still to come (a large
   // streamed result would otherwise be read to its end first).
   void Abandon();

private:
   std::unique_ptr<TSQLServer> fServer;
   std::unique_ptr<TSQLResult> fResult;
   QuorvelMySQLResult *fDirect = nullptr; // fResult, when of our own plug-in
   std::unique_ptr<TSQLRow> fRow;
   std::vector<const char *> fTexts;
   int fFieldCount = 0;
};

} // namespace quorvel

#endif
