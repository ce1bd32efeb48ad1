/*
 * Checks how QuorvelSettings combines quorvel.rc, environment variables and built-in defaults, and
 * what it says about values it refuses. Settings and environment belong to the whole process, so
 * each test clears the variables, sets or unsets QUORVELPATH and calls Reload after a change
 * before it reads anything. Where a message matters, the capture starts after Reload, because the
 * warnings come when a value is read.
 */
#include "QuorvelSettings.h"
#include "QuorvelTest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>

using namespace quorvel_test;

namespace {

// Removes the overriding variables, so that neither the caller's shell nor an earlier test decides
// a result. QUORVELPATH is not among them; each test handles it itself.
void ClearEnv()
{
   for (const char *v : {"QUORVEL_MAIN_HOST", "QUORVEL_MAIN_USER", "QUORVEL_MAIN_PASSWORD", "QUORVEL_IRVO_HOST",
                         "QUORVEL_IRVO_USER", "QUORVEL_IRVO_PASSWORD", "QUORVEL_MONITOR_DIR", "QUORVEL_IRVO_PLOT_FILE",
                         "QUORVEL_MAIN_SSL", "QUORVEL_IRVO_SSL", "QUORVEL_EXTRACT_TIMEOUT", "QUORVEL_MERGE_THREADS"})
      unsetenv(v);
}

} // namespace

// The user is given in both places and the variable wins; the host comes from the file alone, and
// the password, given in neither, is empty. Keys missing from the file fall back to defaults: SSL
// off, and paths below QUORVELPATH.
TEST(Settings, FileValuesAndEnvironmentOverride)
{
   TempDir dir;
   ClearEnv();
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   ASSERT_TRUE(WriteFile(dir / "quorvel.rc", "Quorvel.Main.Host: db.example:3307\n"
                                             "Quorvel.Main.User: reader\n"
                                             "Quorvel.Irvo.Host: irvo.example\n"
                                             "Quorvel.Main.SSL: yes\n"));
   // Owner-only access; a file that others can read would bring a warning, as
   // ReadablePasswordFileIsWarnedAbout shows.
   chmod((dir / "quorvel.rc").c_str(), 0600);
   setenv("QUORVEL_MAIN_USER", "override", 1);
   QuorvelSettings::Reload();
   EXPECT_STREQ(QuorvelSettings::Main().host, "db.example:3307");
   EXPECT_STREQ(QuorvelSettings::Main().user, "override");
   EXPECT_STREQ(QuorvelSettings::Main().password, "");
   EXPECT_STREQ(QuorvelSettings::Irvo().host, "irvo.example");
   EXPECT_TRUE(QuorvelSettings::MainSSL());
   EXPECT_FALSE(QuorvelSettings::IrvoSSL());
   EXPECT_EQ(QuorvelSettings::MonitorDir(), dir / "monitor");
   EXPECT_EQ(QuorvelSettings::IrvoPlotFile(), dir / "plots/irvo_macro1.ps");
   EXPECT_EQ(QuorvelSettings::SourceFile(), dir / "quorvel.rc");
   ClearEnv();
}

// A value of 120 characters is dropped whole, not cut, and the message names only the key.
TEST(Settings, OverlongValueIsRefusedByKeyWithoutShowingIt)
{
   TempDir dir;
   ClearEnv();
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   std::string secret(120, 'S');
   setenv("QUORVEL_MAIN_PASSWORD", secret.c_str(), 1);
   QuorvelSettings::Reload();
   Capture err(2);
   EXPECT_STREQ(QuorvelSettings::Main().password, "");
   std::string text = err.Stop();
   EXPECT_NE(text.find("Quorvel.Main.Password"), std::string::npos) << text;
   // Searching for the first 20 characters also catches a message that shows a shortened value.
   EXPECT_EQ(text.find(secret.substr(0, 20)), std::string::npos);
   // 99 characters still fit.
   setenv("QUORVEL_MAIN_PASSWORD", std::string(99, 'p').c_str(), 1);
   QuorvelSettings::Reload();
   EXPECT_EQ(std::string(QuorvelSettings::Main().password), std::string(99, 'p'));
   ClearEnv();
}

// The directory name alone has 110 characters, more than the 99 shown to fit a password, yet the
// paths built from it must come back whole and without a message. The directory is never created;
// only the strings matter.
TEST(Settings, DefaultsUnderALongWorkingDirectoryAreKept)
{
   TempDir dir;
   ClearEnv();
   const std::string deep = dir / std::string(110, 'd');
   setenv("QUORVELPATH", deep.c_str(), 1);
   QuorvelSettings::Reload();
   Capture err(2);
   EXPECT_EQ(QuorvelSettings::MonitorDir(), deep + "/monitor");
   EXPECT_EQ(QuorvelSettings::IrvoPlotFile(), deep + "/plots/irvo_macro1.ps");
   EXPECT_EQ(err.Stop(), "");
   ClearEnv();
}

TEST(Settings, ReadablePasswordFileIsWarnedAbout)
{
   TempDir dir;
   ClearEnv();
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   ASSERT_TRUE(WriteFile(dir / "quorvel.rc", "Quorvel.Main.Password: hunter2-secret\n"));
   // Set explicitly, so the result does not depend on the process's umask. Mode 0644 lets group
   // and others read the file.
   chmod((dir / "quorvel.rc").c_str(), 0644);
   QuorvelSettings::Reload();
   Capture err(2);
   EXPECT_STREQ(QuorvelSettings::Main().password, "hunter2-secret");
   std::string text = err.Stop();
   EXPECT_NE(text.find(dir / "quorvel.rc"), std::string::npos) << text;
   EXPECT_EQ(text.find("hunter2-secret"), std::string::npos);

   chmod((dir / "quorvel.rc").c_str(), 0600);
   QuorvelSettings::Reload();
   Capture err2(2);
   // Called only for what it might print: with mode 0600 the same password brings no warning.
   QuorvelSettings::Main();
   EXPECT_EQ(err2.Stop(), "");
}

