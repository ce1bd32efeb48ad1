// The alignment/temperature merge on small real input files: the merged
// layout and values, the temperature match, the group reconstruction, the
// deformation pages, the torque file and missing inputs.
#include "DeformationPages.h"
#include "Macro.h"
#include "QuorvelSettings.h"
#include "ExtractionLayouts.h"
#include "QuorvelTest.h"
#include "TemperatureMatcher.h"
#include "TolvenTempaMerge.h"
#include "TreeComparison.h"

#include "TCanvas.h"
#include "TDatime.h"
#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include "test_macro_fixtures.h"
#include "test_merge_fixtures.h"
#include "test_macro_screen.h"
#include "test_pdf_pages.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <sys/wait.h>
#include <ctime>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

// One merged entry: numbers (64-bit ones kept exact apart) and texts.
struct Entry {
   // Keyed by leaf name. A name is found in one of the three maps, according to its leaf type, so
   // a lookup must use the map that suits the type.
   std::map<std::string, double> num;
   // A double holds 53 bits exactly, too few for a stored value such as ULong64_t(-9999), which is
   // close to 2^64 and would be rounded.
   std::map<std::string, ULong64_t> u64;
   std::map<std::string, std::string> text;
   // Uses at(), so a name that is absent, or that sits in one of the other two maps, throws
   // instead of quietly reading as 0.
   double operator[](const std::string &k) const { return num.at(k); }
};

// A copy of what a merge wrote, free of the ROOT objects, so that a test can go on using it after
// the file is closed and another run has begun. A default-made one stands for a file that could
// not be read.
struct Merged {
   // Parallel lists in branch order: element i of each describes the same branch.
   std::vector<std::string> branches, types, titles;
   std::vector<Entry> entries;
   std::string treeTitle;
   // Left at -1 when no tree was read.
   int markerStyle = -1, markerColor = -1; // what the pages draw with
   int compression = -1;
   std::vector<std::string> keys;
};

// Copies the whole file into plain values. A file that does not open, or one without "tree", gives
// a result with no entries rather than a failure here, so callers check the entry count before
// they index into entries.
Merged ReadMerged(const char *path = "dcs.root")
{
   Merged m;
   TFile f(path);
   if (f.IsZombie())
      return m;
   m.compression = f.GetCompressionLevel();
   for (TObject *o : *f.GetListOfKeys())
      m.keys.push_back(o->GetName());
   TTree *t = f.Get<TTree>("tree");
   if (!t)
      return m;
   m.treeTitle = t->GetTitle();
   m.markerStyle = t->GetMarkerStyle();
   m.markerColor = t->GetMarkerColor();
   for (TObject *o : *t->GetListOfBranches()) {
      TBranch *b = (TBranch *)o;
      m.branches.push_back(b->GetName());
      // Looks at the first leaf, as the merged branches are expected to hold one value or one text
      // each.
      TLeaf *leaf = (TLeaf *)b->GetListOfLeaves()->At(0);
      m.types.push_back(leaf->GetTypeName());
      m.titles.push_back(b->GetTitle());
   }
   // Leaf buffers are overwritten by each GetEntry, so the values are copied out by type before
   // the next one is read.
   for (Long64_t i = 0; i < t->GetEntries(); ++i) {
      t->GetEntry(i);
      Entry e;
      for (TObject *o : *t->GetListOfLeaves()) {
         TLeaf *leaf = (TLeaf *)o;
         std::string type = leaf->GetTypeName();
         // Texts are read as C strings up to their terminating zero. GetValue would give a single
         // number for such a leaf.
         if (type == "Char_t")
            e.text[leaf->GetName()] = (const char *)leaf->GetValuePointer();
         else if (type == "ULong64_t")
            e.u64[leaf->GetName()] = *(const ULong64_t *)leaf->GetValuePointer();
         else
            e.num[leaf->GetName()] = leaf->GetValue(0);
      }
      m.entries.push_back(e);
   }
   return m;
}

// Seconds since 1970 for a wall-clock time in the process's time zone. SetUp sets that zone to
// UTC, so within these tests Local(2004, 7, 1, 12, 0, 0) is 1088683200 on every machine.
int Local(int yy, int mm, int dd, int hh, int mi, int ss)
{
   return int(TDatime(yy, mm, dd, hh, mi, ss).Convert());
}

// Runs every test inside a temporary directory of its own, which is both the current directory and
// QUORVELPATH. Relative names such as "dcs.root" and paths below fDir therefore mean the same
// place.
class Merge : public ::testing::Test {
protected:
   void SetUp() override
   {
      Display();
      // The zone must be set before a test calls Local, and it also fixes the dates in the printed
      // warnings. tzset makes the C library take up the new value.
      setenv("TZ", "UTC", 1);
      tzset();
      char buf[4096];
      fOld = getcwd(buf, sizeof buf) ? buf : "/";
      ASSERT_EQ(chdir(fDir.Path().c_str()), 0);
      setenv("QUORVELPATH", fDir.Path().c_str(), 1);
      // A value left in the caller's environment would decide whether the PDF report is written.
      // Reload comes after the changes to the environment so that the settings are taken from it.
      unsetenv("QUORVEL_REPORTS");
      QuorvelSettings::Reload();
      // Made in advance so that tests can put earlier files in it. The banner test removes it
      // again to see the merge create it.
      mkdir((fDir / "plots").c_str(), 0755);
   }
   // Goes back to the old directory while fDir still exists; the fixture's members are destroyed
   // after TearDown.
   void TearDown() override
   {
      if (chdir(fOld.c_str()) != 0)
         perror("chdir");
   }
   // Runs the merge and returns what it printed; with notice, as the panel
   // runs it, keeping what the result says for the panel's status line.
   std::string Run(std::string *notice = nullptr)
   {
      Capture out(1);
      // Cleared so that a canvas found afterwards comes from this run; a run that refuses its
      // inputs has to leave it null.
      fCanvas = nullptr;
      if (notice) {
         quorvel::MergePages onScreen;
         // Puts the canvas where the other branch puts it, in fMacro.Canv, so tests can look at
         // fCanvas after either kind of run.
         onScreen.screen = &fCanvas;
         *notice = quorvel::MergeWithPages(quorvel::MergeFiles(), onScreen).Notice();
      } else {
         fMacro.MergeTolvenTempa();
      }
      return out.Stop();
   }
   TempDir fDir;
   std::string fOld;
   Macro fMacro;
   // A reference into fMacro, so it has to be declared after it: members are initialised in the
   // order of their declaration.
   TCanvas *&fCanvas = fMacro.Canv; // the "DEFORM" canvas of the last run
};

// Moves on by one character after each hit, so overlapping occurrences count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string &text, const std::string &what)
{
   size_t n = 0;
   for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
      ++n;
   return n;
}

} // namespace

