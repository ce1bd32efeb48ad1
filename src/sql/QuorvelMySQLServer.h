#ifndef QUORVELMYSQLSERVER_H
#define QUORVELMYSQLSERVER_H
// Connection to a MySQL or MariaDB server for ROOT's SQL interface.
//
//   TSQLServer::Connect("mysql://host[:port]/database[?option&option...]", user, password)
//
// host is a name or address (empty: localhost), port defaults to 3306, the
// database may be left out. Options, each "key=value" or a bare "key" for a
// switch (switches take 1/true/yes/on and 0/false/no/off):
//   socket=PATH         a local unix socket instead of TCP
//   ssl                 refuse to talk without TLS, server certificate verified
//   ssl_ca=FILE         as ssl, with the certificate authority in FILE
//   timeout=SECONDS     to connect (default 10); also to read and to write
//                       unless those are given
//   read_timeout=SECONDS, write_timeout=SECONDS   each read or write of a
//                       query (default 120)
//   compress            compressed protocol
//   reconnect           reconnect by itself when the connection was lost
//   cnf_file=FILE       read client options from FILE
//   cnf_group=GROUP     ... from GROUP of the option files
// Any other option ("multi_statements" among them) is refused with a message
// naming it. Queries are single statements: several statements in one string
// are refused by the server, and an option file that turns on several
// statements or LOAD DATA LOCAL is refused. Errors are reported with Error()
// and the server's message; a password is never printed.
//
// Query() gives a stored result (its row count known first); a statement
// that succeeds without rows gives a result with no fields and no rows, and
// only a failure gives nullptr. Statement() gives prepared statements
// (QuorvelMySQLStatement), QueryStreamed() a result read as it arrives.

#include "TSQLServer.h"

#include <vector>

class QuorvelMySQLResult;
class QuorvelMySQLStatement;

class QuorvelMySQLServer final : public TSQLServer {
private:
   void *fMySQL = nullptr;                           //! MYSQL*, nullptr when not connected
   TString fInfo;                                    //! server version text
   QuorvelMySQLResult *fStreamed = nullptr;          //! the open streamed result, if any
   QuorvelMySQLStatement *fStreaming = nullptr;      //! the statement with rows pending, if any
   std::vector<QuorvelMySQLStatement *> fStatements; //! statements not yet closed

   friend class QuorvelMySQLResult;
   friend class QuorvelMySQLStatement;
   void StreamClosed(QuorvelMySQLResult *r);
   void StatementStreaming(QuorvelMySQLStatement *s, Bool_t pending);
   void StatementClosed(QuorvelMySQLStatement *s);
   // Why the connection cannot take a statement of asker now, or nullptr.
   const char *Busy(const TObject *asker) const;

   Bool_t Open(const char *url, const char *uid, const char *pw);
   Bool_t CheckConnected(const char *method);
   // What every request checks first: the connection free for it, and a text
   // (the message `missing` if there is none), as the error of method.
   Bool_t CheckRequest(const char *text, const char *missing, const char *method);
   // CheckRequest, then the text sent as a query; kFALSE with the server's
   // error if it refused it.
   Bool_t Send(const char *sql, const char *missing, const char *method);
   void ReportServerError(const char *method);
   // The stored result of the last query, owned by the caller; nullptr on failure.
   TSQLResult *StoreResult(const char *method);
   TString Quoted(const char *identifierOrValue, Bool_t identifier);

public:
   QuorvelMySQLServer(const char *db, const char *uid, const char *pw);
   ~QuorvelMySQLServer() override;

   void Close(Option_t *option = "") override;
   // The result belongs to the caller; it must be deleted before the server.
   TSQLResult *Query(const char *sql) override;
   // Runs a query whose rows are handed out as they arrive from the server
   // instead of being stored first: the reading overlaps the transfer and
   // the result never sits in memory whole. GetRowCount() is -1 until the
   // last row has been read; a server failing in the middle of the rows ends
   // them with QuorvelMySQLResult::HasFailed(). Until the result is closed
   // the connection takes no other query. Returns nullptr on failure, with
   // the server's message reported as for Query(). The result belongs to the
   // caller and must be deleted before the server.
   QuorvelMySQLResult *QueryStreamed(const char *sql);
   // The connection's socket, -1 when not connected. shutdown(2) on it (safe
   // from another thread or a signal handler) ends a read in progress at once
   // with a failure, and closing a streamed result then reads none of its
   // remaining rows; after that the connection is good only for Close().
   Int_t GetSocketDescriptor() const;
   Bool_t Exec(const char *sql) override;
   // A prepared statement; the caller deletes it (before or after the
   // server: once the server is closed it only reports errors).
   TSQLStatement *Statement(const char *sql, Int_t bufsize = 100) override;
   // Statement() as this plug-in's own class, for the callers that use what
   // only it has (its result described before it runs, its rows streamed).
   // Owned as Statement()'s.
   QuorvelMySQLStatement *Prepare(const char *sql, Int_t bufsize = 100);
   Bool_t HasStatement() const override { return kTRUE; }
   Int_t SelectDataBase(const char *dbname) override;
   // The three listings below are stored results owned by the caller, to be
   // deleted before the server; nullptr on failure.
   TSQLResult *GetDataBases(const char *wild = nullptr) override;
   TSQLResult *GetTables(const char *dbname, const char *wild = nullptr) override;
   TSQLResult *GetColumns(const char *dbname, const char *table, const char *wild = nullptr) override;
   // Columns of a table of the current database, with their types; the
   // caller deletes it. nullptr when there is no such table.
   TSQLTableInfo *GetTableInfo(const char *tablename) override;
   Int_t GetMaxIdentifierLength() override { return 64; }
   Int_t CreateDataBase(const char *dbname) override;
   Int_t DropDataBase(const char *dbname) override;
   Int_t Reload() override;
   Int_t Shutdown() override;
   const char *ServerInfo() override;
   Bool_t IsConnected() const override { return fMySQL != nullptr; }
   Bool_t HasTransactionInFlight() override;
   Bool_t PingVerify() override;
   Int_t Ping() override;

   ClassDefOverride(QuorvelMySQLServer, 0) // Connection to a MySQL/MariaDB server
};

// Registers QuorvelMySQLServer with ROOT's plug-in manager for "mysql://"
// URLs unless the running ROOT already has a working MySQL plug-in of its
// own and the resource Quorvel.MySQL.Handler does not ask for this one.
// Called when libQuorvel is loaded; calling it again does nothing.
void QuorvelMySQLRegister();

#endif
