#include "QuorvelMySQLServer.h"
#include "QuorvelMySQLResult.h"

#include "TPluginManager.h"
#include "TROOT.h"

#include <mysql.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

ClassImp(QuorvelMySQLServer);

namespace {

MYSQL *Handle(void *p)
{
   return static_cast<MYSQL *>(p);
}

struct ParsedUrl {
   std::string host, database, socket, sslCa;
   unsigned int port = 0;
   bool ssl = false;
   unsigned int timeout = 10;   // seconds; an unreachable host must not hang the session
   // Seconds a read or write may wait for the server once connected: a server
   // that stops answering ends the query with an error instead of freezing the
   // session. Long enough for a slow query; "timeout=" sets both.
   unsigned int ioTimeout = 120;
   std::string error;
};

bool ParseUnsigned(const std::string &s, unsigned int maxValue, unsigned int &out)
{
   if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
      return false;
   unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
   if (v > maxValue)
      return false;
   out = static_cast<unsigned int>(v);
   return true;
}

bool IsTrue(const std::string &v)
{
   return v == "1" || v == "true" || v == "yes" || v == "on";
}

// "mysql://host[:port]/database[?key=value&...]"
ParsedUrl ParseUrl(const char *url)
{
   ParsedUrl u;
   const std::string prefix = "mysql://";
   std::string s = url ? url : "";
   if (s.compare(0, prefix.size(), prefix) != 0) {
      u.error = "URL must start with \"mysql://\"";
      return u;
   }
   s.erase(0, prefix.size());
   std::string options;
   auto q = s.find('?');
   if (q != std::string::npos) {
      options = s.substr(q + 1);
      s.erase(q);
   }
   std::string hostport = s;
   auto slash = s.find('/');
   if (slash != std::string::npos) {
      hostport = s.substr(0, slash);
      u.database = s.substr(slash + 1);
      if (!u.database.empty() && u.database.back() == '/')
         u.database.pop_back();
   }
   auto colon = hostport.rfind(':');
   if (colon != std::string::npos) {
      if (!ParseUnsigned(hostport.substr(colon + 1), 65535, u.port) || u.port == 0) {
         u.error = "invalid port in URL";
         return u;
      }
      hostport.erase(colon);
   }
   u.host = hostport;

   size_t pos = 0;
   while (pos <= options.size() && !options.empty()) {
      auto amp = options.find('&', pos);
      std::string item = options.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
      pos = (amp == std::string::npos) ? options.size() + 1 : amp + 1;
      if (item.empty())
         continue;
      auto eq = item.find('=');
      std::string key = item.substr(0, eq);
      std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
      if (key == "socket") {
         u.socket = value;
      } else if (key == "ssl") {
         u.ssl = IsTrue(value);
      } else if (key == "ssl_ca") {
         u.sslCa = value;
         u.ssl = true;
      } else if (key == "timeout") {
         if (!ParseUnsigned(value, 3600, u.timeout)) {
            u.error = "invalid timeout in URL";
            return u;
         }
         u.ioTimeout = u.timeout;
      } else {
         // Refused rather than ignored: a mistyped "ssl" must not connect in clear.
         u.error = "unknown URL option \"" + key + "\" (known: socket, ssl, ssl_ca, timeout)";
         return u;
      }
   }
   return u;
}

} // namespace

