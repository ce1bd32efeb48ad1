// Text inputs in bad shape: calibration files that are huge, hold NUL bytes,
// overflow a float or are directories; a "channels.dat" of long tokens,
// binary junk and names of no sensor family; an "intervals.txt" that is a
// directory.
#include "ChannelList.h"
#include "IntervalMarks.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "TreeMaker.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

// The tests look for the first of the five constants (1.5) in xcal and for the fifth (5.5) in
// rotmcal.
std::string Record(int s, const std::string &label = "")
{
   return (label.empty() ? "ChP_" + std::to_string(s) : label) + " 1.5 2.5 3.5 4.5 5.5\n";
}

std::string Good(const std::string &firstLabel = "")
{
   std::string t = Record(0, firstLabel);
   for (int s = 1; s < 4; ++s)
      t += Record(s);
   return t;
}

} // namespace

TEST(TextFaults, CalibrationFilesInBadShape)
{
   TempDir dir;
   // Texts with NUL bytes are built with an explicit length, as a plain literal would end at its
   // first NUL: 27 counts the broken record up to and including its newline.
   struct Case {
      const char *what;
      std::string text; // empty: the file is a directory
      bool read;        // constants read (else marked 999)
   } cases[] = {
      {"four records and 20 MB of junk after them", Good() + std::string(20 << 20, '#'), true},
      {"a label of 8 MB", Good(std::string(8 << 20, 'L')), true},
      {"NUL bytes inside a record", std::string("ChP_0 1.5\0 2.5 3.5 4.5 5.5\n", 27) + Good(), false},
      {"NUL bytes only", std::string(4096, '\0'), false},
      {"a number beyond a float", "ChP_0 1e999 2.5 3.5 4.5 5.5\n" + Good(), false},
      {"binary junk",
       "\x7f"
       "ELF\x02\x01\x01\xff\xfe\x80 1 2 3",
       false},
      {"a directory", "", false},
   };
   const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
   // The index of a case is also its bol number and its first index in xcal and rotmcal: case 2,
   // the NUL bytes inside a record, goes to bol2 and is checked in xcal[2].
   for (int i = 0; i < n; ++i) {
      std::string file = dir / ("monitor/bol" + std::to_string(i) + "/db.dat");
      if (cases[i].text.empty())
         Shell("mkdir -p '" + file + "'");
      else
         ASSERT_TRUE(WriteFile(file, cases[i].text));
   }
   ASSERT_TRUE(WriteFile(dir / "cwd/vertcal.dat", std::string(1 << 20, '\0')));
   // The variable is set before Reload, and both before InitCal; the unset and second Reload below
   // keep the temporary directory out of later tests in this process.
   setenv("QUORVEL_MONITOR_DIR", (dir / "monitor").c_str(), 1);
   QuorvelSettings::Reload();
   char buf[4096];
   std::string saved = getcwd(buf, sizeof buf);
   ASSERT_EQ(chdir((dir / "cwd").c_str()), 0);

   TreeMaker m(0);
   Capture out(1);
   int problem = m.InitCal();
   std::string text = out.Stop();
   (void)!chdir(saved.c_str());
   unsetenv("QUORVEL_MONITOR_DIR");
   QuorvelSettings::Reload();

   EXPECT_EQ(problem, 200); // the vertical file is the last one read
   for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(cases[i].what);
      const std::string file = dir / ("monitor/bol" + std::to_string(i) + "/db.dat");
      // Index 3 is the last of the four records, so its constants show that reading got past the 8
      // MB label and through the whole set.
      if (cases[i].read) {
         EXPECT_FLOAT_EQ(m.xcal[i][3], 1.5f);
         EXPECT_FLOAT_EQ(m.rotmcal[i][3], 5.5f);
         EXPECT_NE(text.find(" Calibratie read in for bol" + std::to_string(i) + "\n"), std::string::npos);
      } else {
         // Two of the refused files hold four good records after the bad one; 999 in the first and
         // the last record shows that these do not take its place.
         EXPECT_EQ(m.xcal[i][0], 999.0f);
         EXPECT_EQ(m.rotmcal[i][3], 999.0f);
         EXPECT_NE(text.find("TOLVEN CALIBRATIE FILE CORRUPT: " + file + "\n"), std::string::npos);
      }
   }
   // The vertical constants are left as they were.
   EXPECT_EQ(m.xcal[200][0], 0.0f);
}

TEST(TextFaults, ChannelsFileOfJunk)
{
   TempDir dir;
   const std::string longName = "inp" + std::string(1 << 20, 'x');
   // The array size counts the NUL in the middle; taking one off drops just the terminator.
   const char head[] = "inpA\n\x01\x02\xff\xfe praxial\0hidden\tnot_a_family ";
   std::string junk = std::string(head, sizeof head - 1) + longName + "\n ccc1";
   junk += std::string("\0\0\0", 3);
   ASSERT_TRUE(WriteFile(dir / "channels.dat", junk));
   std::vector<std::string> names = quorvel::ReadChannelNames((dir / "channels.dat").c_str());
   ASSERT_EQ(names.size(), 6u);
   EXPECT_EQ(names[0], "inpA");
   EXPECT_EQ(names[1], "\x01\x02\xff\xfe");
   // A NUL byte is part of a name and does not end it: 7 characters, the NUL and 6 more make 14.
   EXPECT_EQ(names[2], std::string("praxial\0hidden", 14));
   EXPECT_EQ(names[4], longName);
   EXPECT_EQ(names[5], std::string("ccc1\0\0\0", 7));

   // names[2] and names[5] hold NUL bytes and names[4] is over a million characters long, yet each
   // keeps its family.
   struct Family {
      size_t index;
      bool known;
      const char *title;
   } families[] = {{0, true, "Inplane"}, {1, false, ""},       {2, true, "Praxial"},
                   {3, false, ""},       {4, true, "Inplane"}, {5, true, "CCC"}};
   for (const Family &f : families) {
      std::string title, system;
      EXPECT_EQ(quorvel::ChannelFamily(names[f.index], &title, &system), f.known) << f.index;
      if (f.known)
         EXPECT_EQ(title, f.title);
   }

   // A directory where a file is expected gives nothing, at once.
   Shell("mkdir -p '" + dir.Path() + "/asdir'");
   EXPECT_TRUE(quorvel::ReadChannelNames((dir / "asdir").c_str()).empty());
   EXPECT_TRUE(quorvel::ReadIntervalMarks((dir / "asdir").c_str()).empty());
}
