// The conditions server failing under the control panel and the extraction:
// stopped, killed in the middle of a query, frozen, or asked for what it does
// not have. Each gives a message, no crash and no hang; the panel and the
// trees and files made before stay as they were.
#include "CdbCall.h"
#include "PanelTestSupport.h"
#include "QuorvelTest.h"
#include "TreeMaker.h"

#include "TFile.h"
#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TSQLResult.h"
#include "TSQLServer.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstring>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace quorvel_test;
using namespace panel_test;

namespace {

const char *kDb = "faults_cdb";

std::string N(long v)
{
   return std::to_string(v);
}

// Temperature rows at 12:00:10.. local time on 2024-07-01 (UTC here).
void Tables()
{
   SetTZ("UTC");
   ASSERT_EQ(PrepareDatabase(kDb,
                             [] {
                                UseDatabaseSettings();
                                return FreshDatabase(kDb) + kThreeTemps;
                             }),
             0);
}

struct Call : CdbCall {
   Call() : CdbCall(kDb) {}
};

// The scheduling state letters of every thread of a process ("" once it is gone).
std::string ThreadStates(int pid)
{
   std::string states;
   const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
   DIR *d = opendir(tasks.c_str());
   if (!d)
      return states;
   while (dirent *e = readdir(d)) {
      if (e->d_name[0] == '.')
         continue;
      std::ifstream f(tasks + "/" + e->d_name + "/stat");
      std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      // The state follows the command name, which may itself hold ") ".
      const auto close = stat.rfind(") ");
      if (close != std::string::npos && close + 2 < stat.size())
         states += stat[close + 2];
   }
   closedir(d);
   return states;
}

// kill() returns once SIGSTOP is queued; each thread of the server stops only
// when it is next scheduled, and until then a connection thread can still
// answer. Waits until every thread shows the stopped state.
bool Freeze(int pid)
{
   kill(pid, SIGSTOP);
   for (int i = 0; i < 2000; ++i) {
      const std::string s = ThreadStates(pid);
      if (!s.empty() && s.find_first_not_of('T') == std::string::npos)
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   }
   return false;
}

void ServerUp()
{
   if (!Database().Running())
      Database().Start();
}

class ServerFaults : public ::testing::Test {
protected:
   void SetUp() override
   {
      WorkDir();
      ServerUp();
      Tables();
   }
   void TearDown() override { ServerUp(); }
};

} // namespace

TEST_F(ServerFaults, StoppedServerRefusesExtractionAndPanelGoesOn)
{
   auto p = NewPanel();
   SetWindow(*p, 12, 0, 13, 0);
   SetTempsTable(*p, kDb);
   Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_NE(p->CurrentTree, nullptr);
   TTree *first = p->Treemaker->tree;
   ASSERT_TRUE(FileExists("tempa.root"));
   const std::string tempa = ReadFile("tempa.root");

   Database().Stop();
   Capture err(2);
   Press(*p, PannelQuorvel::kIdExtract);
   std::string msg = err.Stop();
   EXPECT_NE(msg.find("no connection"), std::string::npos) << msg;
   EXPECT_EQ(p->CurrentTree, nullptr);
   // The earlier tree is still alive and whole, its copy untouched.
   EXPECT_EQ(p->Treemaker->tree, first);
   EXPECT_EQ(first->GetEntries(), 3);
   EXPECT_EQ(ReadFile("tempa.root"), tempa);

   // The connection test of the panel says so too, and returns.
   Capture err2(2);
   p->InitCdb();
   EXPECT_FALSE(err2.Stop().empty());

   // Once the server is back, the same panel extracts again.
   Database().Start();
   Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 3);
}

