#include "QuorvelMySQLServer.h"
#include "MySQLUrl.h"
#include "QuorvelMySQLResult.h"
#include "QuorvelMySQLStatement.h"
#include "MySQLTableInfo.h"

#include "TEnv.h"
#include "TList.h"
#include "TPluginManager.h"
#include "TSQLColumnInfo.h"
#include "TSQLTableInfo.h"
#include "TROOT.h"
#include "TSystem.h"

#include <mysql.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

ClassImp(QuorvelMySQLServer);

namespace {

MYSQL *Handle(void *p)
{
   return static_cast<MYSQL *>(p);
}

// Only ever what the caller asked for: no multi-statements (a query string
// can never run a second statement) and no LOAD DATA LOCAL (a server may
// not read files of this process).
void SetOptions(MYSQL *m, const quorvel::MySQLUrl &u)
{
   unsigned int timeout = u.timeout, readTimeout = u.readTimeout, writeTimeout = u.writeTimeout;
   mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
   mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
   mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
   // The client library reads an unsigned int here: a one-byte flag would
   // leave the other bytes to chance, and any of them set turns it on.
   unsigned int noLocal = 0;
   mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &noLocal);
   if (!u.cnfFile.empty())
      mysql_optionsv(m, MYSQL_READ_DEFAULT_FILE, u.cnfFile.c_str());
   if (!u.cnfGroup.empty())
      mysql_optionsv(m, MYSQL_READ_DEFAULT_GROUP, u.cnfGroup.c_str());
   mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
   if (u.compress)
      mysql_optionsv(m, MYSQL_OPT_COMPRESS, nullptr);
   my_bool reconnect = u.reconnect;
   mysql_optionsv(m, MYSQL_OPT_RECONNECT, &reconnect);
   if (u.ssl) {
      // TLS that is asked for is TLS with a verified server: the client
      // library falls back to clear text unless verification is demanded.
      my_bool on = 1;
      mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
      mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
      if (!u.sslCa.empty())
         mysql_optionsv(m, MYSQL_OPT_SSL_CA, u.sslCa.c_str());
   }
   if (!u.socket.empty()) {
      unsigned int proto = MYSQL_PROTOCOL_SOCKET;
      mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &proto);
   }
}

// Option files are read while connecting and may turn on what SetOptions
// turned off; such a connection is not used.
const char *UnsafeOption(MYSQL *m)
{
   if (m->client_flag & CLIENT_MULTI_STATEMENTS)
      return "the option file turns on several statements per query, which this plug-in never allows";
   unsigned int local = 0;
   mysql_get_optionv(m, MYSQL_OPT_LOCAL_INFILE, &local);
   if (local)
      return "the option file turns on LOAD DATA LOCAL, which this plug-in never allows";
   return nullptr;
}

} // namespace

QuorvelMySQLServer::QuorvelMySQLServer(const char *db, const char *uid, const char *pw)
{
   fType = "MySQL";
   if (!Open(db, uid, pw))
      MakeZombie();
}

Bool_t QuorvelMySQLServer::Open(const char *url, const char *uid, const char *pw)
{
   const char *method = "QuorvelMySQLServer";
   quorvel::MySQLUrl u = quorvel::ParseMySQLUrl(url);
   if (!u.error.empty()) {
      SetError(-1, u.error.c_str(), method);
      return kFALSE;
   }
   MYSQL *m = mysql_init(nullptr);
   if (!m) {
      SetError(-1, "out of memory", method);
      return kFALSE;
   }
   SetOptions(m, u);
   const char *host = u.host.empty() ? nullptr : u.host.c_str();
   const char *socket = nullptr;
   if (!u.socket.empty()) {
      socket = u.socket.c_str();
      host = "localhost"; // the client library uses the socket only for "localhost"
   }
   const char *dbname = u.database.empty() ? nullptr : u.database.c_str();
   const char *refused = nullptr;
   if (!mysql_real_connect(m, host, uid, pw, dbname, u.port, socket, 0)) {
      SetError(mysql_errno(m), mysql_error(m), method);
   } else if ((refused = UnsafeOption(m))) {
      SetError(-1, refused, method);
   } else if (u.ssl && !mysql_get_ssl_cipher(m)) {
      SetError(-1, "SSL connection error: the server did not set up TLS", method);
   } else {
      fMySQL = m;
   }
   if (!fMySQL) {
      mysql_close(m);
      return kFALSE;
   }
   fHost = u.socket.empty() ? (u.host.empty() ? "localhost" : u.host.c_str()) : "localhost";
   fDB = u.database.c_str();
   fPort = u.socket.empty() ? (u.port ? u.port : MYSQL_PORT) : 0;
   if (const char *info = mysql_get_server_info(m))
      fInfo = info;
   return kTRUE;
}

