// The MySQL plug-in of ROOT's SQL interface, against the harness's real server.
#include "QuorvelTest.h"

#include "TList.h"
#include "TPluginManager.h"
#include "TROOT.h"
#include "TSQLResult.h"
#include "TSQLRow.h"
#include "TSQLServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace quorvel_test;

namespace {

const char *kDb = "qsql_plugin";

// Returns void because ASSERT_EQ needs that. A failed assertion leaves this function, not the test
// that called it.
void Prepare()
{
   ASSERT_EQ(PrepareDatabase(kDb,
                             [] {
                                return std::string("CREATE DATABASE IF NOT EXISTS ") + kDb + ";\n" + "USE " + kDb +
                                       ";\n"
                                       "CREATE TABLE t (id INT, name VARCHAR(50), v DOUBLE, stime BIGINT UNSIGNED);\n"
                                       "INSERT INTO t VALUES (1,'ChP0_Inp1',1.5,1088640000),(2,NULL,-2.25,1088640300),"
                                       "(3,'',NULL,1088640600);\n"
                                       "CREATE TABLE keep_me (x INT);\n";
                             }),
             0);
}

// The suffix carries the URL options and so starts with "?", as in Url("?ssl=1").
std::string Url(const std::string &suffix = "")
{
   return "mysql://" + Database().Host() + "/" + kDb + suffix;
}

// ROOT picks the plug-in from the scheme of the URL. User and password travel as separate
// arguments, not inside the URL, and a failed connection comes back as an empty pointer.
std::unique_ptr<TSQLServer> Connect(const std::string &url)
{
   MariaDB &db = Database();
   return std::unique_ptr<TSQLServer>(TSQLServer::Connect(url.c_str(), db.user.c_str(), db.password.c_str()));
}

// Takes ownership of the result and deletes it together with its rows, so a call can be passed in
// directly. The set drops order and duplicates, which frees the callers from the server's sorting.
// A null result gives the same empty set as a result without rows, and an SQL NULL appears as
// "(null)".
std::set<std::string> FirstColumn(TSQLResult *res)
{
   std::set<std::string> r;
   if (!res)
      return r;
   while (TSQLRow *row = res->Next()) {
      r.insert(row->GetField(0) ? row->GetField(0) : "(null)");
      delete row;
   }
   delete res;
   return r;
}

} // namespace

TEST(MySQLPlugin, RegisteredForMysqlUrls)
{
   // The lookup matches the text of the URL against the registered patterns; nothing connects, so
   // the host need not exist.
   TPluginHandler *h = gROOT->GetPluginManager()->FindHandler("TSQLServer", "mysql://somewhere/db");
   ASSERT_NE(h, nullptr);
   EXPECT_STREQ(h->GetClass(), "QuorvelMySQLServer");
   // CheckPlugin returns 0 when the library of the plug-in can be found.
   EXPECT_EQ(h->CheckPlugin(), 0);
}

TEST(MySQLPlugin, ConnectsOverTcpAndSocket)
{
   Prepare();
   // The second URL keeps the host and adds the socket as an option, so both ways of connecting go
   // through the same checks.
   for (const std::string &url : {Url(), Url("?socket=" + Database().socket)}) {
      SCOPED_TRACE(url);
      auto s = Connect(url);
      ASSERT_NE(s, nullptr);
      EXPECT_STREQ(s->ClassName(), "QuorvelMySQLServer");
      EXPECT_TRUE(s->IsConnected());
      EXPECT_STREQ(s->GetDB(), kDb);
      EXPECT_NE(std::string(s->ServerInfo()), "");
      EXPECT_EQ(s->Ping(), 0);
      // Close ends the connection but leaves the object alive, so it can still be asked for its
      // state.
      s->Close();
      EXPECT_FALSE(s->IsConnected());
   }
}

