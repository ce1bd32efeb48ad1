// Extractions that must end early: a server too slow for the deadline, the
// user's Ctrl-C, a result too wide for the value slots, memory running out.
// Each ends with a message, no tree and the previous tree and dump kept
// sound; the session goes on.
#include "CdbCall.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "TreeMaker.h"

#include "TTree.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

using namespace quorvel_test;

namespace {

const char *kDb = "limits_cdb";

std::string N(long v)
{
   return std::to_string(v);
}

// Temperature rows at 12:00:10.. UTC on 2024-07-01; "big" has 2^16 of them.
void Tables()
{
   setenv("TZ", "UTC", 1);
   tzset();
   ASSERT_EQ(PrepareDatabase(kDb,
                             [] {
                                std::string sql =
                                   FreshDatabase(kDb) + kThreeTemps +
                                   " CREATE TABLE big (since_t BIGINT UNSIGNED, seqnr INT, stime INT, T00 DOUBLE);"
                                   " INSERT INTO big VALUES (1, 1, 1719835210, 1.5);";
                                for (int i = 0; i < 16; ++i)
                                   sql += " INSERT INTO big SELECT since_t + 1, seqnr + 1, stime, T00 FROM big;";
                                return sql;
                             }),
             0);
}

struct Call : CdbCall {
   Call() : CdbCall(kDb) {}
};

class Limits : public ::testing::Test {
protected:
   void SetUp() override
   {
      unsetenv("QUORVEL_EXTRACT_TIMEOUT");
      unsetenv("QUORVEL_MAIN_SSL");
      QuorvelSettings::Reload();
      Tables();
   }
   void TearDown() override
   {
      unsetenv("QUORVEL_EXTRACT_TIMEOUT");
      QuorvelSettings::Reload();
   }
};

void Timeout(int seconds)
{
   setenv("QUORVEL_EXTRACT_TIMEOUT", N(seconds).c_str(), 1);
   QuorvelSettings::Reload();
}

volatile sig_atomic_t gTestInterrupts = 0;
void CountInterrupt(int)
{
   gTestInterrupts = gTestInterrupts + 1;
}

} // namespace

TEST_F(Limits, DeadlineStopsASlowServerInTheMiddleOfARead)
{
   TreeMaker m(0);
   Call good;
   TTree *previous = good.Run(m);
   ASSERT_NE(previous, nullptr) << good.err;

   // Each row keeps the server 10 s: every read waits within its own
   // timeout, only the deadline over the whole extraction ends it.
   Timeout(1);
   Call slow;
   slow.cut = "sleep(10) = 0";
   EXPECT_EQ(slow.Run(m), nullptr);
   EXPECT_LT(slow.seconds, 8);
   EXPECT_NE(slow.err.find("longer than 1 s"), std::string::npos) << slow.err;
   EXPECT_NE(slow.err.find("no tree made"), std::string::npos) << slow.err;
   EXPECT_EQ(m.tree, previous);
   EXPECT_EQ(previous->GetEntries(), 3);

   // The deadline is over the whole extraction, not a second connection's.
   Call after;
   ASSERT_NE(after.Run(m), nullptr) << after.err;
}

TEST_F(Limits, InterruptEndsTheExtractionAndGivesTheSignalBack)
{
   TreeMaker m(0);
   Call good;
   TTree *previous = good.Run(m);
   ASSERT_NE(previous, nullptr) << good.err;

   struct sigaction mine = {}, before = {};
   mine.sa_handler = CountInterrupt;
   sigemptyset(&mine.sa_mask);
   sigaction(SIGINT, &mine, &before);

   Call slow;
   slow.cut = "sleep(10) = 0";
   slow.output = 1;
   std::thread user([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      kill(getpid(), SIGINT);
   });
   EXPECT_EQ(slow.Run(m), nullptr);
   user.join();
   EXPECT_LT(slow.seconds, 8);
   EXPECT_NE(slow.err.find("interrupted"), std::string::npos) << slow.err;
   EXPECT_EQ(m.tree, previous);
   EXPECT_EQ(previous->GetEntries(), 3);
   // The extraction took the signal for itself, and the handler of before is back.
   EXPECT_EQ(gTestInterrupts, 0);
   raise(SIGINT);
   EXPECT_EQ(gTestInterrupts, 1);
   sigaction(SIGINT, &before, nullptr);
}