QuorvelMySQLServer::~QuorvelMySQLServer()
{
   Close();
}

void QuorvelMySQLServer::Close(Option_t *)
{
   // A streamed result still open needs the connection to let go of its rows;
   // statements are closed on the server before the connection goes.
   if (fStreamed)
      fStreamed->Close();
   fStreamed = nullptr;
   for (QuorvelMySQLStatement *s : fStatements)
      s->Detach();
   fStatements.clear();
   fStreaming = nullptr;
   if (fMySQL)
      mysql_close(Handle(fMySQL));
   fMySQL = nullptr;
   fPort = -1;
}

Int_t QuorvelMySQLServer::GetSocketDescriptor() const
{
   return fMySQL ? static_cast<Int_t>(mysql_get_socket(Handle(fMySQL))) : -1;
}

void QuorvelMySQLServer::StreamClosed(QuorvelMySQLResult *r)
{
   if (fStreamed == r)
      fStreamed = nullptr;
}

void QuorvelMySQLServer::StatementStreaming(QuorvelMySQLStatement *s, Bool_t pending)
{
   if (pending)
      fStreaming = s;
   else if (fStreaming == s)
      fStreaming = nullptr;
}

void QuorvelMySQLServer::StatementClosed(QuorvelMySQLStatement *s)
{
   StatementStreaming(s, kFALSE);
   for (auto it = fStatements.begin(); it != fStatements.end(); ++it)
      if (*it == s) {
         fStatements.erase(it);
         break;
      }
}

const char *QuorvelMySQLServer::Busy(const TObject *asker) const
{
   // Refused here rather than by the server: a statement sent in the middle
   // of the pending rows would leave its error on the connection, and the
   // rows' reader would take it for its own.
   if (fStreamed && fStreamed != asker)
      return "a streamed result of this connection is still open";
   if (fStreaming && fStreaming != asker)
      return "a statement of this connection is still reading its rows";
   return nullptr;
}

Bool_t QuorvelMySQLServer::CheckConnected(const char *method)
{
   ClearError();
   if (!fMySQL) {
      SetError(-1, "not connected", method);
      return kFALSE;
   }
   if (const char *busy = Busy(nullptr)) {
      SetError(-1, busy, method);
      return kFALSE;
   }
   return kTRUE;
}

void QuorvelMySQLServer::ReportServerError(const char *method)
{
   SetError(mysql_errno(Handle(fMySQL)), mysql_error(Handle(fMySQL)), method);
}

TSQLResult *QuorvelMySQLServer::StoreResult(const char *method)
{
   MYSQL *m = Handle(fMySQL);
   MYSQL_RES *res = mysql_store_result(m);
   if (!res) {
      // No result set: an error, or a statement that returns none, whose
      // success is a result without fields and rows.
      if (mysql_field_count(m) != 0 || mysql_errno(m) != 0) {
         ReportServerError(method);
         return nullptr;
      }
   }
   return new QuorvelMySQLResult(res);
}

TString QuorvelMySQLServer::Quoted(const char *s, Bool_t identifier)
{
   TString r;
   if (identifier) {
      r = "`";
      for (const char *p = s; *p; ++p) {
         if (*p == '`')
            r += '`';
         r += *p;
      }
      r += "`";
      return r;
   }
   size_t n = std::strlen(s);
   std::vector<char> buf(2 * n + 1);
   mysql_real_escape_string(Handle(fMySQL), buf.data(), s, n);
   r = "'";
   r += buf.data();
   r += "'";
   return r;
}

Bool_t QuorvelMySQLServer::CheckRequest(const char *text, const char *missing, const char *method)
{
   if (!CheckConnected(method))
      return kFALSE;
   if (!text) {
      SetError(-1, missing, method);
      return kFALSE;
   }
   return kTRUE;
}