// Each case merges one alignment entry with a few temperature entries and checks the distance, the
// entry chosen and the message. A match needs the same position and a distance below 3600 s.
TEST_F(Merge, TemperatureMatchRules)
{
   struct Case {
      const char *what;
      // Given as channel, stime, chapos and bolnr; the remaining members keep their defaults.
      AlignRow align;
      std::vector<TempRow> temps;
      // Expected distance in seconds without a sign: a temperature at 9000 for an alignment entry
      // at 10000 gives 1000. -9999 stands for no match.
      double dtime;
      int tstime; // matched Tstime, -9999 for none
      bool message;
   };
   // In the first case the distances are 900, 800 and 500 s. The last is the smallest but belongs
   // to Ch1, so 1800 wins with 800. In the second, both entries lie exactly 3600 s away, which
   // shows that the bound itself is outside the window.
   const std::vector<Case> cases = {
      {"closest same-position entry, later one nearer",
       {2006, 1000, 2, 6},
       {{"Ch2", 100}, {"Ch2", 1800}, {"Ch1", 1500}},
       800.0,
       1800,
       false},
      {"exactly one window away on both sides: no match",
       {2006, 10000, 2, 6},
       {{"Ch2", 6400}, {"Ch2", 13600}},
       -9999.0,
       -9999,
       true},
      {"equal distance: the entry stored first wins",
       {2006, 10000, 2, 6},
       {{"Ch2", 9000}, {"Ch2", 11000}},
       1000.0,
       9000,
       false},
      {"other chambers and near names never match",
       {2006, 10000, 2, 6},
       {{"Ch1", 10000}, {"Ch3", 10001}, {"ch2", 10002}, {"Ch", 10003}},
       -9999.0,
       -9999,
       true},
      {"no position: no search and no message", {2006, 1000, -1, -1}, {{"Ch2", 1000}}, -9999.0, -9999, false},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      WriteAlignment({c.align});
      WriteTemperature(c.temps);
      std::string out = Run();
      Merged m = ReadMerged();
      ASSERT_EQ(m.entries.size(), 1u);
      EXPECT_DOUBLE_EQ(m.entries[0]["dtime"], c.dtime);
      EXPECT_EQ(m.entries[0]["Tstime"], c.tstime);
      const std::string msg = " NO TEMPERATURE for tolven time 0\n   bolnr= 6 chapos=2\n";
      // The full text is counted as well as its beginning, so a message with another chamber or
      // position, or a second message, fails the case.
      EXPECT_EQ(Count(out, msg), c.message ? 1u : 0u) << out;
      EXPECT_EQ(Count(out, "NO TEMPERATURE"), c.message ? 1u : 0u) << out;
   }
}

// The binary search used for ordered temperature trees must give exactly the
// entry-by-entry walk, remembered start index included.
TEST(MergeMatcher, OrderedSearchEqualsWalk)
{
   // The fixed seed repeats the same rounds on each run, so a reported round and k can be
   // reproduced.
   std::mt19937 rng(12345);
   for (int round = 0; round < 300; ++round) {
      // Zero is included, so a matcher without any entries is tried as well.
      const int m = std::uniform_int_distribution<int>(0, 40)(rng);
      std::vector<int> time(m), pos(m);
      int t = 0;
      for (int e = 0; e < m; ++e) {
         // Steps of 0, 900 or 1800 s. Four steps of 900 make exactly the 3600 s window, so queries
         // on the 450 s grid below often land on its edge.
         t += std::uniform_int_distribution<int>(0, 2)(rng) * 900; // many equal times and exact bounds
         time[e] = t;
         pos[e] = std::uniform_int_distribution<int>(-1, 4)(rng);
      }
      // Both hold the same data and window. ForceWalk then makes the second one go entry by entry,
      // although its times are ordered.
      quorvel::TemperatureMatcher fast(time, pos, 3600), walk(time, pos, 3600);
      ASSERT_TRUE(fast.Ordered());
      walk.ForceWalk(true);
      // Even rounds ask for times that stay or rise by 450 s, as in a tree in time order. Odd
      // rounds jump about, from 4000 s before zero to 4000 s after the last entry, which is beyond
      // the window at both ends.
      const bool ordered = round % 2 == 0;
      int at = 0;
      for (int k = 0; k < 60; ++k) {
         at = ordered ? at + std::uniform_int_distribution<int>(0, 1)(rng) * 450
                      : std::uniform_int_distribution<int>(-4000, t + 4000)(rng);
         // Position 5 is asked for but not stored, so some queries cannot match whatever their
         // time.
         const int p = std::uniform_int_distribution<int>(-1, 5)(rng);
         // Unequal starting values, so a match for which neither matcher sets the distance fails
         // the comparison below.
         int d1 = -1, d2 = -2;
         const int b1 = fast.Match(at, p, &d1);
         const int b2 = walk.Match(at, p, &d2);
         ASSERT_EQ(b1, b2) << "round " << round << " k " << k << " t " << at << " p " << p;
         if (b1 >= 0)
            ASSERT_EQ(d1, d2);
         // The start index is carried from one call to the next, so it is compared after each
         // query; a difference would otherwise show only in some later match, if at all.
         ASSERT_EQ(fast.Start(), walk.Start()) << "round " << round << " k " << k;
      }
   }
   // Unordered times are recognised and walked.
   quorvel::TemperatureMatcher unordered({100, 1800, 1500}, {2, 2, 1}, 3600);
   // The third time, 1500, comes after 1800.
   EXPECT_FALSE(unordered.Ordered());
}

