// The harness itself: a real server and a real display come up and answer.
#include "QuorvelTest.h"
#include "QuorvelSettings.h"

#include "TGClient.h"
#include "TGFrame.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel_test;

TEST(Harness, MariaDBAnswersAndTheTestUserCanLogIn)
{
   MariaDB &db = Database();
   ASSERT_TRUE(db.Running());
   EXPECT_EQ(db.Query("SELECT 1+1"), "2\n");
   std::string out;
   int rc = Shell("mariadb --no-defaults -h 127.0.0.1 -P " + std::to_string(db.port) + " -u " + db.user + " -p" +
                   db.password + " --batch --skip-column-names -e 'SELECT CURRENT_USER()'",
                &out);
   EXPECT_EQ(rc, 0) << out;
   EXPECT_NE(out.find(db.user), std::string::npos);
}

// A user's environment (TLS on, another calibration directory) must not reach
// the settings a test connects with.
TEST(Harness, DatabaseSettingsIgnoreTheUsersEnvironment)
{
   const TempDir work;
   setenv("QUORVELPATH", work.Path().c_str(), 1);
   for (const char *v : {"QUORVEL_MAIN_SSL", "QUORVEL_IRVO_SSL"})
      setenv(v, "1", 1);
   setenv("QUORVEL_MONITOR_DIR", "/nonexistent/monitor", 1);
   setenv("QUORVEL_IRVO_PLOT_FILE", "/nonexistent/irvo.ps", 1);
   UseDatabaseSettings();
   EXPECT_FALSE(QuorvelSettings::MainSSL());
   EXPECT_FALSE(QuorvelSettings::IrvoSSL());
   EXPECT_EQ(std::string(QuorvelSettings::MonitorDir()), work / "monitor");
   EXPECT_EQ(std::string(QuorvelSettings::IrvoPlotFile()), work / "plots/irvo_macro1.ps");
   EXPECT_EQ(std::string(QuorvelSettings::Main().host), Database().Host());
}

TEST(Harness, DisplayHostsAWindow)
{
   Display();
   ASSERT_NE(gClient, nullptr);
   TGMainFrame f(gClient->GetRoot(), 50, 50);
   f.MapWindow();
   ProcessEvents();
   EXPECT_TRUE(f.IsMapped());
}

TEST(Harness, CaptureSeesPrintf)
{
   Capture c;
   printf("hello %d\n", 7);
   EXPECT_EQ(c.Stop(), "hello 7\n");
}

TEST(Harness, ProcessWorkingInATempDirOutlivesIt)
{
   char before[4096];
   ASSERT_NE(getcwd(before, sizeof before), nullptr);
   {
      TempDir d;
      ASSERT_EQ(chdir(d.Path().c_str()), 0);
   }
   // Shells started from here on find their working directory.
   char now[4096];
   EXPECT_NE(getcwd(now, sizeof now), nullptr);
   EXPECT_EQ(chdir(before), 0);
}