Bool_t QuorvelMySQLServer::Send(const char *sql, const char *missing, const char *method)
{
   if (!CheckRequest(sql, missing, method))
      return kFALSE;
   if (mysql_real_query(Handle(fMySQL), sql, std::strlen(sql)) != 0) {
      ReportServerError(method);
      return kFALSE;
   }
   return kTRUE;
}

TSQLResult *QuorvelMySQLServer::Query(const char *sql)
{
   if (!Send(sql, "no query", "Query"))
      return nullptr;
   return StoreResult("Query");
}

QuorvelMySQLResult *QuorvelMySQLServer::QueryStreamed(const char *sql)
{
   if (!Send(sql, "no query", "QueryStreamed"))
      return nullptr;
   MYSQL *m = Handle(fMySQL);
   MYSQL_RES *res = mysql_use_result(m);
   if (!res) {
      if (mysql_field_count(m) != 0 || mysql_errno(m) != 0)
         ReportServerError("QueryStreamed");
      else
         SetError(-1, "the statement gives no rows", "QueryStreamed");
      return nullptr;
   }
   fStreamed = new QuorvelMySQLResult(res, m, this);
   return fStreamed;
}

Bool_t QuorvelMySQLServer::Exec(const char *sql)
{
   if (!Send(sql, "no statement", "Exec"))
      return kFALSE;
   MYSQL *m = Handle(fMySQL);
   // Drain a result set, if the statement returned one.
   if (MYSQL_RES *res = mysql_store_result(m)) {
      mysql_free_result(res);
   } else if (mysql_errno(m) != 0) {
      ReportServerError("Exec");
      return kFALSE;
   }
   return kTRUE;
}

Int_t QuorvelMySQLServer::SelectDataBase(const char *dbname)
{
   if (!CheckConnected("SelectDataBase"))
      return -1;
   if (!dbname || mysql_select_db(Handle(fMySQL), dbname) != 0) {
      if (dbname)
         ReportServerError("SelectDataBase");
      else
         SetError(-1, "no database name", "SelectDataBase");
      return -1;
   }
   fDB = dbname;
   return 0;
}

TSQLResult *QuorvelMySQLServer::GetDataBases(const char *wild)
{
   if (!CheckConnected("GetDataBases"))
      return nullptr;
   TString sql = "SHOW DATABASES";
   if (wild && *wild)
      sql += " LIKE " + Quoted(wild, kFALSE);
   return Query(sql);
}

TSQLResult *QuorvelMySQLServer::GetTables(const char *dbname, const char *wild)
{
   if (!CheckConnected("GetTables"))
      return nullptr;
   TString sql = "SHOW TABLES";
   if (dbname && *dbname)
      sql += " FROM " + Quoted(dbname, kTRUE);
   if (wild && *wild)
      sql += " LIKE " + Quoted(wild, kFALSE);
   return Query(sql);
}

TSQLResult *QuorvelMySQLServer::GetColumns(const char *dbname, const char *table, const char *wild)
{
   if (!CheckConnected("GetColumns"))
      return nullptr;
   if (!table || !*table) {
      SetError(-1, "no table name", "GetColumns");
      return nullptr;
   }
   TString sql = "SHOW COLUMNS FROM " + Quoted(table, kTRUE);
   if (dbname && *dbname)
      sql += " FROM " + Quoted(dbname, kTRUE);
   if (wild && *wild)
      sql += " LIKE " + Quoted(wild, kFALSE);
   return Query(sql);
}

Int_t QuorvelMySQLServer::CreateDataBase(const char *dbname)
{
   if (!CheckConnected("CreateDataBase"))
      return -1;
   if (!dbname || !*dbname) {
      SetError(-1, "no database name", "CreateDataBase");
      return -1;
   }
   return Exec("CREATE DATABASE " + Quoted(dbname, kTRUE)) ? 0 : -1;
}

Int_t QuorvelMySQLServer::DropDataBase(const char *dbname)
{
   if (!CheckConnected("DropDataBase"))
      return -1;
   if (!dbname || !*dbname) {
      SetError(-1, "no database name", "DropDataBase");
      return -1;
   }
   return Exec("DROP DATABASE " + Quoted(dbname, kTRUE)) ? 0 : -1;
}

Int_t QuorvelMySQLServer::Reload()
{
   if (!CheckConnected("Reload"))
      return -1;
   return Exec("FLUSH PRIVILEGES") ? 0 : -1;
}

