// TreeMaker without a database: calibration tables, data types, CreateTree
// and the text conversions of the extraction.
#include "CdbValueSlots.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "TreeMaker.h"

#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

// Calibration value of chamber n, sensor s, field f (0..4): distinct and
// exactly representable in a float.
float CalValue(int n, int s, int f)
{
   // Sixteenths up to about 101 fit a float's mantissa and print in full with nine digits, so
   // nothing is lost between file and table. CalValue(21, 0, 4) is 21 + 0 + 0.3125 = 21.3125.
   return n + 0.25f * s + 0.0625f * (f + 1);
}

// A full file has 4 records of a name and five numbers, 24 fields in all. Newlines, a tab and
// spaces separate them on purpose: a record spans two lines, so the loader has to go by fields and
// not by lines. Fewer records give a truncated file.
std::string ChamberFile(int n, int records = 4)
{
   std::string text;
   for (int s = 0; s < records; ++s) {
      char line[200];
      snprintf(line, sizeof line, "ChP%d_%d %.9g %.9g\n %.9g\t%.9g %.9g\n", n, s, CalValue(n, s, 0), CalValue(n, s, 1),
               CalValue(n, s, 2), CalValue(n, s, 3), CalValue(n, s, 4));
      text += line;
   }
   return text;
}

// Records lie 0.5 apart and their four fields cover 0.125 to 0.5, so no two values in the file
// coincide and a shifted record or field shows up. Record 4, field 0 is 2 + 0.125 = 2.125.
float VertValue(int k, int f)
{
   return 0.5f * k + 0.125f * (f + 1);
}

// Each record stays on one line, which the damage test relies on to find record 5 by counting
// newlines. The integer after the name lies well above all the calibration values, so taking it
// for one of them would fail the comparisons.
std::string VertFile(int records = 12)
{
   std::string text;
   for (int k = 0; k < records; ++k) {
      char line[200];
      snprintf(line, sizeof line, "VERT%d %d %.9g %.9g %.9g %.9g\n", k, 40 + k, VertValue(k, 0), VertValue(k, 1),
               VertValue(k, 2), VertValue(k, 3));
      text += line;
   }
   return text;
}

// A monitor directory with every chamber file except `missing`, and a
// vertcal.dat in `cwd` unless `vertical` is false. Chdirs into cwd.
struct CalibrationSite {
   TempDir dir;
   std::string saved;
   // Everything is in place before a TreeMaker is built, because its default constructor loads the
   // tables at once. A test must therefore create the site first.
   CalibrationSite(const std::set<int> &missing = {}, bool vertical = true)
   {
      for (int n = 0; n <= 100; ++n)
         if (!missing.count(n))
            EXPECT_TRUE(WriteFile(dir / ("monitor/bol" + std::to_string(n) + "/db.dat"), ChamberFile(n)));
      // Without a vertcal.dat some other file is still written, so that the directory exists and
      // the chdir below succeeds.
      if (vertical)
         EXPECT_TRUE(WriteFile(dir / "cwd/vertcal.dat", VertFile()));
      else
         EXPECT_TRUE(WriteFile(dir / "cwd/other.txt", ""));
      setenv("QUORVEL_MONITOR_DIR", (dir / "monitor").c_str(), 1);
      QuorvelSettings::Reload();
      char buf[4096];
      // Saved before the chdir, since vertcal.dat is looked up relative to the working directory
      // and the destructor has to find its way back.
      saved = getcwd(buf, sizeof buf);
      EXPECT_EQ(chdir((dir / "cwd").c_str()), 0);
   }
   // The body runs before the member `dir` is destroyed, so the process has left the temporary
   // directory by then. The setting is dropped too, or later tests would look for chamber files
   // there.
   ~CalibrationSite()
   {
      (void)!chdir(saved.c_str());
      unsetenv("QUORVEL_MONITOR_DIR");
      QuorvelSettings::Reload();
   }
   std::string File(int n) const { return dir / ("monitor/bol" + std::to_string(n) + "/db.dat"); }
};