TEST(MySQLPlugin, StoredResultWithCountsNamesAndNulls)
{
   Prepare();
   auto s = Connect(Url());
   ASSERT_NE(s, nullptr);
   std::unique_ptr<TSQLResult> res(s->Query("select id, name, v, stime from t order by id"));
   ASSERT_NE(res, nullptr);
   EXPECT_EQ(res->GetRowCount(), 3); // known before the first row is read
   ASSERT_EQ(res->GetFieldCount(), 4);
   const char *names[] = {"id", "name", "v", "stime"};
   for (int i = 0; i < 4; ++i)
      EXPECT_STREQ(res->GetFieldName(i), names[i]);

   // A nullptr here stands for SQL NULL and "" for an empty text. Both have length 0, so the
   // pointer from GetField is what tells them apart.
   const char *expect[3][4] = {
      {"1", "ChP0_Inp1", "1.5", "1088640000"}, {"2", nullptr, "-2.25", "1088640300"}, {"3", "", nullptr, "1088640600"}};
   for (auto &e : expect) {
      std::unique_ptr<TSQLRow> row(res->Next());
      ASSERT_NE(row, nullptr);
      for (int f = 0; f < 4; ++f) {
         SCOPED_TRACE(f);
         if (e[f]) {
            ASSERT_NE(row->GetField(f), nullptr);
            EXPECT_STREQ(row->GetField(f), e[f]);
            EXPECT_EQ(row->GetFieldLength(f), std::string(e[f]).size());
         } else {
            EXPECT_EQ(row->GetField(f), nullptr);
            EXPECT_EQ(row->GetFieldLength(f), 0u);
         }
      }
   }
   EXPECT_EQ(res->Next(), nullptr);

   // Out-of-range indexes, of the result or of a row, and a closed row are
   // reported, not read past the end.
   std::unique_ptr<TSQLResult> one(s->Query("select 1, 2"));
   ASSERT_NE(one, nullptr);
   // This row has 2 fields while res has 4, so the field counts in the messages show which object
   // checked its own bounds.
   std::unique_ptr<TSQLRow> row(one->Next());
   ASSERT_NE(row, nullptr);
   Capture err(2);
   // Valid indexes of res run from 0 to 3, so 4 is the first one past the end.
   EXPECT_EQ(res->GetFieldName(4), nullptr);
   EXPECT_EQ(row->GetField(-1), nullptr);
   // Index 0 was valid until now, so the error that follows can come from the closing alone.
   row->Close();
   EXPECT_EQ(row->GetField(0), nullptr);
   // Comparing the whole captured text also proves that nothing else was printed.
   EXPECT_EQ(err.Stop(), "Error in <QuorvelMySQLResult::IsValid>: field index 4 out of bounds (result has 4 fields)\n"
                         "Error in <QuorvelMySQLRow::IsValid>: field index -1 out of bounds (row has 2 fields)\n"
                         "Error in <QuorvelMySQLRow::IsValid>: row closed\n");
}

