// Streamed query results: the rows are read as the server sends them. The
// plug-in's streamed result and the extraction over it, including a server
// that dies in the middle of the rows.
#include "QuorvelMySQLResult.h"
#include "QuorvelMySQLServer.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "TreeMaker.h"

#include "TSQLResult.h"
#include "TSQLRow.h"
#include "TSQLServer.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using namespace quorvel_test;

namespace {

const char *kDb = "qsql_stream";

void Prepare()
{
   ASSERT_EQ(PrepareDatabase(kDb,
                             [] {
                                return FreshDatabase(kDb) +
                                       " CREATE TABLE t (id INT, name VARCHAR(50), v DOUBLE);"
                                       " INSERT INTO t VALUES (1,'a',1.5),(2,NULL,-2.25),(3,'c',NULL);" +
                                       kThreeTemps;
                             }),
             0);
}

class Stream : public ::testing::Test {
protected:
   void SetUp() override
   {
      if (!Database().Running())
         Database().Start();
      Prepare();
   }
   void TearDown() override
   {
      if (!Database().Running())
         Database().Start();
   }
   // This plug-in's connection into fDb. No connection at all fails the
   // test; a connection of another MySQL handler skips it (fDb stays null
   // either way).
   void ConnectOwn()
   {
      MariaDB &db = Database();
      std::string url = "mysql://" + db.Host() + "/" + kDb;
      std::unique_ptr<TSQLServer> s(TSQLServer::Connect(url.c_str(), db.user.c_str(), db.password.c_str()));
      ASSERT_NE(s, nullptr) << "no connection to " << url;
      if (!dynamic_cast<QuorvelMySQLServer *>(s.get()))
         GTEST_SKIP() << "the running ROOT uses a MySQL plug-in of its own (" << s->ClassName() << ")";
      fDb.reset(static_cast<QuorvelMySQLServer *>(s.release()));
   }
   std::unique_ptr<QuorvelMySQLServer> fDb;
};

} // namespace

TEST_F(Stream, RowsComeInOrderAndAreCountedAtTheEnd)
{
   ConnectOwn();
   if (!fDb)
      return;
   auto &db = fDb;
   std::unique_ptr<QuorvelMySQLResult> res(db->QueryStreamed("select id, name, v from t order by id"));
   ASSERT_NE(res, nullptr);
   EXPECT_TRUE(res->IsStreamed());
   EXPECT_EQ(res->GetRowCount(), -1);
   ASSERT_EQ(res->GetFieldCount(), 3);
   EXPECT_STREQ(res->GetFieldName(1), "name");

   // While the rows are pending, the connection takes no other query, and
   // says so instead of mixing the two.
   {
      Capture err(2);
      EXPECT_EQ(db->QueryStreamed("select 1"), nullptr);
      EXPECT_EQ(db->Query("select 1"), nullptr);
      EXPECT_FALSE(err.Stop().empty());
   }

   const char *expected[3][3] = {{"1", "a", "1.5"}, {"2", nullptr, "-2.25"}, {"3", "c", nullptr}};
   for (auto &want : expected) {
      char **f = res->NextFields();
      ASSERT_NE(f, nullptr);
      for (int c = 0; c < 3; ++c) {
         if (want[c])
            EXPECT_STREQ(f[c], want[c]);
         else
            EXPECT_EQ(f[c], nullptr) << "column " << c;
      }
   }
   EXPECT_EQ(res->NextFields(), nullptr);
   EXPECT_FALSE(res->HasFailed());
   EXPECT_EQ(res->GetRowCount(), 3);
   res.reset();

   // Once the result is closed the connection serves again, and a stored
   // result still knows its rows before the first is read.
   std::unique_ptr<TSQLResult> stored(db->Query("select id from t"));
   ASSERT_NE(stored, nullptr);
   EXPECT_EQ(stored->GetRowCount(), 3);
}