TEST_F(Merge, LayoutAndValues)
{
   // The rows give channel, stime, chapos, bolnr, name, x, y, scale, rotZ, anal_err and ctime. The
   // temperature at 1100 is 100 s from the first row but 3900 s from the second, so only the first
   // row finds it.
   WriteAlignment({
      {2006, 1000, 1, 7, "ChP1_Inp2", 0.5, -0.25, 0.001, 0.02, 0, "2004-07-01T12:00:05"},
      {2007, 5000, 1, 7, "ChP1_Inp2_long name", 0, 0, 0, 0, 0, "13:00 pm"},
      {2008, 5001, 1, 7, "", 0, 0, 0, 0, 0, " "},
   });
   WriteTemperature({{"Ch1", 1100, 42, 10.0}});
   Run();
   Merged m = ReadMerged();

   // The order is part of the expected layout. These 47 names, T00 to T17 and dtime make 66
   // branches, and the type check below goes by index, so a name inserted here shifts the indices
   // used there.
   std::vector<std::string> names = {
      "since_t", "till_t", "name",     "chanid",  "seqnr",   "glob_err",  "anal_err", "stime",   "ctime",  "x",
      "y",       "scale",  "rotZ",     "x_err",   "y_err",   "scale_err", "rotZ_err", "chapos",  "bolnr",  "expx",
      "sagy",    "sagz",   "rotxHV",   "rotxRO",  "rotyHV",  "rotyRO",    "texpHV",   "texpRO",  "sagHV",  "sagLS",
      "sagRO",   "chis",   "torqrotz", "sagmsk",  "sagccd",  "saglen",    "chasag",   "chasagz", "temmsk", "temccd",
      "roxlen",  "torqy",  "Tsince_t", "Ttill_t", "chamber", "Tseqnr",    "Tstime"};
   for (int i = 0; i < 18; ++i)
      names.push_back(Form("T%02d", i));
   names.push_back("dtime");
   ASSERT_EQ(m.branches, names);
   const std::map<std::string, std::string> typeOf = {
      {"l", "ULong64_t"}, {"I", "Int_t"}, {"D", "Double_t"}, {"C50", "Char_t"}};
   for (size_t i = 0; i < names.size(); ++i) {
      // Type code by position in names: 0, 1, 42 and 43 are the 64-bit times, 2, 8 and 44 the
      // texts, then the integers, and doubles for the rest. The branch title is the name with this
      // code, as in "stime/I".
      const std::string code = i <= 1 || i == 42 || i == 43                                     ? "l"
                               : i == 2 || i == 8 || i == 44                                    ? "C50"
                               : (i >= 3 && i <= 7) || i == 17 || i == 18 || i == 45 || i == 46 ? "I"
                                                                                                : "D";
      EXPECT_EQ(m.types[i], typeOf.at(code)) << names[i];
      EXPECT_EQ(m.titles[i], names[i] + "/" + code) << names[i];
   }
   EXPECT_EQ(m.treeTitle, "MySql plot");
   EXPECT_EQ(m.markerStyle, 8);
   EXPECT_EQ(m.markerColor, 4);
   EXPECT_EQ(m.compression, 1);
   EXPECT_EQ(m.keys, std::vector<std::string>({"tree"}));
   ASSERT_EQ(m.entries.size(), 3u);

   // Entry 0: alignment values copied, temperature part from the match.
   const Entry &e0 = m.entries[0];
   // Larger than 2^32, so a value cut to 32 bits on its way through the merge would come out as
   // 705032704.
   EXPECT_EQ(e0.u64.at("since_t"), 5000000000ULL);
   EXPECT_EQ(e0.u64.at("till_t"), 6000000000ULL);
   EXPECT_EQ(e0.text.at("name"), "ChP1_Inp2");
   // The texts whole, longer than the reader's members.
   EXPECT_EQ(e0.text.at("ctime"), "2004-07-01T12:00:05");
   EXPECT_EQ(e0["chanid"], 2006);
   EXPECT_EQ(e0["seqnr"], 100);
   EXPECT_EQ(e0["stime"], 1000);
   EXPECT_DOUBLE_EQ(e0["x"], 0.5);
   EXPECT_DOUBLE_EQ(e0["y"], -0.25);
   EXPECT_DOUBLE_EQ(e0["scale"], 0.001);
   EXPECT_DOUBLE_EQ(e0["rotZ"], 0.02);
   EXPECT_DOUBLE_EQ(e0["x_err"], 0.01);
   EXPECT_DOUBLE_EQ(e0["rotZ_err"], 0.04);
   EXPECT_EQ(e0["chapos"], 1);
   EXPECT_EQ(e0["bolnr"], 7);
   // Not a group start: reconstruction defaults.
   for (const char *f : {"expx", "sagRO", "sagmsk", "torqy"})
      EXPECT_EQ(e0[f], -1.0) << f;
   // This value marks an entry without a reconstruction; other tests here tell reconstructed
   // entries by chis being above it.
   EXPECT_EQ(e0["chis"], -9999.0);
   EXPECT_EQ(e0["torqrotz"], 0.5);
   EXPECT_EQ(e0.u64.at("Tsince_t"), 7000000000ULL);
   EXPECT_EQ(e0.u64.at("Ttill_t"), 8000000000ULL);
   EXPECT_EQ(e0.text.at("chamber"), "Ch1");
   EXPECT_EQ(e0["Tseqnr"], 42);
   EXPECT_EQ(e0["Tstime"], 1100);
   EXPECT_EQ(e0["T00"], 10.0);
   // The row gave 10.0 for T00 and the channels count up by one, so 27.0 in the last one shows
   // that all 18 kept their places.
   EXPECT_EQ(e0["T17"], 27.0);
   EXPECT_EQ(e0["dtime"], 100.0);

   // Entry 1: first words only; no match keeps the temperature part.
   const Entry &e1 = m.entries[1];
   EXPECT_EQ(e1.text.at("name"), "ChP1_Inp2_long");
   EXPECT_EQ(e1.text.at("ctime"), "13:00");
   // dtime is reset for an entry without a match while the temperatures before it stay in place.
   // It is therefore dtime that tells whether the temperatures belong to the entry.
   EXPECT_EQ(e1["dtime"], -9999.0);
   EXPECT_EQ(e1["Tstime"], 1100);
   EXPECT_EQ(e1["T17"], 27.0);
   EXPECT_EQ(e1.text.at("chamber"), "Ch1");

   // Entry 2: texts without a word keep the previous ones.
   EXPECT_EQ(m.entries[2].text.at("name"), "ChP1_Inp2_long");
   EXPECT_EQ(m.entries[2].text.at("ctime"), "13:00");
}

// The temperature entry has the same time but another position, so nothing has matched yet and the
// temperature part shows its starting values.
TEST_F(Merge, InitialTemperaturePartBeforeAnyMatch)
{
   WriteAlignment({{2006, 1000, 1, 7}});
   WriteTemperature({{"Ch2", 1000}});
   Run();
   Merged m = ReadMerged();
   ASSERT_EQ(m.entries.size(), 1u);
   const Entry &e = m.entries[0];
   // The starting value -9999 is stored in an unsigned 64-bit branch and wraps to
   // 18446744073709541617.
   EXPECT_EQ(e.u64.at("Tsince_t"), ULong64_t(-9999LL));
   EXPECT_EQ(e.u64.at("Ttill_t"), ULong64_t(-9999LL));
   EXPECT_EQ(e.text.at("chamber"), "");
   EXPECT_EQ(e["Tseqnr"], -9999);
   EXPECT_EQ(e["Tstime"], -9999);
   EXPECT_EQ(e["T00"], -9999.0);
   EXPECT_EQ(e["dtime"], -9999.0);
}