TEST_F(ServerFaults, ServerKilledInTheMiddleOfALargeQuery)
{
   // 2^17 rows, and a cut that makes the server take its time over them, so
   // that the kill lands while the query runs.
   std::string sql = std::string("USE ") + kDb +
                     "; CREATE TABLE big (since_t BIGINT UNSIGNED, seqnr INT, stime INT, T00 DOUBLE);"
                     " INSERT INTO big VALUES (1, 1, 1719835210, 1.5);";
   for (int i = 0; i < 17; ++i)
      sql += " INSERT INTO big SELECT since_t + 1, seqnr + 1, stime, T00 FROM big;";
   ASSERT_EQ(Database().Exec(sql), 0);

   // With the dump the rows come as text; without it as binary rows, read
   // ahead on a thread of their own.
   for (int output : {1, 0}) {
      SCOPED_TRACE(output);
      TreeMaker m(0);
      Call good;
      TTree *previous = good.Run(m);
      ASSERT_NE(previous, nullptr);

      Call big;
      big.table = "big";
      big.cut = "sleep(0.0001) = 0";
      std::thread killer([] {
         std::this_thread::sleep_for(std::chrono::milliseconds(700));
         Database().Kill();
      });
      big.output = output;
      TTree *t = big.Run(m);
      killer.join();
      EXPECT_EQ(t, nullptr);
      EXPECT_NE(big.err.find("the server failed while sending the rows (Lost connection"), std::string::npos)
         << big.err;
      EXPECT_NE(big.err.find("no tree made"), std::string::npos) << big.err;
      EXPECT_LT(big.seconds, 30);
      EXPECT_EQ(m.tree, previous);
      EXPECT_EQ(previous->GetEntries(), 3);

      Database().Start();
      Call again;
      TTree *after = again.Run(m);
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->GetEntries(), 3);
   }
}

TEST_F(ServerFaults, FrozenServerEndsTheQueryAtTheTimeout)
{
   std::unique_ptr<TSQLServer> db(
      TSQLServer::Connect(("mysql://" + Database().Host() + "/" + kDb + "?timeout=2").c_str(), Database().user.c_str(),
                          Database().password.c_str()));
   ASSERT_NE(db, nullptr);
   // The stop must reach the server itself, not a script that started it.
   std::ifstream comm("/proc/" + std::to_string(Database().pid) + "/comm");
   std::string name;
   std::getline(comm, name);
   ASSERT_EQ(name, "mariadbd");
   const bool frozen = Freeze(Database().pid);
   if (!frozen)
      kill(Database().pid, SIGCONT);
   ASSERT_TRUE(frozen) << "server threads: " << ThreadStates(Database().pid);
   auto t0 = std::chrono::steady_clock::now();
   Capture err(2);
   std::unique_ptr<TSQLResult> res(db->Query("select * from temps"));
   std::string msg = err.Stop();
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
   kill(Database().pid, SIGCONT);
   EXPECT_EQ(res, nullptr);
   EXPECT_FALSE(msg.empty());
   EXPECT_LT(seconds, 15);
}

TEST_F(ServerFaults, WhatTheServerDoesNotHave)
{
   TreeMaker m(0);
   Call good;
   TTree *previous = good.Run(m);
   ASSERT_NE(previous, nullptr);
   struct Case {
      const char *what;
      std::string db, fields, cut, message;
   } cases[] = {
      {"unknown database", "no_such_db", "*", "", "Unknown database"},
      {"unknown column", kDb, "since_t,no_such_column", "", "Unknown column"},
      {"cut in plain words", kDb, "*", "only the warm days please", "SQL syntax"},
      {"ten thousand characters of cut", kDb, "*", std::string(10000, 'x'), "Unknown column"},
   };
   for (const auto &k : cases) {
      SCOPED_TRACE(k.what);
      Call c;
      c.db = k.db;
      c.fields = k.fields;
      c.cut = k.cut;
      EXPECT_EQ(c.Run(m), nullptr);
      EXPECT_NE(c.err.find(k.message), std::string::npos) << c.err.substr(0, 400);
      EXPECT_EQ(m.tree, previous);
      EXPECT_EQ(previous->GetEntries(), 3);
   }
   // Forty-one columns none of the layout knows: refused before any tree.
   Call wide;
   wide.fields.clear();
   for (int i = 0; i <= 40; ++i)
      wide.fields += (i ? ",seqnr as u" : "seqnr as u") + N(i);
   EXPECT_EQ(wide.Run(m), nullptr);
   EXPECT_NE(wide.err.find("40"), std::string::npos) << wide.err;
   EXPECT_EQ(m.tree, previous);
}