// Three calls need the path, but only one line may be printed.
TEST(Settings, UnsetPathMeansCurrentDirectoryWithOneWarning)
{
   ClearEnv();
   unsetenv("QUORVELPATH");
   QuorvelSettings::Reload();
   Capture err(2);
   EXPECT_STREQ(QuorvelSettings::Path(), ".");
   EXPECT_STREQ(QuorvelSettings::Path(), ".");
   EXPECT_EQ(QuorvelSettings::WorkPath("data/x.dat"), "./data/x.dat");
   std::string text = err.Stop();
   EXPECT_EQ(Lines(text).size(), 1u) << text;
   EXPECT_NE(text.find("QUORVELPATH"), std::string::npos);
}

// The variable is given a value so that expansion would show: the first password would turn into
// "paoopsss $HOME". The quotes around the second are removed, but they keep its two leading
// blanks, while the blanks before the opening quote are dropped.
TEST(Settings, PasswordsAreReadAsWritten)
{
   TempDir dir;
   ClearEnv();
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   setenv("QT_EXPANDED", "oops", 1);
   ASSERT_TRUE(WriteFile(dir / "quorvel.rc", "Quorvel.Main.Password: pa$(QT_EXPANDED)ss $HOME\n"
                                             "Quorvel.Irvo.Password:   \"  two blanks first \"\n"
                                             "Quorvel.Main.User: $(QT_EXPANDED)\n"));
   chmod((dir / "quorvel.rc").c_str(), 0600);
   QuorvelSettings::Reload();
   EXPECT_STREQ(QuorvelSettings::Main().password, "pa$(QT_EXPANDED)ss $HOME");
   EXPECT_STREQ(QuorvelSettings::Irvo().password, "  two blanks first ");
   // Other keys keep the resource format's expansion.
   EXPECT_STREQ(QuorvelSettings::Main().user, "oops");
   // The variable wins, verbatim.
   setenv("QUORVEL_MAIN_PASSWORD", " env $(QT_EXPANDED)", 1);
   QuorvelSettings::Reload();
   EXPECT_STREQ(QuorvelSettings::Main().password, " env $(QT_EXPANDED)");
   unsetenv("QT_EXPANDED");
   ClearEnv();
}

// The default is 1800 seconds, and 0 is a valid value that brings no warning.
TEST(Settings, ExtractTimeout)
{
   TempDir dir;
   ClearEnv();
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   QuorvelSettings::Reload();
   EXPECT_EQ(QuorvelSettings::ExtractTimeout(), 1800);
   ASSERT_TRUE(WriteFile(dir / "quorvel.rc", "Quorvel.ExtractTimeout: 90\n"));
   QuorvelSettings::Reload();
   EXPECT_EQ(QuorvelSettings::ExtractTimeout(), 90);
   struct Case {
      const char *value;
      int seconds;
      bool warned;
   } cases[] = {{"0", 0, false}, {"15", 15, false}, {"ten", 1800, true}, {"-5", 1800, true}, {"", 1800, true}};
   for (const auto &c : cases) {
      // The file still says 90 during these cases, so a bad variable leads to the default of 1800
      // and not to the file's value. A variable set to an empty text counts as a bad value, not as
      // unset.
      setenv("QUORVEL_EXTRACT_TIMEOUT", c.value, 1);
      QuorvelSettings::Reload();
      Capture err(2);
      EXPECT_EQ(QuorvelSettings::ExtractTimeout(), c.seconds) << c.value;
      EXPECT_EQ(err.Stop().find("Quorvel.ExtractTimeout") != std::string::npos, c.warned) << c.value;
   }
   ClearEnv();
}

TEST(Settings, MergeThreadsAreACountOrTheDefaultWithAWarning)
{
   TempDir dir;
   ClearEnv();
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   struct Case {
      // A null env means the variable is unset; an empty file text means the key is absent.
      const char *file, *env;
      int threads;
      bool warned;
   };
   // 0 is the default and also the result for refused values. The variable's 1 beats the file's 6;
   // a word, a negative number and 1025 are refused with a warning.
   const Case cases[] = {
      {"", nullptr, 0, false},          {"Quorvel.MergeThreads: 6\n", nullptr, 6, false},
      {"Quorvel.MergeThreads: 6\n", "1", 1, false}, {"", "four", 0, true},
      {"", "-2", 0, true},              {"", "1025", 0, true},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.file << " / " << (c.env ? c.env : "unset"));
      // Rewritten for each case, so a key from the case before does not linger. The variable is
      // unset below for the same reason.
      ASSERT_TRUE(WriteFile(dir / "quorvel.rc", c.file));
      if (c.env)
         setenv("QUORVEL_MERGE_THREADS", c.env, 1);
      else
         unsetenv("QUORVEL_MERGE_THREADS");
      QuorvelSettings::Reload();
      Capture err(2);
      EXPECT_EQ(QuorvelSettings::MergeThreads(), c.threads);
      const std::string said = err.Stop();
      EXPECT_EQ(said.find("Quorvel.MergeThreads (or QUORVEL_MERGE_THREADS) is \"") != std::string::npos, c.warned)
         << said;
   }
   unsetenv("QUORVEL_MERGE_THREADS");
   // Drops the last case's refused value, so that later reads do not start from it.
   QuorvelSettings::Reload();
}