// One tree holds complete, broken, interleaved and cut-off groups. The numbers in the comments
// below are entry indices, which the checks use, so rows have to be added at the end or the
// indices changed with them.
TEST_F(Merge, GroupReconstruction)
{
   std::vector<AlignRow> rows;
   // 0-3: in-plane group of chamber 7, all y readings 0.5.
   for (int i = 0; i < 4; ++i)
      rows.push_back({2005 + i, 1000, 1, 7, "ChP1_Inp1", 0, 0.5});
   // 4-5: broken group (2010 missing).
   rows.push_back({2009, 1000, 2, 6});
   // Channel 2011 follows 2009 directly, so entry 4 begins like a group but does not continue as
   // one.
   rows.push_back({2011, 1000, 2, 6});
   // 6-9: vertical group stored one after the other: only the second try fits.
   for (int i = 0; i < 4; ++i)
      rows.push_back({2021 + 4 * i, 1000, -1, -1, "NE_012", 1.0 + i, 0.1 * (i + 1), 0.001 * (i + 1), 10.0 * (i + 1)});
   // 10-22: vertical group at every fourth entry: the first try fits.
   for (int i = 0; i < 4; ++i) {
      // The channels 2024, 2028, 2032 and 2036 land at entries 10, 14, 18 and 22, with three
      // unrelated rows after each of the first three.
      rows.push_back({2024 + 4 * i, 1000, -1, -1, "SW_012", 1.0 + 2 * i, 0.2, 0.002, 1.0});
      if (i < 3)
         for (int j = 0; j < 3; ++j)
            rows.push_back({9000 + 3 * i + j, 1000});
   }
   // 23-24: a group cut off by the end of the tree.
   rows.push_back({2001, 1000, 0, 8});
   // Two rows are left from entry 23 on, so four readings cannot be taken without running past the
   // end of the tree.
   rows.push_back({2002, 1000, 0, 8});
   WriteAlignment(rows);
   WriteTemperature({});
   Run();
   Merged m = ReadMerged();
   ASSERT_EQ(m.entries.size(), rows.size());

   // In-plane: the y readings feed the fit's first coordinate and the y array.
   const Entry &g = m.entries[0];
   // All four y readings are 0.5, a pure shift: sagy takes it with the sign turned, and the tilts
   // and torques stay zero.
   EXPECT_NEAR(g["sagy"], -0.5, 1e-4);
   EXPECT_NEAR(g["sagz"], 0.0, 1e-4);
   EXPECT_NEAR(g["expx"], 0.0, 1e-4);
   EXPECT_NEAR(g["chis"], 0.0, 1e-2); // single-precision fit
   EXPECT_NEAR(g["chasag"], 0.25, 1e-6);
   EXPECT_NEAR(g["chasagz"], 0.0, 1e-9);
   EXPECT_NEAR(g["saglen"], 0.0, 1e-6);
   EXPECT_NEAR(g["torqrotz"], 0.0, 1e-9);
   EXPECT_NEAR(g["torqy"], 0.0, 1e-9);

   // Entries that start no good group carry the defaults.
   for (int k : {1, 4, 11, 23}) {
      // In turn: the second member of a good group, the start of the broken group, a row between
      // the vertical readings, and the start of the cut-off group.
      SCOPED_TRACE(k);
      EXPECT_EQ(m.entries[k]["chis"], -9999.0);
      EXPECT_EQ(m.entries[k]["torqrotz"], 0.5);
      EXPECT_EQ(m.entries[k]["expx"], -1.0);
      EXPECT_EQ(m.entries[k]["roxlen"], -1.0);
   }

   // Vertical groups (chamber 200): means of the four sensors.
   const Entry &v = m.entries[6];
   EXPECT_NEAR(v["expx"], 2.5, 1e-12);    // mean x
   EXPECT_NEAR(v["sagy"], 2.5, 1e-9);     // 1000 x mean scale
   EXPECT_NEAR(v["sagz"], 0.25, 1e-12);   // mean y
   EXPECT_NEAR(v["rotyHV"], 25.0, 1e-12); // mean rotZ
   EXPECT_EQ(v["rotxHV"], 0.0);
   EXPECT_EQ(v["chis"], 1.0);
   // Minus half the mean rotZ: 25.0 gives -12.5 here, and 1.0 gives -0.5 for the group at entry
   // 10.
   EXPECT_NEAR(v["torqrotz"], -12.5, 1e-5);
   const Entry &w = m.entries[10];
   // The x readings are 1, 3, 5 and 7. Taking neighbouring entries instead of every fourth would
   // bring in the unrelated rows and change this mean.
   EXPECT_NEAR(w["expx"], 4.0, 1e-12);
   EXPECT_EQ(w["chis"], 1.0);
   EXPECT_NEAR(w["torqrotz"], -0.5, 1e-6);
}

// Three cycles, ten minutes apart, of four readings at position 0 and a single one at position 1,
// 15 entries in all. The test follows them through the torque file, the printed lines, the canvas,
// the PostScript file and the PDF report.
TEST_F(Merge, DeformationPagesTorqueFileAndSummary)
{
   const int day = Local(2004, 7, 1, 12, 0, 0); // chambers 8 7 6 48 2
   std::vector<AlignRow> rows;
   // rotZ of the three cycles. The first two give torqrotz -0.001 and -0.002, so the mean is
   // -0.0015 and the spread 0.0005. The third would give -0.005 and must not enter either number.
   const double rot[3] = {0.002, 0.004, 0.010};
   for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < 4; ++i) {
         AlignRow r{2001 + i, day + 600 * c, 0, 8, Form("ChP0_Inp%d", i + 1), 0, 0, 0, rot[c]};
         r.anal_err = c == 2 ? 1 : 0; // the third cycle fails the quality cut
         rows.push_back(r);
      }
      // Channel 2006 is not the first of its group of four, 2005 to 2008, so position 1 has
      // entries to draw from but no reconstruction.
      rows.push_back({2006, day + 600 * c, 1, 7, "ChP1_Inp1"});
   }
   WriteAlignment(rows);
   WriteTemperature({{"Ch0", day}, {"Ch1", day + 10}});
   const std::string torqPath = fDir / "plots/torq_8_7_6_48_2.dat";
   // Eight lines, more than the six the merge writes, so a file that was overwritten in place and
   // not shortened would still end in old lines.
   ASSERT_TRUE(WriteFile(torqPath, "old\nold\nold\nold\nold\nold\nold\nold\n"));

   std::string out = Run();

   EXPECT_EQ(ReadFile(torqPath), "BOLNR   Torq_rotz   RMSTorq_rotz    TorqDy   RMSTorqy \n"
                                 "8 -0.0015 0.0005 0 0\n"
                                 "7 0 0 0 0\n"
                                 "6 0 0 0 0\n"
                                 "48 0 0 0 0\n"
                                 "2 0 0 0 0\n");

   EXPECT_NE(out.find("\n ntolvens 15\n ntemps 2\n"), std::string::npos) << out;
   EXPECT_EQ(out.find("FATAL"), std::string::npos);
   EXPECT_NE(out.find(" For BOL chamber 8\nChP0_Inp1 torqrz= -0.0015 torqy= 0 chasag= 0 chasagz= 0\n"
                      "   etorqrz= 0.0005 etorqy= 0 echasag= 0 echasagz= 0\n"),
             std::string::npos)
      << out;
   // Position 1 has readings but no group: nothing is averaged.
   EXPECT_NE(out.find(" For BOL chamber 7\nChP1_Inp1 torqrz= 0 torqy= 0 chasag= 0 chasagz= 0\n"), std::string::npos)
      << out;
   EXPECT_NE(out.find(" For BOL chamber 2\nChP4_Inp1 torqrz= 0 torqy= 0"), std::string::npos) << out;
   const size_t writing = out.find(" writing all file now \n");
   ASSERT_NE(writing, std::string::npos);
   // Searched backwards from the writing message, so the tree summary found is one printed before
   // it.
   const size_t summary = out.rfind("*Tree    :tree", writing);
   ASSERT_NE(summary, std::string::npos) << "tree summary before writing";
   EXPECT_GT(summary, out.rfind("   etorqrz=")) << "the summary follows the lines of the pages";
   EXPECT_NE(out.find("  now 1 \n  now 2 \n", writing), std::string::npos);
   // Every entry of a known position has a temperature within the hour.
   EXPECT_EQ(out.find("NO TEMPERATURE"), std::string::npos) << out;

   // The canvas keeps the last page after "dcs.root" is closed.
   ASSERT_NE(fCanvas, nullptr);
   EXPECT_STREQ(fCanvas->GetName(), "DEFORM");
   EXPECT_STREQ(fCanvas->GetTitle(), "is this seen? 2 ");
   // Ten pads and no eleventh.
   EXPECT_NE(fCanvas->GetPad(10), nullptr);
   EXPECT_EQ(fCanvas->GetPad(11), nullptr);
   // Position 4 has no entries: its page must not go on showing the points
   // of an earlier chamber.
   for (int pad = 1; pad <= 10; ++pad)
      EXPECT_EQ(fCanvas->GetPad(pad)->GetListOfPrimitives()->FindObject("Graph"), nullptr) << pad;

   // PostScript: five filled pages, readable by ghostscript.
   const std::string ps = fDir / "plots/deform_8_7_6_48_2.eps";
   ASSERT_TRUE(FileExists(ps));
   const std::string text = ReadFile(ps);
   EXPECT_GE(Count(text, "%%Page:"), 5u);
   // Five pages, and possibly a blank one begun after the last.
   EXPECT_LE(Count(text, "%%Page:"), 6u);
   std::string gsOut;
   ASSERT_EQ(
      Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r40 -o '" + (fDir / "page%d.png") + "' '" + ps + "'",
            &gsOut),
      0)
      << gsOut;
   EXPECT_TRUE(FileExists(fDir / "page1.png"));
   EXPECT_TRUE(FileExists(fDir / "page5.png"));
   // For looking at the pages by eye: names a place to which the PostScript file is copied before
   // the temporary directory goes.
   if (const char *keep = std::getenv("QUORVEL_KEEP_PAGES"))
      Shell("cp '" + ps + "' " + keep);

   // The readable report: one page per position, without the PostScript
   // file's blank page at its end, titled by chamber and quantity.
   const std::string pdf = fDir / "plots/deform_8_7_6_48_2.pdf";
   ASSERT_TRUE(FileExists(pdf));
   ASSERT_EQ(
      Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r40 -o '" + (fDir / "report%d.png") + "' '" + pdf + "'",
            &gsOut),
      0)
      << gsOut;
   EXPECT_TRUE(FileExists(fDir / "report5.png"));
   // The fifth page exists and the sixth does not, which rules out the blank page in the report.
   EXPECT_FALSE(FileExists(fDir / "report6.png"));
   // Units where the readings fix them, a legend of the names, on a filled
   // landscape A4 sheet with no word over another.
   const std::string words = macro_fixtures::PdfText(pdf);
   for (const char *want : {"BOL 8 torque y", "BOL 2 roxlen", "01 Jul 2004 12:00", "torque y [\u00b5rad]",
                            "chasag y [mm]", "temccd [K]", "roxlen [\u00b5rad]", "sag at the mask, CCD and lens ends"})
      EXPECT_NE(words.find(want), std::string::npos) << want << "\n" << words;
   EXPECT_EQ(pdf_pages::SheetFaults(pdf, fDir / "sheet"), std::vector<std::string>{});

   // With the PostScript files alone, the same PostScript file and no report.
   const std::string withReport = macro_fixtures::WithoutCreationDate(ReadFile(ps));
   setenv("QUORVEL_REPORTS", "ps", 1);
   QuorvelSettings::Reload();
   // Removed first, so that finding no report after the second run shows that this run wrote none.
   ASSERT_EQ(unlink(pdf.c_str()), 0);
   Run();
   unsetenv("QUORVEL_REPORTS");
   QuorvelSettings::Reload();
   EXPECT_FALSE(FileExists(pdf));
   EXPECT_TRUE(macro_fixtures::WithoutCreationDate(ReadFile(ps)) == withReport) << "the PostScript file differs";

   Merged m = ReadMerged();
   EXPECT_EQ(m.entries.size(), 15u);
   // Half of the first cycle's rotZ of 0.002, with the sign turned; the second run has left the
   // same value in the tree.
   EXPECT_NEAR(m.entries[0]["torqrotz"], -0.001, 1e-9);
}