// Fixes the order of the five numbers in a record: x, y, s, rotz, rotm. It holds for chambers
// whose file came from ChamberFile, not for the vertical ones from 200 on.
void ExpectChamber(const TreeMaker &m, int n)
{
   for (int s = 0; s < 4; ++s) {
      EXPECT_FLOAT_EQ(m.xcal[n][s], CalValue(n, s, 0)) << n << "/" << s;
      EXPECT_FLOAT_EQ(m.ycal[n][s], CalValue(n, s, 1)) << n << "/" << s;
      EXPECT_FLOAT_EQ(m.scal[n][s], CalValue(n, s, 2)) << n << "/" << s;
      EXPECT_FLOAT_EQ(m.rotzcal[n][s], CalValue(n, s, 3)) << n << "/" << s;
      EXPECT_FLOAT_EQ(m.rotmcal[n][s], CalValue(n, s, 4)) << n << "/" << s;
   }
}

// A chamber whose file is unusable carries 999 in all four sensors of all five tables, even if
// some of its records could be read. 999 is exact in a float, hence the plain comparison.
void ExpectMarked(const TreeMaker &m, int n)
{
   for (int s = 0; s < 4; ++s)
      for (const auto *t : {m.xcal, m.ycal, m.scal, m.rotzcal, m.rotmcal})
         EXPECT_EQ(t[n][s], 999.0f) << n << "/" << s;
}

// Compares whole lines, so a search for bol1 does not also count bol10 or bol100.
int Count(const std::vector<std::string> &lines, const std::string &line)
{
   int c = 0;
   for (const auto &l : lines)
      c += l == line;
   return c;
}

} // namespace

TEST(TreeMakerCalibration, AllFilesComplete)
{
   CalibrationSite site;
   // Capturing has to start before the constructor, which prints while it loads.
   Capture out(1);
   TreeMaker m;
   std::string text = out.Stop();
   auto lines = Lines(text);

   // Two lines for each of the 101 chambers (indexes 0 to 201), one heading for the vertical file
   // at index 202, then one line per vertical record: 215 in all.
   ASSERT_EQ(lines.size(), 101u * 2 + 1 + 12) << text;
   for (int n = 0; n <= 100; ++n) {
      EXPECT_EQ(lines[2 * n], "Calibratie file " + site.File(n));
      EXPECT_EQ(lines[2 * n + 1], " Calibratie read in for bol" + std::to_string(n));
   }
   EXPECT_EQ(lines[202], "Calibratie vertical alignment file vertcal.dat");
   EXPECT_EQ(Count(lines, " Vertcal Calibratie read in "), 12);
   EXPECT_EQ(text.find("Problem"), std::string::npos);

   ExpectChamber(m, 0);
   ExpectChamber(m, 12);
   ExpectChamber(m, 100);
   // Record k of vertcal.dat fills chamber 200 + k/4, sensor k%4; no rotation by y.
   for (int k = 0; k < 12; ++k) {
      // Record 7, for example, lands in chamber 201, sensor 3.
      int c = 200 + k / 4, s = k % 4;
      EXPECT_FLOAT_EQ(m.xcal[c][s], VertValue(k, 0));
      EXPECT_FLOAT_EQ(m.ycal[c][s], VertValue(k, 1));
      EXPECT_FLOAT_EQ(m.scal[c][s], VertValue(k, 2));
      EXPECT_FLOAT_EQ(m.rotzcal[c][s], VertValue(k, 3));
      EXPECT_EQ(m.rotmcal[c][s], 0.0f);
   }
   // Entries no file fills mean "no correction".
   for (int c : {101, 150, 199, 203, 300})
      for (int s = 0; s < 4; ++s)
         EXPECT_EQ(m.xcal[c][s] + m.ycal[c][s] + m.scal[c][s] + m.rotzcal[c][s] + m.rotmcal[c][s], 0.0f);

   // InitCal again gives the same result and the same lines.
   Capture again(1);
   // Comparing the complete output shows that a second load goes through every file again rather
   // than skipping those already read.
   EXPECT_EQ(m.InitCal(), 0);
   EXPECT_EQ(again.Stop(), text);
}