TEST(MySQLPlugin, FailuresReportServerMessageAndNeverThePassword)
{
   Prepare();
   MariaDB &db = Database();
   const std::string wrongPw = "Wr0ng-Secret-991";
   // An empty sql means that the connection itself must fail. Otherwise the connection must
   // succeed and the query must fail with the message.
   struct Case {
      const char *what;
      std::string url, password, sql, message;
   };
   const Case cases[] = {
      {"wrong password", Url(), wrongPw, "", "Access denied"},
      {"unknown database", "mysql://" + db.Host() + "/no_such_db", db.password, "", "Unknown database"},
      {"closed port", "mysql://127.0.0.1:1/" + std::string(kDb), wrongPw, "", "Can't connect"},
      {"unknown host", "mysql://no-such-host.invalid/" + std::string(kDb), wrongPw, "", "no-such-host.invalid"},
      {"unknown option", Url("?sls=1"), db.password, "", "unknown URL option"},
      {"TLS demanded, server has none", Url("?ssl=1"), db.password, "", "SSL"},
      {"bad SQL", Url(), db.password, "selec id frm t", "You have an error in your SQL syntax"},
      {"unknown table", Url(), db.password, "select * from nope", "doesn't exist"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      // Capturing starts before the connection is tried: when it fails there is no server object
      // to ask, and the printed text is the one source of the message.
      Capture err(2), out(1);
      std::unique_ptr<TSQLServer> s(TSQLServer::Connect(c.url.c_str(), db.user.c_str(), c.password.c_str()));
      TSQLResult *res = nullptr;
      if (!c.sql.empty()) {
         ASSERT_NE(s, nullptr);
         res = s->Query(c.sql.c_str());
         EXPECT_NE(s->GetErrorCode(), 0);
         EXPECT_NE(std::string(s->GetErrorMsg()).find(c.message), std::string::npos) << s->GetErrorMsg();
      } else {
         EXPECT_EQ(s, nullptr);
      }
      EXPECT_EQ(res, nullptr);
      std::string o = out.Stop(), e = err.Stop();
      EXPECT_NE(e.find("Error in <"), std::string::npos) << e;
      EXPECT_NE(e.find(c.message), std::string::npos) << e;
      // Both passwords are looked for in both streams, whichever of them the case used.
      for (const std::string &pw : {wrongPw, db.password}) {
         EXPECT_EQ(e.find(pw), std::string::npos) << e;
         EXPECT_EQ(o.find(pw), std::string::npos) << o;
      }
   }
}

TEST(MySQLPlugin, NoSecondStatementInOneQuery)
{
   Prepare();
   auto s = Connect(Url());
   ASSERT_NE(s, nullptr);
   Capture err(2);
   // Query and Exec are tried separately, since each hands its text to the server through its own
   // call.
   EXPECT_EQ(s->Query("select 1; drop table keep_me"), nullptr);
   EXPECT_FALSE(s->Exec("select 1; drop table keep_me"));
   err.Stop();
   // Asks through the harness and not through s, so the answer does not depend on the connection
   // under test.
   EXPECT_EQ(Database().Query("show tables like 'keep_me'", kDb), "keep_me\n");
   // The connection stays usable after the refusal.
   std::unique_ptr<TSQLResult> res(s->Query("select count(*) from t"));
   ASSERT_NE(res, nullptr);
   std::unique_ptr<TSQLRow> row(res->Next());
   EXPECT_STREQ(row->GetField(0), "3");
}

TEST(MySQLPlugin, ListsDatabasesTablesAndColumns)
{
   Prepare();
   auto s = Connect(Url());
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(FirstColumn(s->GetDataBases()).count(kDb), 1u);
   EXPECT_EQ(FirstColumn(s->GetDataBases("qsql_plug%")), std::set<std::string>{kDb});
   // The exact set holds here because scratch is created in this database further down; this check
   // has to stay ahead of it.
   EXPECT_EQ(FirstColumn(s->GetTables(kDb)), (std::set<std::string>{"keep_me", "t"}));
   EXPECT_EQ(FirstColumn(s->GetTables(kDb, "k%")), std::set<std::string>{"keep_me"});
   // A pattern is a value, never SQL.
   EXPECT_EQ(FirstColumn(s->GetTables(kDb, "x' OR '1'='1")), std::set<std::string>{});
   EXPECT_EQ(FirstColumn(s->GetColumns(kDb, "t")), (std::set<std::string>{"id", "name", "v", "stime"}));
   EXPECT_TRUE(s->HasTable("t"));
   EXPECT_FALSE(s->HasTable("nope"));

   // Statements without a result set, and changing the current database.
   ASSERT_TRUE(s->Exec("create table if not exists scratch (a int)"));
   ASSERT_TRUE(s->Exec("insert into scratch values (7)"));
   // An INSERT sent through Query yields a result object without fields, not nullptr, which would
   // mean a failure.
   std::unique_ptr<TSQLResult> none(s->Query("insert into scratch values (8)"));
   ASSERT_NE(none, nullptr);
   EXPECT_EQ(none->GetFieldCount(), 0);
   EXPECT_EQ(s->GetErrorCode(), 0);
   // Creating a database does not select it. GetDB changes after SelectDataBase, and the
   // GetTables(nullptr) below relies on that selection.
   EXPECT_EQ(s->CreateDataBase("qsql_other"), 0);
   EXPECT_EQ(s->SelectDataBase("qsql_other"), 0);
   EXPECT_STREQ(s->GetDB(), "qsql_other");
   EXPECT_EQ(FirstColumn(s->GetTables(nullptr)), std::set<std::string>{}); // the current, new database
   // Dropping the database again lets a later run create it under the same name.
   EXPECT_EQ(s->DropDataBase("qsql_other"), 0);
   Capture err(2);
   // A failed selection returns -1 and prints the server's message, which is captured here.
   EXPECT_EQ(s->SelectDataBase("qsql_missing"), -1);
   EXPECT_NE(err.Stop().find("Unknown database"), std::string::npos);
}