// The entries fall on two dates with different chambers installed. That calls for a banner but
// does not stop the merge.
TEST_F(Merge, BannerWhenChambersChange)
{
   const int before = Local(2004, 7, 1, 12, 0, 0);  // 8 7 6 48 2
   const int after = Local(2004, 11, 10, 12, 0, 0); // 8 71 77 70 2
   WriteAlignment({{2006, before, 1, 7}, {2006, before + 60, 1, 7}, {2006, after, 1, 71}});
   WriteTemperature({{"Ch1", before}, {"Ch1", after}});
   // rmdir removes the directory only because it is still empty at this point; the merge then has
   // to create it and say so.
   rmdir((fDir / "plots").c_str());
   std::string out = Run();
   EXPECT_NE(out.find("created the directory " + (fDir / "plots")), std::string::npos) << out;
   EXPECT_NE(out.find("=============================================\n"
                      "===========FATAL---------====================\n"
                      "Set with different BOL number over time \n"
                      "8 7 6 48 2\n"
                      "8 7 6 48 2\n"
                      "8 71 77 70 2\n"
                      "===========FATAL---------====================\n"
                      "=============================================\n"),
             std::string::npos)
      << out;
   // The merge goes on; the file names use the chambers of the middle entry.
   EXPECT_EQ(ReadMerged().entries.size(), 3u);
   EXPECT_TRUE(FileExists(fDir / "plots/torq_8_7_6_48_2.dat"));
}

TEST_F(Merge, InputsThatCannotMeetAreNamedOnceBeforeTheEntries)
{
   // Two alignment entries at 1000 s and 2000 s (UTC); a match lies less
   // than 3600 s away.
   const std::string kPrefix = "Macro::MergeTolvenTempa(): warning: ";
   struct Case {
      const char *what;
      std::vector<TempRow> temperatures;
      const char *warning; // null: none
   };
   // The last alignment entry is at 2000, so a temperature at 5600 is exactly 3600 s away and out
   // of reach, while 5599 is 3599 s away and within it. The temperatures a day later are stored
   // latest first, yet the warning names them from earliest to latest.
   const Case cases[] = {
      {"empty temperature tree", {},
       "the temperature tree in tempa.root is empty: none of the 2 entries of tolven.root, 1970-01-01 00:16:40 to "
       "1970-01-01 00:33:20 finds a temperature; extract temperatures for that window"},
      {"temperatures a day later", {{"Ch1", 90000}, {"Ch1", 86400}},
       "the temperature tree does not overlap the alignment tree: the 2 entries of tempa.root, 1970-01-02 "
       "00:00:00 to 1970-01-02 01:00:00, lie 3600 s or more away from the 2 entries of tolven.root, 1970-01-01 "
       "00:16:40 to 1970-01-01 00:33:20; no alignment entry finds a temperature; extract both for the same window"},
      {"just out of reach", {{"Ch1", 5600}}, "the temperature tree does not overlap"},
      {"just in reach", {{"Ch1", 5599}}, nullptr},
      {"before, in reach", {{"Ch1", 100}, {"Ch1", -2599}}, nullptr},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      WriteAlignment({{2006, 1000, 1, 7}, {2006, 2000, 1, 7}});
      WriteTemperature(c.temperatures);
      // All cases share one directory; without this, the entries counted at the end could come
      // from the case before.
      std::remove("dcs.root");
      // Run has to replace this text, also when there is nothing to warn about; it must then be
      // empty.
      std::string notice = "left over";
      const std::string out = Run(&notice);
      const std::size_t warned = out.find(kPrefix);
      if (!c.warning) {
         EXPECT_EQ(warned, std::string::npos) << out;
         EXPECT_EQ(notice, "");
         continue;
      }
      EXPECT_EQ(Count(out, kPrefix), 1u) << out;
      ASSERT_NE(warned, std::string::npos) << out;
      // Compares as many characters as the case gives, so a case may state just the beginning of
      // the warning.
      EXPECT_EQ(out.compare(warned + kPrefix.size(), std::strlen(c.warning), c.warning), 0) << out;
      EXPECT_LT(warned, out.find(" NO TEMPERATURE for tolven time ")) << "the warning comes first";
      // The window that started the merge shows the same line.
      EXPECT_EQ("Macro::MergeTolvenTempa(): " + notice, out.substr(warned, out.find('\n', warned) - warned));
      // What the merge does with such inputs is unchanged: a message per
      // entry, and the merged tree.
      EXPECT_EQ(Count(out, " NO TEMPERATURE for tolven time "), 2u) << out;
      EXPECT_EQ(ReadMerged().entries.size(), 2u);
   }
}

