#ifndef QUORVELMYSQLSERVER_H
#define QUORVELMYSQLSERVER_H
// Connection to a MySQL or MariaDB server for ROOT's SQL interface.
//
//   TSQLServer::Connect("mysql://host[:port]/database[?options]", user, password)
//
// Options, joined with '&': socket=PATH (a local unix socket instead of TCP),
// ssl=1 (refuse to talk without TLS), timeout=SECONDS (to connect and for each read or write; default 10 s to
// connect, 120 s per read or write).
// Queries are single statements: several statements in one string are
// refused by the server. Errors are reported with Error() and the server's
// message; a password is never printed.

#include "TSQLServer.h"

class QuorvelMySQLResult;

class QuorvelMySQLServer : public TSQLServer {
private:
   void *fMySQL = nullptr;   //! MYSQL*, nullptr when not connected
   TString fInfo;            //! server version text
   QuorvelMySQLResult *fStreamed = nullptr;   //! the open streamed result, if any

   friend class QuorvelMySQLResult;
   void StreamClosed(QuorvelMySQLResult *r)
   {
      if (fStreamed == r)
         fStreamed = nullptr;
   }

   Bool_t CheckConnected(const char *method);
   void ReportServerError(const char *method);
   TSQLResult *StoreResult(const char *method);
   TString Quoted(const char *identifierOrValue, Bool_t identifier);

public:
   QuorvelMySQLServer(const char *db, const char *uid, const char *pw);
   ~QuorvelMySQLServer() override;

   void Close(Option_t *option = "") override;
   TSQLResult *Query(const char *sql) override;
   // Runs a query whose rows are handed out as they arrive from the server
   // instead of being stored first: the reading overlaps the transfer and
   // the result never sits in memory whole. GetRowCount() is -1 until the
   // last row has been read; a server failing in the middle of the rows ends
   // them with QuorvelMySQLResult::HasFailed(). Until the result is closed
   // the connection takes no other query. Returns nullptr on failure, with
   // the server's message reported as for Query().
   QuorvelMySQLResult *QueryStreamed(const char *sql);
   // The connection's socket, -1 when not connected. shutdown(2) on it (safe
   // from another thread or a signal handler) ends a read in progress at once
   // with a failure, and closing a streamed result then reads none of its
   // remaining rows; after that the connection is good only for Close().
   Int_t GetSocketDescriptor() const;
   Bool_t Exec(const char *sql) override;
   Int_t SelectDataBase(const char *dbname) override;
   TSQLResult *GetDataBases(const char *wild = nullptr) override;
   TSQLResult *GetTables(const char *dbname, const char *wild = nullptr) override;
   TSQLResult *GetColumns(const char *dbname, const char *table, const char *wild = nullptr) override;
   Int_t GetMaxIdentifierLength() override { return 64; }
   Int_t CreateDataBase(const char *dbname) override;
   Int_t DropDataBase(const char *dbname) override;
   Int_t Reload() override;
   Int_t Shutdown() override;
   const char *ServerInfo() override;
   Bool_t IsConnected() const override { return fMySQL != nullptr; }
   Bool_t PingVerify() override;
   Int_t Ping() override;

   ClassDefOverride(QuorvelMySQLServer, 0) // Connection to a MySQL/MariaDB server
};

// Registers QuorvelMySQLServer with ROOT's plug-in manager for "mysql://"
// URLs unless the running ROOT already has a working MySQL plug-in. Called
// when libQuorvel is loaded; calling it again does nothing.
void QuorvelMySQLRegister();

#endif