TEST_F(Stream, ConnectionClosedBeforeItsStreamedResult)
{
   ConnectOwn();
   if (!fDb)
      return;
   auto &db = fDb;
   std::unique_ptr<QuorvelMySQLResult> res(db->QueryStreamed("select id from t"));
   ASSERT_NE(res, nullptr);
   ASSERT_NE(res->NextFields(), nullptr);
   db.reset();
   EXPECT_EQ(res->NextFields(), nullptr);
   EXPECT_EQ(res->GetFieldCount(), 0);
}

// The server dies after it has sent part of the rows: no tree, the server's
// text in the message, nothing of the half-read result on standard output or
// in the dump, and the tree of the earlier extraction as it was.
TEST_F(Stream, ServerKilledInTheMiddleOfTheRowsKeepsThePreviousTree)
{
   setenv("TZ", "UTC", 1);
   tzset();
   TempDir work;
   ASSERT_EQ(Shell("mkdir -p '" + work.Path() + "/data'"), 0);
   setenv("QUORVELPATH", work.Path().c_str(), 1);
   QuorvelSettings::Reload();
   const std::string dumpPath = work / "data/tree_temporary.dat";

   std::string sql = std::string("USE ") + kDb +
                     "; DROP TABLE IF EXISTS big;"
                     " CREATE TABLE big (since_t BIGINT UNSIGNED, seqnr INT, stime INT, T00 DOUBLE);"
                     " INSERT INTO big VALUES (1, 1, 1719835210, 1.5);";
   for (int i = 0; i < 17; ++i)
      sql += " INSERT INTO big SELECT since_t + 1, seqnr + 1, stime, T00 FROM big;";
   ASSERT_EQ(Database().Exec(sql), 0);

   MariaDB &db = Database();
   std::string host = db.Host(), dbname = kDb, user = db.user, password = db.password;
   std::string fields = "since_t,seqnr,stime,T00", nocut, slow = "sleep(0.0001) = 0";
   auto extract = [&](TreeMaker &m, const char *table, std::string &cut, std::string *out, std::string *err) {
      Capture o(1), e(2);
      std::string t = table;
      TTree *r = m.GetCdbTree(&host[0], &dbname[0], &user[0], &password[0], 2, &t[0], &fields[0], 2024, 7, 1, 12, 0, 0,
                              2024, 7, 1, 13, 0, 0, &cut[0], 1);
      *err = e.Stop();
      *out = o.Stop();
      return r;
   };

   TreeMaker m(0);
   std::string out, err;
   TTree *previous = extract(m, "temps", nocut, &out, &err);
   ASSERT_NE(previous, nullptr);

   // Killed once rows have reached the dump file, i.e. in the middle of them.
   std::thread killer([&] {
      struct stat st;
      for (int i = 0; i < 3000; ++i) {
         if (stat(dumpPath.c_str(), &st) == 0 && st.st_size > 0)
            break;
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      Database().Kill();
   });
   TTree *t = extract(m, "big", slow, &out, &err);
   killer.join();

   EXPECT_EQ(t, nullptr);
   EXPECT_NE(err.find("Lost connection"), std::string::npos) << err;
   EXPECT_NE(err.find("no tree made"), std::string::npos) << err;
   EXPECT_EQ(out.find("NRow"), std::string::npos) << out;
   EXPECT_EQ(out.find("Tree was read"), std::string::npos) << out;
   EXPECT_EQ(out.find(password), std::string::npos);
   EXPECT_EQ(err.find(password), std::string::npos);
   EXPECT_EQ(ReadFile(dumpPath), "");

   ASSERT_EQ(m.tree, previous);
   ASSERT_EQ(previous->GetEntries(), 3);
   Double_t T00 = 0;
   previous->SetBranchAddress("T00", &T00);
   previous->GetEntry(2);
   EXPECT_DOUBLE_EQ(T00, 22.5);
   previous->ResetBranchAddresses();

   // With the server back the same maker extracts again and the new tree
   // replaces the old one.
   Database().Start();
   TTree *after = extract(m, "temps", nocut, &out, &err);
   ASSERT_NE(after, nullptr);
   EXPECT_EQ(m.tree, after);
   EXPECT_EQ(after->GetEntries(), 3);
   EXPECT_NE(out.find("NRow = 3   NFields=4\n"), std::string::npos) << out;
}