// Each refused input must give one message and leave everything else alone: the earlier
// "dcs.root", an empty plots directory and no canvas.
TEST_F(Merge, MissingOrEmptyInputsWriteNothing)
{
   struct Case {
      const char *what;
      bool alignment, temperature, emptyAlignment, treeless;
      const char *message;
   };
   const Case cases[] = {
      {"no alignment file", false, true, false, false, "alignment file tolven.root not found"},
      {"no temperature file", true, false, false, false, "temperature file tempa.root not found"},
      {"empty alignment tree", true, true, true, false, "the alignment tree in tolven.root is empty"},
      {"alignment file without tree", true, true, false, true, "no tree \"tree\" in tolven.root"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      // Clears what the previous case left, since a leftover input file would stand in for the one
      // this case lacks.
      Shell("rm -f '" + (fDir / "tolven.root") + "' '" + (fDir / "tempa.root") + "' '" + (fDir / "plots") + "'/*");
      // Plain text instead of a ROOT file; finding the same text afterwards shows that the merge
      // did not open the file for writing.
      ASSERT_TRUE(WriteFile("dcs.root", "previous"));
      if (c.alignment) {
         if (c.treeless) {
            // Created and closed at once by its destructor, so the file is a valid ROOT file but
            // holds no tree.
            TFile f("tolven.root", "recreate");
         } else {
            WriteAlignment(c.emptyAlignment ? std::vector<AlignRow>{} : std::vector<AlignRow>{{2006, 1000, 1, 7}});
         }
      }
      if (c.temperature)
         WriteTemperature({{"Ch1", 1000}});
      std::string out = Run();
      EXPECT_EQ(Count(out, "Macro::MergeTolvenTempa(): "), 1u) << out;
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
      EXPECT_EQ(ReadFile("dcs.root"), "previous");
      std::string listing;
      Shell("ls '" + (fDir / "plots") + "'", &listing);
      EXPECT_EQ(listing, "");
      EXPECT_EQ(fCanvas, nullptr);
   }
}

// A group is reconstructed only from four good readings, and the summary
// averages only entries that carry a reconstruction.
TEST_F(Merge, SummaryUsesOnlyGroupsOfFourGoodReadings)
{
   // Three cycles of position 0, of which the first alone is a usable group.
   const int day = Local(2004, 7, 1, 12, 0, 0); // chambers 8 7 6 48 2
   std::vector<AlignRow> rows;
   // Adds one reading per channel, all at the same time. failed is the index of the reading that
   // gets an error, -1 for none. rotZ grows with the cycle, 0.002, 0.004 and 0.006, so a group
   // averaged by mistake would move the mean away from -0.001.
   auto cycle = [&](int at, const std::vector<int> &channels, int failed) {
      for (size_t i = 0; i < channels.size(); ++i) {
         AlignRow r{
            channels[i], at, 0, 8, Form("ChP0_Inp%d", channels[i] - 2000), 0, 0, 0, 0.002 * (at - day + 600) / 600};
         r.anal_err = int(i) == failed ? 16 : 0;
         rows.push_back(r);
      }
   };
   cycle(day, {2001, 2002, 2003, 2004}, -1);        // good: rotZ 0.002
   cycle(day + 600, {2001, 2002, 2003, 2004}, 2);   // third reading failed
   cycle(day + 1200, {2001, 2002, 2004, 2003}, -1); // channels out of order
   WriteAlignment(rows);
   WriteTemperature({{"Ch0", day}});
   const std::string out = Run();
   Merged m = ReadMerged();
   ASSERT_EQ(m.entries.size(), rows.size());

   EXPECT_NEAR(m.entries[0]["torqrotz"], -0.001, 1e-6);
   EXPECT_GT(m.entries[0]["chis"], -9999.0);
   // The first entries of the second and third cycles.
   for (int k : {4, 8}) {
      SCOPED_TRACE(k);
      const Entry &e = m.entries[k];
      EXPECT_EQ(e["chis"], -9999.0);
      EXPECT_EQ(e["torqrotz"], 0.5);
      EXPECT_EQ(e["expx"], -1.0);
      EXPECT_EQ(e["roxlen"], -1.0);
      EXPECT_EQ(e["anal_err"], 0.0); // the raw values stay as read
      EXPECT_NEAR(e["rotZ"], rows[k].rotZ, 1e-12);
   }
   // Entry 6 is the third reading of the second cycle, the one that failed. Its error stays in the
   // merged tree although its group is not used.
   EXPECT_EQ(m.entries[6]["anal_err"], 16.0);

   // Only the good group is averaged: mean -0.001, no spread.
   const std::string torq = ReadFile(fDir / "plots/torq_8_7_6_48_2.dat");
   // With the other two groups included, the mean would be -0.002 and the spread not zero.
   EXPECT_NE(torq.find("\n8 -0.001 0 0 0\n"), std::string::npos) << torq;
   EXPECT_NE(out.find("ChP0_Inp1 torqrz= -0.001 torqy= 0 "), std::string::npos) << out;
}

namespace {

// Names in dir that contain ".saving.", the mark of a file still being written. An empty list
// means that every such file was renamed or removed.
std::vector<std::string> WorkFiles(const std::string &dir)
{
   std::vector<std::string> found;
   if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d))
         if (strstr(e->d_name, ".saving."))
            found.push_back(e->d_name);
      closedir(d);
   }
   return found;
}

} // namespace

// Each "DEFORM" page is on screen at its wait; closing the canvas ends the
// pages, yet the torque file and "dcs.root" are written in full.
TEST_F(Merge, DeformationPagesOnScreenAndClosedCanvas)
{
   const int day = Local(2004, 7, 1, 12, 0, 0);
   WriteAlignment(FiveGroups(day));
   WriteTemperature({{"Ch0", day}, {"Ch1", day}, {"Ch2", day}, {"Ch3", day}, {"Ch4", day}});
   // Once through all five pages, then once with the window closed at the second wait.
   for (int closeAt : {0, 2}) {
      SCOPED_TRACE(closeAt);
      TempDir shots;
      std::string out;
      // The watcher reads this pointer at each wait, so it must not still point at the canvas of
      // the pass before.
      fCanvas = nullptr;
      {
         macro_screen::WaitWatcher w(shots.Path(), &fCanvas, closeAt);
         Capture cap(1);
         fMacro.MergeTolvenTempa();
         // Joins the watcher's thread, so the wait count is final and the screenshots are complete
         // before they are read.
         w.Stop();
         out = cap.Stop();
         ASSERT_EQ(w.Waits(), closeAt ? closeAt : 5);
         if (!closeAt)
            for (int k = 1; k <= 5; ++k) {
               // One image is taken per wait; the pad positions come from the canvas as it stands
               // after the run, since the layout of ten pads is the same for all five pages.
               const std::vector<int> ink = macro_screen::InkPerPad(fCanvas, w.Shot(k));
               ASSERT_EQ(ink.size(), 10u);
               for (size_t pad = 0; pad < ink.size(); ++pad)
                  EXPECT_GT(ink[pad], 200) << "wait " << k << " pad " << pad + 1 << " is blank on screen";
            }
      }
      const std::string eps = fDir / "plots/deform_8_7_6_48_2.eps";
      const std::string ps = ReadFile(eps);
      EXPECT_NE(ps.find("%%EOF"), std::string::npos);
      // One more than the pages shown, for the page begun after the last: 5 + 1 for a full run and
      // 2 + 1 for the closed one.
      EXPECT_EQ(Count(ps, "%%Page:"), closeAt ? 3u : 6u);
      const std::string torq = ReadFile(fDir / "plots/torq_8_7_6_48_2.dat");
      // The heading and one line for each of the five positions, the last being chamber 2, even
      // when the pages stopped at the second.
      EXPECT_EQ(Count(torq, "\n"), 6u) << torq;
      EXPECT_NE(torq.find("\n2 "), std::string::npos) << torq;
      EXPECT_EQ(ReadMerged().entries.size(), 120u);
      if (closeAt)
         EXPECT_NE(out.find("Macro::MergeTolvenTempa(): the canvas was closed; the run is stopped, the 2 pages so far "
                            "are kept in " +
                            eps + "\n"),
                   std::string::npos)
            << out;
      EXPECT_TRUE(WorkFiles(fDir.Path()).empty());
      EXPECT_TRUE(WorkFiles(fDir / "plots").empty());
   }
}

