// The harness itself: a real server and a real display come up and answer.
#include "QuorvelTest.h"
#include "QuorvelSettings.h"

#include "TGClient.h"
#include "TGFrame.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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

// Nor may the user's settings file or ROOT resource file: every test process
// has a HOME of its own, without either.
TEST(Harness, HomeIsPrivate)
{
   const char *home = std::getenv("HOME");
   ASSERT_NE(home, nullptr);
   if (const passwd *pw = getpwuid(getuid()))
      EXPECT_NE(std::string(home), pw->pw_dir);
   EXPECT_TRUE(std::filesystem::is_directory(home));
   EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home) / ".quorvelrc"));
   // The sanitized suite's wrapper writes one line of its own there; nothing else may be.
   const auto rootrc = std::filesystem::path(home) / ".rootrc";
   if (std::filesystem::exists(rootrc))
      EXPECT_EQ(ReadFile(rootrc.string()), "Root.Stacktrace: no\n");
   unsetenv("QUORVELPATH");
   UseDatabaseSettings();
   EXPECT_STREQ(QuorvelSettings::SourceFile(), "");
}

// What the wrapper of every test hands on: a HOME of its own, and none of
// the settings variables or QUORVELPATH a user may have.
TEST(Harness, WrapperDropsTheUsersSettings)
{
   std::string env;
   ASSERT_EQ(Shell("env QUORVEL_MAIN_SSL=1 QUORVEL_IRVO_HOST=elsewhere QUORVELPATH=/nonexistent "
                   "HOME=/nonexistent bash '" +
                      SourceDir() + "/tests/harness/test-env.sh' env",
                   &env),
             0)
      << env;
   env = "\n" + env;
   for (const char *gone : {"QUORVEL_MAIN_SSL=", "QUORVEL_IRVO_HOST=", "QUORVELPATH=", "HOME=/nonexistent\n"})
      EXPECT_EQ(env.find(std::string("\n") + gone), std::string::npos) << gone;
   EXPECT_NE(env.find("\nHOME="), std::string::npos);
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
