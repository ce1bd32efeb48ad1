// The database password never leaves the process: not on standard output or
// standard error, not in the dump file, the trees, the saved or exported
// files, nor anywhere else under QUORVELPATH — on success and on failure.
#include "PanelTestSupport.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "TreeMaker.h"

#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace quorvel_test;
using namespace panel_test;

namespace {

const char *kDb = "secrets_cdb";
const char *kUser = "secret_reader";
const std::string kPassword = "Pw-QUORVEL-Zebra-8842";
const std::string kOtherPassword = "Pw-QUORVEL-Wrong-1177";

// Every file below dir, recursively, that holds `needle`.
std::string FilesHolding(const std::string &dir, const std::string &needle)
{
   std::string out;
   Shell("grep -rlaF -e '" + needle + "' '" + dir + "' 2>/dev/null", &out);
   return out;
}

} // namespace

TEST(Secrets, PasswordAppearsInNoOutputAndNoFile)
{
   SetTZ("UTC");
   const std::string work = WorkDir();
   MariaDB &db = Database();
   ASSERT_EQ(db.Exec(FreshDatabase(kDb) +
                     " CREATE TABLE temps (since_t BIGINT UNSIGNED, seqnr INT, stime INT, T00 DOUBLE);"
                     " INSERT INTO temps VALUES (1, 1, 1719835210, 20.5), (2, 2, 1719835220, 21.5);"
                     " CREATE TABLE align (since_t BIGINT UNSIGNED, chanid INT, stime INT, x DOUBLE);"
                     " INSERT INTO align VALUES (1, 2006, 1719835210, 1.5);"
                     " CREATE USER '" +
                     kUser + "'@'%' IDENTIFIED BY '" + kPassword +
                     "';"
                     " GRANT SELECT ON " +
                     kDb + ".* TO '" + kUser + "'@'%';"),
             0);
   for (const char *set : {"MAIN", "IRVO"}) {
      std::string p = std::string("QUORVEL_") + set + "_";
      setenv((p + "HOST").c_str(), db.Host().c_str(), 1);
      setenv((p + "USER").c_str(), kUser, 1);
      setenv((p + "PASSWORD").c_str(), kPassword.c_str(), 1);
   }
   QuorvelSettings::Reload();

   Capture out(1), err(2);
   std::string seen;
   {
      auto p = NewPanel();
      SetWindow(*p, 12, 0, 13, 0);

      // Both kinds of extraction that write a copy, and the dump file.
      SetTempsTable(*p, kDb);
      p->ExtractTree();
      ASSERT_NE(p->CurrentTree, nullptr);
      std::strcpy(p->TableName, "align");
      p->TableFlag = 0;
      p->fTextEntry21->SetText("*");
      p->ExtractTree();
      ASSERT_NE(p->CurrentTree, nullptr);
      ASSERT_TRUE(FileExists(work + "/tolven.root"));
      ASSERT_TRUE(FileExists(work + "/tempa.root"));
      ASSERT_TRUE(FileExists(work + "/data/tree_temporary.dat"));

      // Saved and exported, as a user would.
      std::string saved = work + "/saved.root";
      p->SaveCurrentTree(&saved[0]);
      p->SaveCurrentTreeToAscii();

      p->InitCdb();

      // Failures: the server refuses the password, cannot be found, is down.
      std::strcpy(p->Pwd, kOtherPassword.c_str());
      p->ExtractTree();
      p->InitCdb();
      std::strcpy(p->Pwd, kPassword.c_str());
      std::strcpy(p->MachineName, "no-such-host.invalid");
      p->ExtractTree();
      p->InitCdb();
      std::strcpy(p->MachineName, db.Host().c_str());
      db.Stop();
      p->ExtractTree();
      p->InitCdb();
      db.Start();

      // The extraction called directly, with the password in the arguments.
      TreeMaker m(0);
      std::string host = db.Host(), dbname = kDb, user = kUser, pw = kPassword, table = "temps", fields = "*", cut;
      m.GetCdbTree(&host[0], &dbname[0], &user[0], &pw[0], 2, &table[0], &fields[0], 2024, 7, 1, 12, 0, 0, 2024, 7, 1,
                   13, 0, 0, &cut[0], 1);
      m.InitCdb(host.c_str(), kDb, kUser, kPassword.c_str());
      m.InitCdb("no-such-host.invalid", kDb, kUser, kPassword.c_str());
   }
   fflush(stdout);
   seen = err.Stop() + out.Stop();

   // Something was said about each step, so the checks below saw real output.
   EXPECT_NE(seen.find("Tree was read"), std::string::npos);
   EXPECT_NE(seen.find("Access denied"), std::string::npos);
   for (const std::string &pw : {kPassword, kOtherPassword}) {
      SCOPED_TRACE(pw);
      EXPECT_EQ(seen.find(pw), std::string::npos);
      EXPECT_EQ(FilesHolding(work, pw), "");
   }
   UseDatabaseSettings();
}