TEST(TreeMakerCalibration, ProblemCodes)
{
   // The code is the number of the last chamber that failed, so {5, 9} gives 9. Chamber 0 gives -1
   // because 0 means success, and a bad vertical file gives 200 whatever chambers failed before
   // it.
   struct Case {
      std::set<int> missing;
      bool vertical;
      int code;
   } cases[] = {
      {{0}, true, -1},
      {{5, 9}, true, 9},
      {{}, false, 200},
      {{3, 77}, false, 200},
   };
   for (const auto &c : cases) {
      CalibrationSite site(c.missing, c.vertical);
      Capture out(1);
      TreeMaker m;
      auto lines = Lines(out.Stop());
      SCOPED_TRACE("code " + std::to_string(c.code));

      // A constructor returns nothing, so its code is checked through the last line printed; the
      // return value is checked by the InitCal call at the end of the loop.
      EXPECT_EQ(lines.back(), " Problem in calibration reading for bol" + std::to_string(c.code));
      for (int n = 0; n <= 100; ++n) {
         if (c.missing.count(n)) {
            ExpectMarked(m, n);
            EXPECT_EQ(Count(lines, "TOLVEN CALIBRATIE FILE CORRUPT: " + site.File(n)), 1);
            EXPECT_EQ(Count(lines, " Calibratie read in for bol" + std::to_string(n)), 0);
         } else {
            EXPECT_EQ(Count(lines, " Calibratie read in for bol" + std::to_string(n)), 1);
         }
      }
      // Chambers 1 and 10 are in none of the missing sets: failures elsewhere must not disturb
      // them.
      ExpectChamber(m, 1);
      ExpectChamber(m, 10);
      if (!c.vertical) {
         // Each of the 12 records is reported separately, even when the file does not exist at
         // all.
         for (int k = 0; k < 12; ++k)
            EXPECT_EQ(Count(lines, "VERTCAL CALIBRATIE FILE CORRUPT: " + std::to_string(k) + " vertcal.dat"), 1);
         EXPECT_EQ(Count(lines, " Vertcal Calibratie read in "), 0);
         // Unlike a failed chamber, a failed vertical record leaves 0, meaning no correction, and
         // not 999.
         EXPECT_EQ(m.xcal[201][2], 0.0f);
      }
      EXPECT_EQ(m.InitCal(), c.code);
   }
}