// Rows that trickle in (the server sleeps a little per row) are read ahead
// on a thread of their own: a stop lands while batches are on their way, and
// ends the extraction with its message, the reader joined and the session
// sound.
TEST_F(Limits, StopInTheMiddleOfRowsReadAhead)
{
   struct Case {
      const char *name;
      bool interrupt; // else the deadline
      const char *message;
   } cases[] = {{"deadline", false, "longer than 1 s"}, {"interrupt", true, "interrupted"}};
   for (const Case &k : cases) {
      SCOPED_TRACE(k.name);
      TreeMaker m(0);
      Call good;
      TTree *previous = good.Run(m);
      ASSERT_NE(previous, nullptr) << good.err;

      if (!k.interrupt)
         Timeout(1);
      struct sigaction mine = {}, before = {};
      mine.sa_handler = CountInterrupt;
      sigemptyset(&mine.sa_mask);
      sigaction(SIGINT, &mine, &before);
      gTestInterrupts = 0;
      Call slow;
      slow.table = "big";
      slow.cut = "sleep(0.0002) = 0";
      std::thread user([&k] {
         std::this_thread::sleep_for(std::chrono::milliseconds(1000));
         if (k.interrupt)
            kill(getpid(), SIGINT);
      });
      EXPECT_EQ(slow.Run(m), nullptr);
      user.join();
      sigaction(SIGINT, &before, nullptr);
      EXPECT_GT(slow.seconds, 0.9);
      EXPECT_LT(slow.seconds, 6);
      EXPECT_NE(slow.err.find(k.message), std::string::npos) << slow.err;
      EXPECT_NE(slow.err.find("no tree made"), std::string::npos) << slow.err;
      EXPECT_EQ(slow.out.find("NRow"), std::string::npos) << slow.out;
      EXPECT_EQ(gTestInterrupts, 0);
      EXPECT_EQ(m.tree, previous);
      EXPECT_EQ(previous->GetEntries(), 3);

      unsetenv("QUORVEL_EXTRACT_TIMEOUT");
      QuorvelSettings::Reload();
      Call after;
      after.table = "big";
      TTree *t = after.Run(m);
      ASSERT_NE(t, nullptr) << after.err;
      EXPECT_EQ(t->GetEntries(), 1 << 16);
   }
}

TEST_F(Limits, TooManyColumnsAreRefusedWithoutReadingTheRows)
{
   TreeMaker m(0);
   // Forty-one columns of a result that takes the server half a minute to
   // send: the refusal must not wait for it.
   Call wide;
   wide.table = "big";
   wide.cut = "sleep(0.0005) = 0";
   wide.fields.clear();
   for (int i = 0; i <= 40; ++i)
      wide.fields += (i ? ",seqnr as u" : "seqnr as u") + N(i);
   EXPECT_EQ(wide.Run(m), nullptr);
   EXPECT_NE(wide.err.find("40"), std::string::npos) << wide.err;
   EXPECT_LT(wide.seconds, 8);
   // The server is none the worse for it.
   Call after;
   ASSERT_NE(after.Run(m), nullptr) << after.err;
   EXPECT_EQ(after.Run(m)->GetEntries(), 3);
}