// A torque file that cannot be written is reported; the merge goes on.
TEST_F(Merge, UnwritableTorqueFileIsReported)
{
   const int day = Local(2004, 7, 1, 12, 0, 0);
   WriteAlignment(FiveGroups(day));
   WriteTemperature({{"Ch0", day}});
   // A directory under the file's name cannot be replaced by a file, whatever rights the user
   // running the test has.
   ASSERT_EQ(mkdir((fDir / "plots/torq_8_7_6_48_2.dat").c_str(), 0755), 0);
   // Run captures standard output alone, so the message on standard error is collected here around
   // it.
   Capture err(2);
   Run();
   const std::string text = err.Stop();
   EXPECT_NE(text.find(fDir / "plots/torq_8_7_6_48_2.dat" + " is not a regular file; nothing was written"),
             std::string::npos)
      << text;
   EXPECT_EQ(ReadMerged().entries.size(), 120u);
}

// A merge killed while it runs (here at its first page) leaves the previous
// "dcs.root", torque and PostScript files as they were, and no work files.
TEST_F(Merge, SignalLeavesThePreviousFiles)
{
   const int day = Local(2004, 7, 1, 12, 0, 0);
   WriteAlignment(FiveGroups(day));
   WriteTemperature({{"Ch0", day}});
   ASSERT_TRUE(WriteFile("dcs.root", "previous merge\n"));
   ASSERT_TRUE(WriteFile(fDir / "plots/torq_8_7_6_48_2.dat", "previous torque\n"));
   // Nothing is written into this pipe, so the child blocks at its first page for as long as the
   // write end stays open.
   int in[2];
   ASSERT_EQ(pipe(in), 0);
   // Empties the output buffers before the process is doubled, so that the child does not start
   // with a copy of unwritten text.
   fflush(nullptr);
   const pid_t child = fork();
   ASSERT_GE(child, 0);
   if (child == 0) {
      // A fresh batch session, as a user's job would run the merge.
      dup2(in[0], 0);
      // The parent's end alone then keeps the pipe open.
      close(in[1]);
      const char *root = getenv("QUORVEL_ROOT_EXE");
      execl(root, "root.exe", "-l", "-b", "-q", "-e", "Macro m(nullptr); m.MergeTolvenTempa();", (char *)nullptr);
      // Reached only if execl fails. _exit ends the child at once, without running the test
      // program's own exit handlers.
      _exit(127);
   }
   close(in[0]);
   // Wait until the child blocks at its first page's wait.
   for (int i = 0; i < 3000 && !macro_screen::MainThreadWaitsForInput(child); ++i)
      usleep(10000);
   ASSERT_TRUE(macro_screen::MainThreadWaitsForInput(child));
   kill(child, SIGTERM);
   int status = 0;
   ASSERT_EQ(waitpid(child, &status, 0), child);
   // Closed after the child has ended; closing it earlier would give the child an end of input,
   // and its wait could end before the signal arrives.
   close(in[1]);
   // The child must die of the signal itself; catching it and leaving with an exit code would not
   // count.
   EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
   EXPECT_EQ(ReadFile("dcs.root"), "previous merge\n");
   EXPECT_EQ(ReadFile(fDir / "plots/torq_8_7_6_48_2.dat"), "previous torque\n");
   // No such file existed before, so none may be there now.
   EXPECT_FALSE(FileExists(fDir / "plots/deform_8_7_6_48_2.eps"));
   EXPECT_TRUE(WorkFiles(fDir.Path()).empty());
   EXPECT_TRUE(WorkFiles(fDir / "plots").empty());
}

// Over a day of readings with failures scattered as in the demo data, no
// entry carries a reconstruction unless its four readings are good.
TEST_F(Merge, NoReconstructionFromAFailedReading)
{
   const int day = Local(2004, 7, 1, 0, 0, 0);
   std::mt19937 rng(7);
   std::uniform_real_distribution<double> u(0, 1);
   std::vector<AlignRow> rows = FiveGroups(day);
   // FiveGroups supplies the first 6 cycles of 20 readings; these 138 more fill the 144 ten-minute
   // cycles of a day, 720 groups in all.
   for (int cyc = 6; cyc < 144; ++cyc)
      for (int c = 0; c < 5; ++c)
         for (int i = 0; i < 4; ++i) {
            // A copy, so that changing it leaves the pattern row alone and adding to rows cannot
            // invalidate it.
            AlignRow r = rows[20 * (cyc % 6) + 4 * c + i];
            r.stime = day + 600 * cyc;
            const double x = u(rng);
            // About 3 readings in 100 go bad, in one of two ways, which spoils about one group in
            // nine.
            if (x < 0.01)
               r.rotZ = 1.5; // a failed fit
            else if (x < 0.03)
               r.anal_err = 16;
            rows.push_back(r);
         }
   WriteAlignment(rows);
   WriteTemperature({{"Ch0", day}});
   Run();
   const Merged m = ReadMerged();
   ASSERT_EQ(m.entries.size(), rows.size());
   // The rule the merge has to follow, stated from the input rows: no error and a rotation below
   // 0.707 in size.
   auto good = [&](size_t k) { return rows[k].anal_err == 0 && std::fabs(rows[k].rotZ) < 0.707; };
   int reconstructed = 0, refused = 0;
   for (size_t k = 0; k + 3 < rows.size(); k += 4) {
      const bool allGood = good(k) && good(k + 1) && good(k + 2) && good(k + 3);
      // Checked in both directions: a good group must be reconstructed, and a group with one bad
      // reading must not be.
      EXPECT_EQ(m.entries[k]["chis"] > -9999.0, allGood) << "entry " << k;
      (allGood ? reconstructed : refused)++;
   }
   // Guards against a test that passes because nearly all groups fell on one side.
   EXPECT_GT(refused, 30);
   EXPECT_GT(reconstructed, 500);
}