TEST(TreeMakerCalibration, DamagedFiles)
{
   CalibrationSite site;
   // Three records only; a number that is not one; the last number ending
   // the file (all fields are there: the file is whole).
   ASSERT_TRUE(WriteFile(site.File(20), ChamberFile(20, 3)));
   std::string bad = ChamberFile(21);
   // The first match is the fifth number of the first record, 21 + 5/16. The replacement is
   // equally long and keeps the field count at 24, so the file is bad because of its content and
   // not its length.
   bad.replace(bad.find(" 21.3125"), 8, " 2x.3125");
   ASSERT_TRUE(WriteFile(site.File(21), bad));
   std::string unterminated = ChamberFile(22);
   unterminated.pop_back();
   ASSERT_TRUE(WriteFile(site.File(22), unterminated));
   // More than 24 fields: the rest is ignored.
   ASSERT_TRUE(WriteFile(site.File(23), ChamberFile(23) + "trailing words 1 2 3\n"));
   // vertcal.dat breaks at record 5: records 0..4 are kept, the rest stays 0.
   std::string vert = VertFile(12);
   // After five steps `at` is the offset just past the fifth newline, where record 5 begins.
   std::string::size_type at = 0;
   for (int i = 0; i < 5; ++i)
      at = vert.find('\n', at) + 1;
   // Replaces the name and its space by the name and an extra word, so the record reads "VERT5
   // five 45 ..." and has a word where the integer belongs.
   vert.replace(at, vert.find(' ', at) + 1 - at, "VERT5 five ");
   // The relative name works because the site has already changed into its cwd directory.
   ASSERT_TRUE(WriteFile("vertcal.dat", vert));

   Capture out(1);
   TreeMaker m;
   auto lines = Lines(out.Stop());
   EXPECT_EQ(lines.back(), " Problem in calibration reading for bol200");
   EXPECT_EQ(m.InitCal(), 200);
   for (int n : {20, 21}) {
      ExpectMarked(m, n);
      EXPECT_EQ(Count(lines, "TOLVEN CALIBRATIE FILE CORRUPT: " + site.File(n)), 1);
   }
   ExpectChamber(m, 19);
   ExpectChamber(m, 22);
   ExpectChamber(m, 23);
   EXPECT_EQ(Count(lines, " Vertcal Calibratie read in "), 5);
   // Records after the broken one are reported as well, although their own lines are intact:
   // reading does not pick up again at record 6.
   for (int k = 5; k < 12; ++k)
      EXPECT_EQ(Count(lines, "VERTCAL CALIBRATIE FILE CORRUPT: " + std::to_string(k) + " vertcal.dat"), 1);
   // Record 4 is the last good one and goes to chamber 201, sensor 0. Record 5 would go to sensor
   // 1 and record 11 to chamber 202, sensor 3.
   EXPECT_FLOAT_EQ(m.xcal[201][0], VertValue(4, 0));
   EXPECT_EQ(m.xcal[201][1], 0.0f);
   EXPECT_EQ(m.xcal[202][3], 0.0f);
}

TEST(TreeMakerCalibration, FilesWithoutFinalLineEndAreWhole)
{
   CalibrationSite site;
   std::string chamber = ChamberFile(0), vert = VertFile();
   chamber.pop_back();
   vert.pop_back();
   ASSERT_TRUE(WriteFile(site.File(0), chamber));
   ASSERT_TRUE(WriteFile("vertcal.dat", vert));
   // The int constructor loads nothing, so the capture below holds the lines of a single InitCal.
   TreeMaker m(0);
   Capture out(1);
   EXPECT_EQ(m.InitCal(), 0);
   auto lines = Lines(out.Stop());
   EXPECT_EQ(Count(lines, " Calibratie read in for bol0"), 1);
   EXPECT_EQ(Count(lines, " Vertcal Calibratie read in "), 12);
   ExpectChamber(m, 0);
   // This is the very last number in vertcal.dat, 5.5 + 0.5 = 6, the one that touches the end of
   // the file.
   EXPECT_FLOAT_EQ(m.rotzcal[202][3], VertValue(11, 3));
}

TEST(TreeMakerSetup, IntConstructorLoadsNothing)
{
   // The capture outlives the inner block, so output from the destructor would fail the test too.
   Capture out(1);
   {
      TreeMaker m(3);
      EXPECT_EQ(m.CurrentTree, nullptr);
      EXPECT_EQ(m.Db, nullptr);
      EXPECT_EQ(m.tree, nullptr);
      EXPECT_EQ(m.hfile, nullptr);
      EXPECT_EQ(m.GetTreeName(), nullptr);
      EXPECT_EQ(m.xcal[7][2], 0.0f);
      EXPECT_EQ(m.rotzcal[201][2], 0.0f);
   }
   EXPECT_EQ(out.Stop(), "");
}

// Of these types -1 alone is refused; -7 passes, so the check is not one for negative numbers.
// DataType takes the new value even when the call fails.
TEST(TreeMakerSetup, InitTree)
{
   TreeMaker m(0);
   struct Case {
      int datatype, result;
      const char *text;
   } cases[] = {
      {0, 1, ""},
      {4, 1, ""},
      {8, 1, ""},
      {9, 1, ""},
      {12, 1, ""},
      {-7, 1, ""},
      {-1, 0, "TreeMaker::InitTree(): Data type not defined\n"},
   };
   for (const auto &c : cases) {
      Capture out(1);
      EXPECT_EQ(m.InitTree(c.datatype), c.result) << c.datatype;
      EXPECT_EQ(out.Stop(), c.text) << c.datatype;
      EXPECT_EQ(m.DataType, c.datatype);
   }
}