TEST_F(Limits, DumpIsNeverSeenHalfWritten)
{
   TempDir dir;
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   ASSERT_TRUE(WriteFile(dir / "data/tree_temporary.dat", "old\n"));
   const std::string dump = dir / "data/tree_temporary.dat";
   TreeMaker m(0);
   Call big;
   big.table = "big";
   big.cut = "sleep(0.00002) = 0";
   big.output = 1;
   std::atomic<bool> running{true};
   std::vector<long> sizes;
   std::thread watcher([&] {
      while (running) {
         std::ifstream f(dump, std::ios::binary | std::ios::ate);
         sizes.push_back(f ? static_cast<long>(f.tellg()) : -1);
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
   });
   TTree *t = big.Run(m);
   running = false;
   watcher.join();
   unsetenv("QUORVELPATH");
   ASSERT_NE(t, nullptr) << big.err;
   ASSERT_EQ(t->GetEntries(), 1 << 16);
   const long whole = static_cast<long>(ReadFile(dump).size());
   ASSERT_GT(whole, 1 << 20);
   ASSERT_GT(sizes.size(), 10u);
   // Emptied at the start, then whole at once: never a part of the rows.
   for (long s : sizes)
      EXPECT_TRUE(s == 0 || s == 4 || s == whole) << s;
}

TEST_F(Limits, NoHostConfiguredSaysSoAndWhereItLooked)
{
   TempDir dir;
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   setenv("HOME", dir.Path().c_str(), 1);
   for (const char *v : {"QUORVEL_MAIN_HOST", "QUORVEL_IRVO_HOST"})
      unsetenv(v);
   QuorvelSettings::Reload();
   TreeMaker m(0);
   Call c;
   c.host = QuorvelSettings::Main().host;
   EXPECT_EQ(c.Run(m), nullptr);
   Capture o(1), e(2);
   EXPECT_EQ(m.InitCdb(QuorvelSettings::Main().host, "cosmics", "", ""), 1);
   const std::string err = e.Stop(), out = o.Stop();
   EXPECT_EQ(out, "mysql:///cosmics  \n");
   for (const std::string &text : {c.err, err}) {
      EXPECT_NE(text.find("no database host is configured"), std::string::npos) << text;
      EXPECT_NE(text.find(dir / "quorvel.rc"), std::string::npos) << text;
      EXPECT_NE(text.find(dir / ".quorvelrc"), std::string::npos) << text;
      EXPECT_NE(text.find("QUORVEL_MAIN_HOST"), std::string::npos) << text;
      EXPECT_EQ(text.find("socket"), std::string::npos) << text;
   }
   unsetenv("QUORVELPATH");
   QuorvelSettings::Reload();
}

TEST_F(Limits, OutOfMemoryKeepsThePreviousTree)
{
#if defined(QUORVEL_ASAN)
   GTEST_SKIP() << "an address-space limit and the address sanitizer exclude each other";
#else
   // In a child process, so that the limit stays there.
   fflush(nullptr);
   int fds[2];
   ASSERT_EQ(pipe(fds), 0);
   pid_t pid = fork();
   if (pid == 0) {
      close(fds[0]);
      TreeMaker m(0);
      Call good;
      TTree *previous = good.Run(m);
      if (!previous) {
         const std::string why = "no first tree: " + good.err;
         if (write(fds[1], why.data(), why.size()) < 0) {
         }
         _exit(0);
      }
      long pages = 0, ignore = 0;
      std::ifstream("/proc/self/statm") >> pages >> ignore;
      struct rlimit lim;
      lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (4L << 20);
      setrlimit(RLIMIT_AS, &lim);
      // 2^20 rows of 33 columns: far more than the memory left.
      Call big;
      big.table = "big cross join (select 1 as one from big limit 16) k";
      big.fields = "since_t, seqnr, stime, T00";
      for (int i = 1; i < 30; ++i)
         big.fields += ", T00 as T" + std::string(i < 10 ? "0" : "") + N(i);
      std::string report;
      try {
         if (!big.Run(m))
            report = big.err;
      } catch (const std::bad_alloc &) {
         report = "out of memory escaped the extraction";
      }
      report = (m.tree == previous && previous && previous->GetEntries() == 3 ? "kept|" : "lost|") + report;
      // The session goes on: a small extraction still works.
      Call after;
      report += after.Run(m) ? "|after" : "|no after";
      if (write(fds[1], report.data(), report.size()) < 0) {
      }
      _exit(0);
   }
   close(fds[1]);
   std::string report;
   char buf[4096];
   ssize_t n;
   while ((n = read(fds[0], buf, sizeof buf)) > 0)
      report.append(buf, n);
   close(fds[0]);
   int status = 0;
   waitpid(pid, &status, 0);
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended with status " << status;
   ASSERT_EQ(report.substr(0, 5), "kept|") << report;
   EXPECT_NE(report.find("out of memory during the extraction"), std::string::npos) << report;
   EXPECT_NE(report.find("|after"), std::string::npos) << report;
#endif
}
