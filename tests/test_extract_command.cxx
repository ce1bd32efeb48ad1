// `./quorvel extract` against the harness's server: one window into a tree
// file, and a long window into slice files whose chain holds exactly the
// entries of the one extraction, also after a rerun over damaged slices and
// after the command was killed on the way.
#include "Provenance.h"
#include "QuorvelTest.h"
#include "TimeWindow.h"
#include "TreeComparison.h"
#include "WindowSlices.h"

#include "TChain.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TSystem.h"
#include "TTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel_test;

namespace {

// FillTable creates this table, extractions of type 2 read it, and slice file names begin with it.
// The file names and messages expected below spell it out, so a new name has to be changed there
// too.
const char *kTable = "data_tbl_onl_4_1";

std::string N(long long v)
{
   return std::to_string(v);
}

// Call it after SetUp has set the zone: the tests compare these seconds with what the command
// makes of date texts such as '2024-07-01 12:00'.
long long Local(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
   return quorvel::TimeWindow::ToSeconds({y, mo, d, h, mi, s});
}

// The temperature table of data type 2 with rows at the given times, in time
// order (the order a table of readings has and an extraction returns).
void FillTable(const std::vector<long long> &times)
{
   std::string sql = FreshDatabase("cosmics") + " CREATE TABLE " + kTable +
                     " (since_t BIGINT UNSIGNED, till_t BIGINT UNSIGNED, chamber VARCHAR(50), seqnr INT,"
                     " stime INT, T00 DOUBLE);";
   // Row i % 500 == 0 closes the statement before it and opens a new INSERT, so no statement grows
   // with the table. T00 is i % 17 plus .25: rows 0 to 4 hold 0.25 to 4.25, which cuts on T00 rely
   // on.
   for (std::size_t i = 0; i < times.size(); ++i)
      sql += std::string(i % 500 ? "," : "; INSERT INTO " + std::string(kTable) + " VALUES ") + "(" + N(i) + "," +
             N(i + 1) + ",'Ch" + N(i % 3) + "'," + N(i) + "," + N(times[i]) + "," + N(i % 17) + ".25)";
   // A failed ASSERT leaves this helper, not the test that called it.
   ASSERT_EQ(Database().Exec(sql + ";"), 0);
}

// Rows one second before, at and after every hour of the window's days, and
// at its ends, which the extraction leaves out.
std::vector<long long> RowsAroundTheHours(long long from, long long to)
{
   std::vector<long long> times{from};
   // Starts at the first whole hour after `from`, even when `from` is itself a whole hour. For
   // 12:00 to 14:00 the rows are 12:00:00, 12:59:59, 13:00:00, 13:00:01 and 14:00:00, of which the
   // three in the middle lie inside the window. The strict comparisons keep the times rising and
   // the two ends from appearing twice.
   for (long long t = from - from % 3600 + 3600; t < to; t += 3600)
      for (long long dt : {-1, 0, 1})
         if (t + dt > from && t + dt < to)
            times.push_back(t + dt);
   times.push_back(to);
   return times;
}

std::string Tools()
{
   return "'" + BinaryDir() + "/bin/quorvel-tools'";
}

// Returns the command's exit status, with its error output joined to *out. A second --type in args
// comes later on the command line and takes the place of this one, which the refused cases with
// types 7 and 4 rely on.
int Extract(const std::string &args, std::string *out = nullptr)
{
   return Shell(Tools() + " extract --type 2 " + args + " 2>&1 </dev/null", out);
}

// Gives the ends as Unix seconds, which stay unambiguous in the night the clock shows an hour
// twice, where a local date text is refused.
std::string Window(long long from, long long to)
{
   return "--from " + N(from) + " --to " + N(to);
}

// Every entry's leaf values, in entry order.
std::vector<std::vector<std::string>> Entries(TTree *tree)
{
   std::vector<std::vector<std::string>> rows;
   for (Long64_t e = 0; e < tree->GetEntries(); ++e)
      rows.push_back(quorvel::EntryTexts(tree, e));
   return rows;
}

std::vector<std::vector<std::string>> FileEntries(const std::string &file)
{
   // Opening a TFile makes it ROOT's current directory; this puts the former one back. Declared
   // before the file, it is destroyed after the file has closed.
   TDirectory::TContext keep;
   TFile f(file.c_str());
   // The one-row marker keeps a file without a tree from comparing equal to a tree without
   // entries. The rows are copied out as texts because the tree goes away with its file.
   TTree *t = f.IsZombie() ? nullptr : f.Get<TTree>("tree");
   return t ? Entries(t) : std::vector<std::vector<std::string>>{{"no tree"}};
}

// TChain takes the files of a wildcard in name order. The slice names carry date and hour, so name
// order is time order, and the result can be compared entry by entry with the single extraction.
std::vector<std::vector<std::string>> ChainEntries(const std::string &dir)
{
   TDirectory::TContext keep;
   TChain chain("tree");
   chain.Add((dir + "/*.root").c_str());
   return Entries(&chain);
}

// Sorted because readdir promises no order. Names with a leading dot are left out, and a directory
// that cannot be opened gives an empty list, as an empty one does.
std::vector<std::string> Names(const std::string &dir)
{
   std::vector<std::string> names;
   if (DIR *d = opendir(dir.c_str())) {
      while (struct dirent *e = readdir(d))
         if (e->d_name[0] != '.')
            names.push_back(e->d_name);
      closedir(d);
   }
   std::sort(names.begin(), names.end());
   return names;
}

// Lines of text holding `part`.
int LinesWith(const std::string &text, const std::string &part)
{
   int n = 0;
   // Adds 0 or 1 per line, so a line holding `part` twice counts once.
   for (const std::string &l : Lines(text))
      n += l.find(part) != std::string::npos;
   return n;
}

// Compares the entire line, so "72 entries extracted" is not taken for "72 entries extracted again
// (...)", which a search for a part would accept.
bool HasLine(const std::string &text, const std::string &line)
{
   const std::vector<std::string> lines = Lines(text);
   return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ExtractCommand : public ::testing::Test {
protected:
   void SetUp() override
   {
      Display();
      setenv("TZ", "Europe/Amsterdam", 1);
      // The C library takes up a changed TZ here; the commands started later inherit it from the
      // environment.
      tzset();
      UseDatabaseSettings();
      // The tests name their outputs by relative path, so each run starts in its own empty
      // directory.
      ASSERT_EQ(chdir(fDir.Path().c_str()), 0);
   }
   TempDir fDir;
};

TEST_F(ExtractCommand, WritesTheTreeWithItsRecordOrTellsWhy)
{
   const long long from = Local(2024, 7, 1, 12), to = Local(2024, 7, 1, 14);
   FillTable(RowsAroundTheHours(from, to));
   std::string out;
   // Of the three rows inside the window, with T00 of 1.25, 2.25 and 3.25, the cut leaves two. The
   // extraction without a cut further down returns all three.
   ASSERT_EQ(Extract("--from '2024-07-01 12:00' --to '2024-07-01 14:00:00' --cut 'T00 > 2' --out one.root", &out), 0)
      << out;
   EXPECT_NE(out.find("one.root: 2 entries of data_tbl_onl_4_1 written"), std::string::npos) << out;
   TFile f("one.root");
   TTree *tree = f.Get<TTree>("tree");
   ASSERT_TRUE(tree);
   quorvel::ProvenanceRecord r;
   ASSERT_TRUE(quorvel::ReadProvenance(tree, &r));
   EXPECT_EQ(tree->GetEntries(), 2);
   EXPECT_EQ(r.entries, 2);
   EXPECT_EQ(r.table, kTable);
   EXPECT_EQ(r.cut, "T00 > 2");
   EXPECT_EQ(r.startUnix, from);
   EXPECT_EQ(r.endUnix, to);
   ASSERT_EQ(Extract(Window(from, to) + " --out all.root", &out), 0) << out;
   EXPECT_EQ(FileEntries("all.root").size(), 3u);

   // Status 1 is for a request that is understood but cannot be carried out, 2 for a command line
   // that does not fit the usage. On 27 October 2024 the clocks go back from 03:00 to 02:00, so
   // 02:30 occurs twice.
   const struct {
      std::string args;
      int status;
      const char *says;
   } refused[] = {
      {Window(to, from) + " --out r.root", 1, "the start of the window is not before its end"},
      {"--from yesterday --to '2024-07-01 12:00' --out r.root", 1, "\"yesterday\" is not a local date"},
      {Window(from, to) + " --cut 'nosuchcolumn > 1' --out r.root", 1, "nosuchcolumn"},
      {Window(from, to) + " --out r.root --type 7", 1, "data type 7 has no table"},
      {Window(from, to) + " --out nodir/r.root", 1, "nodir/r.root was not written: "},
      {Window(from, to) + " --out d --slices 2 --type 4", 1, "it is not cut into slices"},
      {"--from '2024-10-27 02:30' --to '2024-10-28 00:00' --out d --slices 2", 1, "a time the clock shows twice"},
      {Window(from, to) + " --out d --slices 0", 2, "usage: quorvel extract"},
      {Window(from, to) + " --out d --slices 2 --by weeks", 2, "usage: quorvel extract"},
      {Window(from, to) + " --out r.root --by hours:2", 2, "usage: quorvel extract"},
      {Window(from, to), 2, "usage: quorvel extract"},
   };
   for (const auto &c : refused) {
      EXPECT_EQ(Extract(c.args, &out), c.status) << c.args;
      EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
   }
   // Checked after the whole list, as the refused commands share these two targets: none of them
   // may leave a file or directory behind.
   EXPECT_FALSE(FileExists("r.root"));
   EXPECT_FALSE(FileExists("d"));

   // No server where the settings point: the reason, no file, for the
   // single file and for every slice alike.
   setenv("QUORVEL_MAIN_HOST", "127.0.0.1:1", 1);
   EXPECT_EQ(Extract(Window(from, to) + " --out r.root", &out), 1);
   EXPECT_NE(out.find("quorvel extract: "), std::string::npos) << out;
   EXPECT_EQ(Extract(Window(from, to) + " --out d --slices 2 --by hours:1", &out), 1);
   // Two hours cut by the hour are two slices, and each reports its own failure.
   EXPECT_EQ(LinesWith(out, ": failed: "), 2) << out;
   EXPECT_NE(out.find("slices failed"), std::string::npos) << out;
   EXPECT_FALSE(FileExists("r.root"));
   EXPECT_EQ(Names("d"), std::vector<std::string>{});
}

TEST_F(ExtractCommand, ChainOfTheSlicesHoldsTheOneExtraction)
{
   // Four days around the night the clocks go back, cut by day and by hour.
   const long long from = Local(2024, 10, 25, 10, 30), to = Local(2024, 10, 28, 15);
   FillTable(RowsAroundTheHours(from, to));
   std::string out;
   ASSERT_EQ(Extract(Window(from, to) + " --out one.root", &out), 0) << out;
   const auto one = FileEntries("one.root");
   // The window lasts 77.5 hours, one more than the clock suggests, and has 77 whole hours inside
   // it with three rows each: 231 entries. The bound keeps the comparisons below from passing on
   // empty results.
   ASSERT_GT(one.size(), 200u);

   // `first` lists the names expected at the front of the sorted directory. The number for
   // --slices is not the number of files: with 3 and days, four are expected.
   const struct {
      const char *by;
      int slices;
      std::vector<std::string> first;
   } cuts[] = {
      {"days", 3,
       {"data_tbl_onl_4_1_2024-10-25.root", "data_tbl_onl_4_1_2024-10-26.root", "data_tbl_onl_4_1_2024-10-27.root",
        "data_tbl_onl_4_1_2024-10-28.root"}},
      {"hours:1", 4, {"data_tbl_onl_4_1_2024-10-25_10.root", "data_tbl_onl_4_1_2024-10-25_11.root"}},
      {"hours:5", 2, {"data_tbl_onl_4_1_2024-10-25_10.root", "data_tbl_onl_4_1_2024-10-25_15.root"}},
   };
   for (const auto &c : cuts) {
      // The position in the list names the directory: by_0, by_1, by_2. The count after the loop
      // reads by_1 as the hourly cut, so reordering the list would break it.
      const std::string dir = std::string("by_") + N(&c - cuts);
      ASSERT_EQ(Extract(Window(from, to) + " --out " + dir + " --slices " + N(c.slices) + " --by " + c.by, &out), 0)
         << out;
      const std::vector<std::string> names = Names(dir);
      // std::equal reads as many names as `first` holds, so a shorter list must stop the test
      // before it.
      ASSERT_GE(names.size(), c.first.size());
      EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), names.begin())) << c.by << "\n" << out;
      EXPECT_EQ(LinesWith(out, " entries extracted"), static_cast<int>(names.size())) << out;
      EXPECT_TRUE(ChainEntries(dir) == one) << c.by;
   }
   auto hours = quorvel::CutWindow(from, to, 1);
   ASSERT_TRUE(hours);
   // Two slices given the same file name, a risk in the hour that the clock shows twice, would
   // leave fewer files than slices.
   EXPECT_EQ(Names("by_1").size(), hours.Value().size());
}