TEST(TreeMakerSetup, CreateTreeReplacesFileAndTree)
{
   TempDir dir;
   // Writing this file creates the data folder, into which CreateTree puts its ROOT file.
   ASSERT_TRUE(WriteFile(dir / "data/.keep", ""));
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   {
      TreeMaker m(0);
      m.CreateTree(const_cast<char *>("run7"));
      ASSERT_NE(m.hfile, nullptr);
      ASSERT_NE(m.tree, nullptr);
      EXPECT_EQ(std::string(m.hfile->GetName()), dir / "data/run7.root");
      EXPECT_FALSE(m.hfile->IsZombie());
      EXPECT_STREQ(m.tree->GetName(), "run7");
      EXPECT_STREQ(m.tree->GetTitle(), "test");
      EXPECT_EQ(m.tree->GetDirectory(), m.hfile);
      EXPECT_EQ(m.tree->GetListOfBranches()->GetEntries(), 0);
      EXPECT_TRUE(FileExists(dir / "data/run7.root"));

      // The caller adds branches; a second call releases both and starts over.
      int v = 5;
      m.tree->Branch("v", &v, "v/I");
      m.tree->Fill();
      m.CreateTree(const_cast<char *>("run8"));
      // ROOT lists its open files in gROOT; the first file's absence there shows that it was
      // closed and not merely forgotten.
      EXPECT_EQ(gROOT->GetListOfFiles()->FindObject((dir / "data/run7.root").c_str()), nullptr);
      EXPECT_STREQ(m.tree->GetName(), "run8");
      EXPECT_EQ(m.tree->GetDirectory(), m.hfile);

      // A file that cannot be created: the tree lives in memory.
      setenv("QUORVELPATH", (dir / "missing").c_str(), 1);
      Capture err(2);
      m.CreateTree(const_cast<char *>("run9"));
      err.Stop();
      ASSERT_NE(m.hfile, nullptr);
      // The failed file object is kept as a zombie, so callers have to test IsZombie() and not
      // just the pointer.
      EXPECT_TRUE(m.hfile->IsZombie());
      ASSERT_NE(m.tree, nullptr);
      EXPECT_EQ(m.tree->GetDirectory(), nullptr);
      m.tree->Branch("v", &v, "v/I");
      m.tree->Fill();
      EXPECT_EQ(m.tree->GetEntries(), 1);
   }
   unsetenv("QUORVELPATH");
}

TEST(TreeMakerSetup, InitCdbNeverShowsThePassword)
{
   TreeMaker m(0);
   Capture out(1), err(2);
   // Port 1 is expected to refuse the connection, so the test needs no server and goes through the
   // failure path, where error messages could leak the password.
   EXPECT_EQ(m.InitCdb("127.0.0.1:1", "cosmics", "reader", "Secret-pw-123"), 1);
   std::string e = err.Stop(), o = out.Stop();
   EXPECT_EQ(o, "mysql://127.0.0.1:1/cosmics  reader\n");
   EXPECT_EQ((o + e).find("Secret-pw-123"), std::string::npos);
   EXPECT_EQ(m.Db, nullptr);
}