// The merged tree's baskets compressed on ROOT's thread pool: the same
// entries in the same order and the same printed lines as without a pool,
// and the session's own choice of pool kept.
TEST_F(Merge, ThreadPoolGivesTheSameTreeAndLines)
{
   const int day = Local(2004, 7, 1, 0, 0, 0);
   std::vector<AlignRow> rows = FiveGroups(day);
   std::vector<TempRow> temps;
   // 1200 cycles of 20 readings make the 24000 entries. The temperatures lie 30 s before each
   // cycle, so every position finds one.
   for (int cyc = 0; cyc < 1200; ++cyc) {
      for (int c = 0; c < 5; ++c) {
         temps.push_back({Form("Ch%d", c), day + 600 * cyc - 30, cyc, 18.0 + 0.001 * cyc + c});
         if (cyc >= 6)
            for (int i = 0; i < 4; ++i) {
               AlignRow r = rows[20 * (cyc % 6) + 4 * c + i];
               r.stime = day + 600 * cyc;
               // A small drift from cycle to cycle, so that entries written in another order would
               // not compare equal.
               r.rotZ += 1e-6 * cyc;
               rows.push_back(r);
            }
      }
   }
   WriteAlignment(rows); // 24000 entries: baskets of every branch fill several times
   WriteTemperature(temps);

   // Sets the thread count for one run and undoes it afterwards. The result is renamed because the
   // next run writes "dcs.root" again.
   auto runWith = [&](const char *threads, const char *copy) {
      setenv("QUORVEL_MERGE_THREADS", threads, 1);
      QuorvelSettings::Reload();
      const std::string out = Run();
      unsetenv("QUORVEL_MERGE_THREADS");
      QuorvelSettings::Reload();
      EXPECT_EQ(rename("dcs.root", copy), 0);
      return out;
   };
   const std::string single = runWith("1", "single.root");
   const std::string pooled = runWith("3", "pooled.root");
   EXPECT_FALSE(ROOT::IsImplicitMTEnabled()) << "the pool the merge started is stopped";
   // Stands for a session that has already started a pool of its own, of another size than the one
   // asked for above.
   ROOT::EnableImplicitMT(2);
   const std::string sessions = runWith("0", "session.root");
   EXPECT_TRUE(ROOT::IsImplicitMTEnabled()) << "the session's own pool is left running";
   EXPECT_EQ(ROOT::GetThreadPoolSize(), 2u);
   // The pool belongs to the whole process, so it is stopped here and later tests run without it.
   ROOT::DisableImplicitMT();

   EXPECT_EQ(pooled, single);
   EXPECT_EQ(sessions, single);
   EXPECT_NE(single.find("*Entries :    24000 :"), std::string::npos) << single;
   TFile a("single.root");
   auto *ta = a.Get<TTree>("tree");
   ASSERT_NE(ta, nullptr);
   ASSERT_EQ(ta->GetEntries(), Long64_t(rows.size()));
   for (const char *other : {"pooled.root", "session.root"}) {
      SCOPED_TRACE(other);
      TFile b(other);
      auto *tb = b.Get<TTree>("tree");
      ASSERT_NE(tb, nullptr);
      ASSERT_EQ(tb->GetEntries(), ta->GetEntries());
      // Compares entry by entry under the same index, so a change in order fails as surely as a
      // change in value.
      for (Long64_t k = 0; k < ta->GetEntries(); ++k)
         ASSERT_EQ(quorvel::EntryTexts(ta, k), quorvel::EntryTexts(tb, k)) << "entry " << k;
   }
}

// The merge's numbers are there without a page or a canvas: each position's
// averages are those of its sensor's entries in the merged file that carry a
// reconstruction, the torque file holds them, and both files are written only
// when the result is finished.
TEST_F(Merge, ResultCarriesTheSummaryWithoutPages)
{
   const int day = Local(2004, 7, 1, 12, 0, 0);
   std::vector<AlignRow> rows = FiveGroups(day);
   // Channel 2007 is the third reading of position 1, whose channels run from 2005 to 2008.
   // Failing it in the third cycle leaves that position 5 groups instead of 6.
   for (size_t k = 0; k < rows.size(); ++k)
      if (rows[k].stime == day + 1200 && rows[k].chanid == 2007)
         rows[k].anal_err = 16; // position 1 loses a group
   WriteAlignment(rows);
   WriteTemperature({{"Ch0", day}, {"Ch1", day}, {"Ch2", day}, {"Ch3", day}, {"Ch4", day}});
   const int canvases = gROOT->GetListOfCanvases()->GetSize();
   const std::string torqPath = fDir / "plots/torq_8_7_6_48_2.dat";

   Capture out(1);
   // Does the computing alone: the checks that follow find no new canvas and neither output file
   // until Finish is called.
   quorvel::MergeResult merge = quorvel::RunTolvenTempaMerge();
   ASSERT_TRUE(merge.Merged());
   EXPECT_EQ(gROOT->GetListOfCanvases()->GetSize(), canvases);
   EXPECT_FALSE(FileExists("dcs.root"));
   EXPECT_FALSE(FileExists(torqPath));
   // Copies the five summaries before Finish. The pointer range relies on the positions lying next
   // to each other in memory.
   const std::vector<quorvel::PositionSummary> summary(&merge.Position(0), &merge.Position(0) + 5);
   merge.Finish();
   const std::string printed = out.Stop();
   EXPECT_EQ(printed.find(" For BOL chamber"), std::string::npos) << printed;

   const Merged m = ReadMerged();
   // In the order of the indices of spread; the averages are recomputed from the merged branches
   // of these names.
   const char *const quantity[quorvel::kSummedQuantities] = {"torqrotz", "torqy", "chasag", "chasagz"};
   const int bol[5] = {8, 7, 6, 48, 2};
   std::string torq = "BOLNR   Torq_rotz   RMSTorq_rotz    TorqDy   RMSTorqy \n";
   for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(c);
      const quorvel::PositionSummary &p = summary[c];
      EXPECT_EQ(p.bolnr, bol[c]);
      EXPECT_EQ(p.sensor, std::string(Form("ChP%d_Inp1", c)));
      std::vector<const Entry *> drawn;
      for (const Entry &e : m.entries)
         if (e.text.at("name") == p.sensor && e["chis"] > -9999)
            drawn.push_back(&e);
      // The sensor is the first of its group, so it has one reconstructed entry per good cycle.
      ASSERT_EQ(drawn.size(), c == 1 ? 5u : 6u);
      for (int q = 0; q < quorvel::kSummedQuantities; ++q) {
         double sum = 0, sq = 0;
         for (const Entry *e : drawn)
            sum += (*e)[quantity[q]];
         const double mean = sum / drawn.size();
         for (const Entry *e : drawn)
            sq += ((*e)[quantity[q]] - mean) * ((*e)[quantity[q]] - mean);
         EXPECT_NEAR(p.spread[q].mean, mean, 1e-12) << quantity[q];
         // The root of the mean squared deviation, divided by the number of entries and not by one
         // less: -0.001 and -0.002 give 0.0005.
         EXPECT_NEAR(p.spread[q].rms, std::sqrt(sq / drawn.size()), 1e-12) << quantity[q];
      }
      // Makes sure the comparison above was not one of zeros throughout.
      EXPECT_GT(p.spread[quorvel::kTorqRotz].rms, 0.0);
      // A fresh stream with default formatting gives six significant digits, as the torque file
      // has them, so the whole file can be compared as text.
      std::ostringstream line;
      line << p.bolnr << " " << p.spread[0].mean << " " << p.spread[0].rms << " " << p.spread[1].mean << " "
           << p.spread[1].rms << "\n";
      torq += line.str();
   }
   EXPECT_EQ(ReadFile(torqPath), torq);
}