Int_t QuorvelMySQLServer::Shutdown()
{
   if (!CheckConnected("Shutdown"))
      return -1;
   return Exec("SHUTDOWN") ? 0 : -1;
}

const char *QuorvelMySQLServer::ServerInfo()
{
   if (!CheckConnected("ServerInfo"))
      return nullptr;
   return fInfo.Data();
}

Bool_t QuorvelMySQLServer::PingVerify()
{
   return Ping() == 0;
}

Int_t QuorvelMySQLServer::Ping()
{
   if (!CheckConnected("Ping"))
      return -1;
   if (mysql_ping(Handle(fMySQL)) != 0) {
      ReportServerError("Ping");
      return -1;
   }
   return 0;
}

TSQLStatement *QuorvelMySQLServer::Statement(const char *sql, Int_t bufsize)
{
   return Prepare(sql, bufsize);
}

QuorvelMySQLStatement *QuorvelMySQLServer::Prepare(const char *sql, Int_t bufsize)
{
   // An empty text cannot be prepared: it counts as none.
   if (!CheckRequest(sql && *sql ? sql : nullptr, "no statement", "Statement"))
      return nullptr;
   MYSQL_STMT *st = mysql_stmt_init(Handle(fMySQL));
   if (!st) {
      ReportServerError("Statement");
      return nullptr;
   }
   if (mysql_stmt_prepare(st, sql, std::strlen(sql)) != 0) {
      SetError(static_cast<Int_t>(mysql_stmt_errno(st)), mysql_stmt_error(st), "Statement");
      mysql_stmt_close(st);
      return nullptr;
   }
   auto *s = new QuorvelMySQLStatement(st, this, bufsize, fErrorOut);
   fStatements.push_back(s);
   return s;
}

Bool_t QuorvelMySQLServer::HasTransactionInFlight()
{
   if (!fMySQL)
      return kFALSE;
   unsigned int status = 0;
   if (mariadb_get_infov(Handle(fMySQL), MARIADB_CONNECTION_SERVER_STATUS, &status) != 0)
      return kFALSE;
   return (status & SERVER_STATUS_IN_TRANS) != 0;
}

TSQLTableInfo *QuorvelMySQLServer::GetTableInfo(const char *tablename)
{
   if (!CheckRequest(tablename && *tablename ? tablename : nullptr, "no table name", "GetTableInfo"))
      return nullptr;
   return quorvel::ReadTableInfo(*this, tablename);
}

namespace {

// The library a "^mysql:" handler of the settings (Plugin.TSQLServer lines,
// read by the plug-in manager at start-up) names, or "" if none does.
std::string SettingsMySQLLibrary()
{
   std::istringstream entries(gEnv ? gEnv->GetValue("Plugin.TSQLServer", "") : "");
   std::string word, name, library;
   while (entries >> word)
      if (word == "^mysql:" && entries >> name >> library)
         return library;
   return "";
}

bool LibraryOnPath(const std::string &library)
{
   char *path = gSystem->DynamicPathName(library.c_str(), kTRUE);
   const bool found = path != nullptr;
   delete[] path;
   return found;
}

} // namespace

void QuorvelMySQLRegister()
{
   static bool done = false;
   if (done)
      return;
   done = true;
   TPluginManager *pm = gROOT->GetPluginManager();
   if (!pm)
      return;
   // Runs while the library is being loaded, maybe by the interpreter in the
   // middle of its own work: asking the plug-in manager for a handler here
   // would have it run the plug-in directories' macros, and the interpreter
   // waits for itself. So only the settings' handlers are looked at now; the
   // directories' macros, read at the first request for a mysql:// server,
   // replace this registration with a ROOT's own handler, and Quorvel's macro
   // among them makes the same choice as this function.
   const bool asked = gEnv && gEnv->GetValue("Quorvel.MySQL.Handler", 0) != 0;
   const std::string library = SettingsMySQLLibrary();
   if (!asked && !library.empty() && library != "QuorvelMySQL" && LibraryOnPath(library))
      return;
   pm->AddHandler("TSQLServer", "^mysql:", "QuorvelMySQLServer", "QuorvelMySQL",
                  "QuorvelMySQLServer(const char*,const char*,const char*)");
}