// The extraction converts texts without scanf; its values must be scanf's.
TEST(CdbValueSlots, ConversionsEqualScanf)
{
   const char *texts[] = {"0",
                          "12",
                          " -7 ",
                          "+42",
                          "3000000000",
                          "-3000000000",
                          "99999999999999999999",
                          "-99999999999999999999",
                          "18446744073709551615",
                          "-5",
                          "1.5",
                          "-2.25e-3",
                          "1e",
                          "1e+",
                          "100ergs",
                          "0x1p3",
                          "0x",
                          "0x1A",
                          "inf",
                          "infin",
                          "nan",
                          ".",
                          "-",
                          "+.5",
                          "1.5e3junk",
                          "1e5000",
                          "1e-400",
                          "abc",
                          "",
                          "   ",
                          "12 34",
                          "3.4028236e38",
                          "0.1",
                          "007",
                          "1,5"};
   for (const char *t : texts) {
      SCOPED_TRACE(std::string("text \"") + t + "\"");
      {
         // Both start at 777, so a failed conversion must also leave its target untouched. With
         // glibc, %Lu reads an unsigned long long.
         unsigned long long ref = 777, got = 777;
         bool ok = sscanf(t, "%Lu", &ref) == 1;
         EXPECT_EQ(quorvel::CdbValueSlots::ToNumber(t, &got), ok);
         EXPECT_EQ(got, ok ? ref : 777ull);
      }
      {
         // For numbers beyond an int, such as 3000000000, the expected value is whatever the C
         // library's scanf stores, not a limit chosen here.
         int ref = 777, got = 777;
         bool ok = sscanf(t, "%d", &ref) == 1;
         EXPECT_EQ(quorvel::CdbValueSlots::ToNumber(t, &got), ok);
         EXPECT_EQ(got, ok ? ref : 777);
      }
      {
         double ref = 777, got = 777;
         bool ok = sscanf(t, "%lf", &ref) == 1;
         EXPECT_EQ(quorvel::CdbValueSlots::ToNumber(t, &got), ok);
         // NaN differs from itself, so it is recognised and checked by inequality.
         if (ok && ref != ref)
            EXPECT_NE(got, got);
         else
            EXPECT_EQ(got, ok ? ref : 777.0);
      }
      {
         // Float needs its own check: 3.4028236e38 is finite as a double but rounds to infinity as
         // a float.
         float ref = 777, got = 777;
         bool ok = sscanf(t, "%f", &ref) == 1;
         EXPECT_EQ(quorvel::CdbValueSlots::ToNumber(t, &got), ok);
         if (ok && ref != ref)
            EXPECT_NE(got, got);
         else
            EXPECT_EQ(got, ok ? ref : 777.0f);
      }
   }
}

// The limit counts bytes, not characters: 47 letters and a two-byte character make 49 and fit,
// while 48 letters and the same character would make 50, so the word ends after the letters.
TEST(CdbValueSlots, FirstWordCutTo49)
{
   const std::string long60(60, 'w');
   struct Case {
      std::string text, word;
   } cases[] = {
      {"ChP1_Inp2", "ChP1_Inp2"},
      {"  2004-07-01 12:00:00", "2004-07-01"},
      {"a\tb", "a"},
      {long60, long60.substr(0, 49)},
      {" " + long60 + " tail", long60.substr(0, 49)},
      {"", ""},
      {" \t ", ""},
      // A cut never splits a UTF-8 character: it ends before the character.
      {std::string(48, 'a') + "\xc3\xa9", std::string(48, 'a')},
      {std::string(47, 'a') + "\xc3\xa9" + "b", std::string(47, 'a') + "\xc3\xa9"},
      {std::string(46, 'a') + "\xe2\x82\xac" + "b", std::string(46, 'a') + "\xe2\x82\xac"},
      {std::string(47, 'a') + "\xe2\x82\xac", std::string(47, 'a')},
      {std::string(46, 'a') + "\xf0\x9f\x98\x80", std::string(46, 'a')},
   };
   for (const auto &c : cases) {
      char out[quorvel::CdbValueSlots::kTextSize];
      // Filled with a letter so that a missing terminator would show as trailing z's instead of
      // being hidden by zeros.
      memset(out, 'z', sizeof out);
      // An empty or blank text counts as success and gives an empty word.
      EXPECT_TRUE(quorvel::CdbValueSlots::ToWord(c.text.c_str(), out));
      EXPECT_EQ(std::string(out), c.word) << c.text;
   }
}
