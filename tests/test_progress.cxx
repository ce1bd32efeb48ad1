// The progress line of long work: drawn on a terminal only, erased at the
// end, never on a file or pipe, and never touching standard output.
#include "QuorvelProgress.h"
#include "QuorvelTest.h"
#include "TreeMaker.h"

#include "TTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace quorvel_test;
using quorvel::QuorvelProgress;

namespace {

// A pseudo-terminal: the slave side is what the work draws on, the master
// side is what the user's terminal would receive.
struct Pty {
   int master = -1, slave = -1;
   Pty()
   {
      master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
         return;
      slave = open(ptsname(master), O_RDWR | O_NOCTTY);
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
   }
   ~Pty()
   {
      if (slave >= 0)
         close(slave);
      if (master >= 0)
         close(master);
   }
   std::string Read() const { return Drain(master); }
   static std::string Drain(int fd)
   {
      std::string text;
      char buf[4096];
      for (;;) {
         const ssize_t n = read(fd, buf, sizeof(buf));
         if (n > 0)
            text.append(buf, static_cast<size_t>(n));
         else if (n < 0 && errno == EINTR)
            continue;
         else
            break;
      }
      return text;
   }
};

int Count(const std::string &text, const std::string &what)
{
   int n = 0;
   for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
      ++n;
   return n;
}

struct Timing {
   Timing(double delay, double interval) { QuorvelProgress::SetTiming(delay, interval); }
   ~Timing() { QuorvelProgress::SetTiming(2.0, 0.25); }
};

} // namespace

TEST(Progress, DrawsOnATerminalInPlaceAndErasesItsLine)
{
   Pty pty;
   ASSERT_GE(pty.slave, 0);
   Timing timing(0, 0);
   {
      QuorvelProgress p("Extracting cosmics.tolven", 1000, pty.slave);
      EXPECT_TRUE(p.IsActive());
      for (int i = 0; i < 1000; ++i)
         p.Tick();
      EXPECT_EQ(p.GetDone(), 1000);
   } // the destructor ends it
   const std::string out = pty.Read();
   EXPECT_NE(out.find("\rExtracting cosmics.tolven: 64/1000 (6%) 0 s\033[K"), std::string::npos) << out;
   EXPECT_NE(out.find("Extracting cosmics.tolven: 960/1000 (96%)"), std::string::npos) << out;
   EXPECT_EQ(out.find('\n'), std::string::npos) << "the line is redrawn in place, never scrolled";
   ASSERT_GE(out.size(), 4u);
   EXPECT_EQ(out.substr(out.size() - 4), "\r\033[K") << "the line is erased at the end";

   // Unknown totals show the count only.
   Pty pty2;
   {
      QuorvelProgress p("Merging", 0, pty2.slave);
      p.Tick(200);
      p.Done();
      p.Done(); // a second end draws nothing more
   }
   const std::string out2 = pty2.Read();
   EXPECT_EQ(out2, "\rMerging: 200 0 s\033[K\r\033[K");
}

TEST(Progress, WritesNothingOnPipesOrForShortWork)
{
   {
      Timing timing(0, 0);
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      fcntl(fds[0], F_SETFL, O_NONBLOCK);
      {
         QuorvelProgress p("Extracting", 1000, fds[1]);
         EXPECT_FALSE(p.IsActive());
         p.Tick(5000);
         for (int i = 0; i < 1000; ++i)
            p.Tick();
      }
      EXPECT_EQ(Pty::Drain(fds[0]), "");
      close(fds[0]);
      close(fds[1]);
   }
   // The default timing: work that ends within the first seconds stays quiet
   // even on a terminal.
   Pty pty;
   {
      QuorvelProgress p("Extracting", 100000, pty.slave);
      for (int i = 0; i < 100000; ++i)
         p.Tick();
   }
   EXPECT_EQ(pty.Read(), "");
}

TEST(Progress, RedrawsAtMostOncePerInterval)
{
   Pty pty;
   Timing timing(0, 60);
   {
      QuorvelProgress p("Extracting", 100000, pty.slave);
      for (int i = 0; i < 100000; ++i)
         p.Tick();
   }
   const std::string out = pty.Read();
   EXPECT_EQ(Count(out, "Extracting:"), 1) << out;
   EXPECT_EQ(Count(out, "\r"), 2) << "one line drawn, one erase";
}

// A real extraction with standard error on a terminal: the line is there,
// and standard output is the same as with standard error on a file.
TEST(Progress, ExtractionShowsProgressOnStandardErrorOnly)
{
   setenv("TZ", "UTC", 1);
   tzset();
   MariaDB &db = Database();
   ASSERT_EQ(db.Exec("DROP DATABASE IF EXISTS cosmics_pg; CREATE DATABASE cosmics_pg; USE cosmics_pg;"
                     "CREATE TABLE bfield (since_t BIGINT UNSIGNED, till_t BIGINT UNSIGNED, chamber VARCHAR(20),"
                     " sensor INT, seqnr INT, stime INT, H1 INT, H2 INT, H3 INT, Tb DOUBLE);"
                     "INSERT INTO bfield SELECT seq, seq + 1, 'BIL1', seq % 4, seq, 1088676000 + seq, seq % 7,"
                     " 2, 3, 20.5 FROM seq_1_to_3000;"),
             0);
   std::string host = db.Host(), user = db.user, password = db.password;
   std::string dbname = "cosmics_pg", table = "bfield", fields = "*", cut = "";
   TreeMaker maker;
   auto extract = [&]() {
      return maker.GetCdbTree(&host[0], &dbname[0], &user[0], &password[0], 3, &table[0], &fields[0], 2004, 7, 1, 0, 0,
                              0, 2004, 7, 2, 0, 0, 0, &cut[0], 0);
   };
   Timing timing(0, 0);

   std::string outFile, errFile;
   {
      Capture o(1), e(2);
      TTree *t = extract();
      outFile = o.Stop();
      errFile = e.Stop();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetEntries(), 3000);
   }
   EXPECT_EQ(errFile.find("Extracting"), std::string::npos) << errFile;

   Pty pty;
   ASSERT_GE(pty.slave, 0);
   const int savedErr = dup(2);
   std::string outTty;
   {
      Capture o(1);
      fflush(stderr);
      dup2(pty.slave, 2);
      TTree *t = extract();
      fflush(stderr);
      dup2(savedErr, 2);
      outTty = o.Stop();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetEntries(), 3000);
   }
   close(savedErr);
   const std::string tty = pty.Read();
   // The rows are read as the server sends them, so their number is known
   // only at the end: the line counts them.
   EXPECT_NE(tty.find("\rExtracting bfield: 64 "), std::string::npos) << tty;
   EXPECT_NE(tty.find("\rExtracting bfield: 2944 "), std::string::npos) << tty;
   EXPECT_NE(tty.find("\r\033[K"), std::string::npos);
   EXPECT_EQ(outTty, outFile);
   EXPECT_EQ(outTty.find("Extracting"), std::string::npos);
}