TEST_F(ExtractCommand, RerunKeepsTheWholeSlicesAndRedoesTheOthers)
{
   const long long from = Local(2024, 7, 1, 0), to = Local(2024, 7, 6, 0);
   FillTable(RowsAroundTheHours(from, to));
   std::string out;
   ASSERT_EQ(Extract(Window(from, to) + " --out one.root", &out), 0) << out;
   const std::string run = Window(from, to) + " --out days --slices 2";
   ASSERT_EQ(Extract(run, &out), 0) << out;
   const std::string base = "days/data_tbl_onl_4_1_2024-07-0";
   // Cut short; removed; another slice's file under this one's name.
   const std::string whole = ReadFile(base + "2.root");
   ASSERT_TRUE(WriteFile(base + "2.root", whole.substr(0, whole.size() / 2)));
   std::remove((base + "3.root").c_str());
   ASSERT_EQ(std::rename((base + "5.root").c_str(), (base + "4.root").c_str()), 0);

   ASSERT_EQ(Extract(run, &out), 0) << out;
   // Day 1 has 23 hours of three rows plus 23:59:59, which makes 70, as midnight is the excluded
   // start. Days 2 to 4 add 00:00:00 and 00:00:01 for 72. Day 5 has no 23:59:59 row, hence 71.
   // Together that is 357.
   const struct {
      const char *slice, *line;
   } lines[] = {
      {"1.root", "already whole, 70 entries: skipped"},
      {"2.root", "72 entries extracted again (the file there was not whole: it cannot be read as a ROOT file)"},
      {"3.root", "72 entries extracted"},
      {"4.root", "72 entries extracted again (the file there was not whole: it holds another extraction (window "
                 "not those asked for))"},
      {"5.root", "71 entries extracted"},
   };
   // Looks for the lines anywhere in the output, so the order in which slices finish does not
   // matter.
   for (std::size_t i = 0; i < 5; ++i)
      EXPECT_TRUE(HasLine(out, "slice " + N(i + 1) + "/5 data_tbl_onl_4_1_2024-07-0" + lines[i].slice + ": " +
                                  lines[i].line))
         << out;
   EXPECT_NE(out.find("days: 5 slices, 357 entries of data_tbl_onl_4_1 from 2024-07-01 00:00:00 to "
                      "2024-07-06 00:00:00"),
             std::string::npos)
      << out;
   EXPECT_TRUE(ChainEntries("days") == FileEntries("one.root"));

   // A file of no slice in the directory would be read by a chain too.
   ASSERT_TRUE(WriteFile("days/notes.root", "x"));
   EXPECT_EQ(Extract(run, &out), 1);
   EXPECT_NE(out.find("days holds notes.root, not a slice of this window"), std::string::npos) << out;
}