QuorvelMySQLServer::QuorvelMySQLServer(const char *db, const char *uid, const char *pw)
{
   fType = "MySQL";
   ParsedUrl u = ParseUrl(db);
   if (!u.error.empty()) {
      SetError(-1, u.error.c_str(), "QuorvelMySQLServer");
      MakeZombie();
      return;
   }

   MYSQL *m = mysql_init(nullptr);
   if (!m) {
      SetError(-1, "out of memory", "QuorvelMySQLServer");
      MakeZombie();
      return;
   }
   // Only ever what the caller asked for: no multi-statements (a query string
   // can never run a second statement) and no LOAD DATA LOCAL (a server may
   // not read files of this process).
   unsigned int timeout = u.timeout;
   mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
   unsigned int ioTimeout = u.ioTimeout;
   mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
   mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
   my_bool noLocal = 0;
   mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &noLocal);
   mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
   if (u.ssl) {
      // TLS that is asked for is TLS with a verified server: the client
      // library falls back to clear text unless verification is demanded.
      my_bool on = 1;
      mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
      mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
      if (!u.sslCa.empty())
         mysql_optionsv(m, MYSQL_OPT_SSL_CA, u.sslCa.c_str());
   }

   const char *host = u.host.empty() ? nullptr : u.host.c_str();
   const char *socket = nullptr;
   if (!u.socket.empty()) {
      socket = u.socket.c_str();
      host = "localhost";   // the client library uses the socket only for "localhost"
      unsigned int proto = MYSQL_PROTOCOL_SOCKET;
      mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &proto);
   }
   const char *dbname = u.database.empty() ? nullptr : u.database.c_str();
   if (!mysql_real_connect(m, host, uid, pw, dbname, u.port, socket, 0)) {
      SetError(mysql_errno(m), mysql_error(m), "QuorvelMySQLServer");
      mysql_close(m);
      MakeZombie();
      return;
   }
   if (u.ssl && !mysql_get_ssl_cipher(m)) {
      SetError(-1, "SSL connection error: the server did not set up TLS", "QuorvelMySQLServer");
      mysql_close(m);
      MakeZombie();
      return;
   }
   fMySQL = m;
   fHost = u.socket.empty() ? (u.host.empty() ? "localhost" : u.host.c_str()) : "localhost";
   fDB = u.database.c_str();
   fPort = u.socket.empty() ? (u.port ? u.port : MYSQL_PORT) : 0;
   if (const char *info = mysql_get_server_info(m))
      fInfo = info;
}

QuorvelMySQLServer::~QuorvelMySQLServer()
{
   Close();
}

void QuorvelMySQLServer::Close(Option_t *)
{
   // A streamed result still open needs the connection to let go of its rows.
   if (fStreamed)
      fStreamed->Close();
   fStreamed = nullptr;
   if (fMySQL)
      mysql_close(Handle(fMySQL));
   fMySQL = nullptr;
   fPort = -1;
}

Int_t QuorvelMySQLServer::GetSocketDescriptor() const
{
   return fMySQL ? static_cast<Int_t>(mysql_get_socket(Handle(fMySQL))) : -1;
}

Bool_t QuorvelMySQLServer::CheckConnected(const char *method)
{
   ClearError();
   if (!fMySQL) {
      SetError(-1, "not connected", method);
      return kFALSE;
   }
   // Refused here rather than by the server: a statement sent in the middle
   // of the pending rows would leave its error on the connection, and the
   // streamed result would take it for its own.
   if (fStreamed) {
      SetError(-1, "a streamed result of this connection is still open", method);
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
      // No result set: an error, or a statement that returns none.
      if (mysql_field_count(m) != 0 || mysql_errno(m) != 0)
         ReportServerError(method);
      return nullptr;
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

TSQLResult *QuorvelMySQLServer::Query(const char *sql)
{
   if (!CheckConnected("Query"))
      return nullptr;
   if (!sql) {
      SetError(-1, "no query", "Query");
      return nullptr;
   }
   if (mysql_real_query(Handle(fMySQL), sql, std::strlen(sql)) != 0) {
      ReportServerError("Query");
      return nullptr;
   }
   return StoreResult("Query");
}

QuorvelMySQLResult *QuorvelMySQLServer::QueryStreamed(const char *sql)
{
   if (!CheckConnected("QueryStreamed"))
      return nullptr;
   if (!sql) {
      SetError(-1, "no query", "QueryStreamed");
      return nullptr;
   }
   MYSQL *m = Handle(fMySQL);
   if (mysql_real_query(m, sql, std::strlen(sql)) != 0) {
      ReportServerError("QueryStreamed");
      return nullptr;
   }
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
   if (!CheckConnected("Exec"))
      return kFALSE;
   if (!sql) {
      SetError(-1, "no statement", "Exec");
      return kFALSE;
   }
   MYSQL *m = Handle(fMySQL);
   if (mysql_real_query(m, sql, std::strlen(sql)) != 0) {
      ReportServerError("Exec");
      return kFALSE;
   }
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

void QuorvelMySQLRegister()
{
   static bool done = false;
   if (done)
      return;
   done = true;
   TPluginManager *pm = gROOT->GetPluginManager();
   if (!pm)
      return;
   if (TPluginHandler *h = pm->FindHandler("TSQLServer", "mysql://localhost/test")) {
      if (std::strcmp(h->GetClass(), "QuorvelMySQLServer") == 0)
         return;
      // A ROOT with a MySQL plug-in that loads keeps its own.
      if (h->CheckPlugin() == 0 && h->LoadPlugin() == 0)
         return;
   }
   pm->AddHandler("TSQLServer", "^mysql:", "QuorvelMySQLServer", "QuorvelMySQL",
                  "QuorvelMySQLServer(const char*,const char*,const char*)");
}