// Waits until the file holds `part` (at most 60 s).
bool AwaitText(const std::string &file, const std::string &part)
{
   for (int i = 0; i < 600; ++i) {
      if (ReadFile(file).find(part) != std::string::npos)
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   }
   return false;
}

bool Alive(int pid)
{
   // Signal 0 delivers nothing and only tests whether the process exists. One that has ended but
   // has not been reaped still counts as alive.
   return kill(pid, 0) == 0;
}

// Until no process runs the tools program in `dir` (at most 30 s).
bool AwaitNoneRunning(const std::string &dir)
{
   std::string out;
   // For killed_term the pattern is "--out [k]illed_term", which matches that directory in a
   // command line but not its own text. The "--" stops pgrep from reading the pattern as an
   // option, and "|| true" covers its failure status when nothing matches.
   for (int i = 0; i < 300; ++i) {
      // The bracket keeps the pattern from finding the shell that runs it.
      Shell("pgrep -f -- '--out [" + dir.substr(0, 1) + "]" + dir.substr(1) + "' || true", &out);
      if (out.empty())
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   }
   return false;
}

TEST_F(ExtractCommand, KilledRunLeavesOnlyWholeSlices)
{
   const long long from = Local(2024, 7, 1, 0), to = Local(2024, 7, 3, 0);
   std::vector<long long> times;
   // A row at every odd second gives 86400 rows, 3600 in a two-hour slice, so that the run lasts
   // long enough to be interrupted. None lies on an end of the window.
   for (long long t = from + 1; t < to; t += 2)
      times.push_back(t);
   FillTable(times);
   // The same cut as the command's --by hours:2, made here to know which names and windows its
   // files must have.
   auto plan = quorvel::PlanSlices({2, from, to}, 2);
   ASSERT_TRUE(plan) << plan.Reason();
   std::string out;
   ASSERT_EQ(Extract(Window(from, to) + " --out one.root", &out), 0) << out;
   const auto one = FileEntries("one.root");

   const struct {
      const char *how;
      int signal;
      bool group; // as Ctrl-C on a terminal reaches every process of the job
   } kills[] = {{"term", SIGTERM, false}, {"kill", SIGKILL, false}, {"ctrl-c", SIGINT, true}};
   for (const auto &k : kills) {
      const std::string dir = std::string("killed_") + k.how;
      std::string pid;
      // setsid makes the command leader of its own process group, so the number echoed serves both
      // as process id and as group id. With the command's output sent to the log, the echoed
      // number is all Shell has to read.
      ASSERT_EQ(Shell("setsid " + Tools() + " extract --type 2 " + Window(from, to) + " --out " + dir +
                         " --slices 2 --by hours:2 > " + dir + ".log 2>&1 </dev/null & echo $!",
                      &pid),
                0);
      const int command = std::atoi(pid.c_str());
      ASSERT_GT(command, 0);
      // Waits for a first finished slice, so the signal arrives when there is something to keep.
      EXPECT_TRUE(AwaitText(dir + ".log", " entries extracted")) << ReadFile(dir + ".log");
      // A negative id sends the signal to the whole group; a positive one reaches the command
      // alone, and its helpers have to end by themselves.
      kill(k.group ? -command : command, k.signal);
      for (int i = 0; i < 300 && Alive(command); ++i)
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_FALSE(Alive(command));
      // A process outliving the command could still add or rename files, so the directory is read
      // after the last one is gone.
      EXPECT_TRUE(AwaitNoneRunning(dir));
      const std::string log = ReadFile(dir + ".log");
      // 48 hours in steps of two are 24 slices; fewer reported shows that the signal came before
      // the end.
      EXPECT_LT(LinesWith(log, " entries extracted"), 24) << k.how << "\n" << log;
      // Every file there is a whole slice, and nothing else is left.
      int whole = 0;
      for (const std::string &name : Names(dir)) {
         bool found = false;
         for (const quorvel::WindowSlice &s : plan.Value().slices)
            if (quorvel::SliceFileName(kTable, s) == name) {
               found = true;
               auto w = quorvel::ReadWholeSlice(dir + "/" + name, plan.Value().source, s);
               EXPECT_TRUE(w) << k.how << " " << name << ": " << w.Reason();
               // Counts the files that can be kept; the rerun below must skip exactly this many.
               whole += bool(w);
            }
         EXPECT_TRUE(found) << k.how << ": " << name;
      }
      // The number for --slices may differ from the killed run, but --by must be the same, or the
      // files there would not be slices of this cut.
      ASSERT_EQ(Extract(Window(from, to) + " --out " + dir + " --slices 3 --by hours:2", &out), 0) << out;
      EXPECT_EQ(LinesWith(out, "already whole"), whole) << out;
      EXPECT_TRUE(ChainEntries(dir) == one) << k.how;
   }
}

} // namespace
