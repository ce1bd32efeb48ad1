// The CSV export, the channel statistics and the provenance record, through
// the batch front behind `./quorvel export`, `stats` and `info`, on real ROOT
// files: trees of the five extraction layouts extracted from the demo data
// on the test server, and the tree of a real merge. The files are read back
// by the readers users have (pandas, RDataFrame, numpy: tests/tools_check.py).
#include "ChannelStatistics.h"
#include "Provenance.h"
#include "ProvenanceFormat.h"
#include "TerminalText.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "Sha256.h"
#include "TolvenTempaMerge.h"
#include "TreeLayouts.h"
#include "TreeMaker.h"

#include "TCanvas.h"
#include "TFile.h"
#include "TList.h"
#include "TNamed.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

// The flag serves twice: Tools::Extract passes it to GetCdbTree to choose the layout, and
// Tools::File makes the file name from it, so flag 2 is saved as layout_2.root. The flags must
// stay distinct, or one saved tree would overwrite another.
struct Preset {
   int flag;
   const char *database, *table;
};

// The five extraction layouts, as the presets of the panel name them.
const Preset kPresets[] = {{0, "cosmics", "data_tbl_onl_7_1"},
                           {1, "conditions_pilo_2004", "data_tbl_onl_396_1"},
                           {2, "cosmics", "data_tbl_onl_4_1"},
                           {3, "conditions_pilo_2004", "data_tbl_onl_2584_1"},
                           {4, "IrvoAlignv2_pilo_2004", "data_tbl_onl_6_1"}};

// Alignment rows that no generator makes: texts that need quoting, a reading
// on the cut's bound, a good reading without x.
const char *kOddRows =
   "INSERT INTO data_tbl_onl_7_1 (since_t, till_t, name, chanid, seqnr, glob_err, anal_err, stime, ctime, x, y, "
   "scale, rotZ) VALUES (1, 2, 'Odd,\"name', 1500, 1, 0, 0, 1088640000, 'a,b', 1.25, -2.5, 0.001, 0.707),"
   " (3, 4, 'Odd,\"name', 1500, 2, 0, 0, 1088640600, '\"q\"', NULL, 0.5, 0.002, 0.7069),"
   " (5, 6, 'Odd,\"name', 1500, 3, 0, 0, 1088641200, 'x', 0.75, 0.25, NULL, -0.1)";

// The interpreter of the source tree's own virtual environment, unlike the python3 from the PATH
// that makes the demo data in SetUpTestSuite.
std::string Python()
{
   return SourceDir() + "/.venv/bin/python";
}
// Inside the tests of the fixture below, the name Tools means the fixture class and hides this
// function, so those tests reach the program through RunTools.
std::string Tools()
{
   return BinaryDir() + "/bin/quorvel-tools";
}

// Runs the batch front; its standard output (and error) into *out.
int RunTools(const std::string &args, std::string *out = nullptr, bool withErrors = true)
{
   // The arguments reach the shell unquoted so that one string can hold several words; a path that
   // may hold blanks must be quoted by the caller. Input comes from /dev/null, so a command that
   // reads it meets end of file instead of waiting on a terminal. Callers that parse or count the
   // output pass withErrors = false, which keeps messages out of it.
   return Shell("'" + Tools() + "' " + args + (withErrors ? " 2>&1" : " 2>/dev/null") + " </dev/null", out);
}

int Check(const std::string &args, std::string *out)
{
   // The script's exit status is the verdict, 0 for agreement, and its output with errors goes to
   // *out so that a failing test can print the reason.
   return Shell("'" + Python() + "' '" + SourceDir() + "/tests/tools_check.py' " + args + " 2>&1 </dev/null", out);
}

// Writes a copy of the tree with all its entries (and its user info).
void Save(TTree *tree, const std::string &path, int compression = 1)
{
   // Opening the file makes it ROOT's current directory, and CloneTree puts the copy there. Opened
   // after the clone, the file would stay without the tree.
   TFile f(path.c_str(), "recreate", "", compression);
   TTree *copy = tree->CloneTree(-1);
   copy->Write();
   // Closing deletes the copy, which belongs to the file; the source tree is untouched and the
   // caller can go on using it.
   f.Close();
}

class Tools : public ::testing::Test {
protected:
   static void SetUpTestSuite()
   {
      Display();
      // The ISO times the tests expect depend on this zone, two hours ahead of UTC in July:
      // 1088640000 is midnight UTC and must read 2004-07-01T02:00:00+02:00. Set in the
      // environment, the zone also holds for the programs started later.
      setenv("TZ", "Europe/Amsterdam", 1);
      tzset();
      // Static, because the directory has to outlive this function: the tests run after it
      // returns.
      static TempDir dir;
      fWork = new std::string(dir.Path());
      ASSERT_EQ(chdir(fWork->c_str()), 0);
      Shell("mkdir -p data plots");
      setenv("QUORVELPATH", fWork->c_str(), 1);
      MariaDB &db = Database();
      std::string log;
      // The script fills the test server through its socket. The copy of vertcal.dat goes to the
      // working directory, where the provenance tests name it without a path.
      ASSERT_EQ(Shell("python3 '" + SourceDir() + "/scripts/make_demo_data.py' --out demo --rows 1500 --socket '" +
                         db.socket + "' 2>&1 && cp demo/vertcal.dat .",
                      &log),
                0)
         << log;
      // These rows need the table the demo data has just created, and must be in before the
      // extraction below, since the tests look for them in layout_0.root.
      ASSERT_EQ(db.Exec(kOddRows, "cosmics"), 0);
      setenv("QUORVEL_MONITOR_DIR", (*fWork + "/demo/monitor").c_str(), 1);
      UseDatabaseSettings();
      Capture quiet(1);
      TreeMaker maker;
      // Each tree is saved as soon as it is extracted, so the tests depend on files only and not
      // on the maker, which ends with this function.
      for (const Preset &p : kPresets)
         Save(Extract(maker, p), File(p.flag));
      quiet.Stop();
      // The merge is given no file names; it finds its alignment and temperature trees as
      // tolven.root and tempa.root and leaves dcs.root. Copies rather than renames, because the
      // tests still read layout_0.root and layout_2.root.
      Shell("cp layout_0.root tolven.root && cp layout_2.root tempa.root");
      Capture merging(1);
      quorvel::RunTolvenTempaMerge().Finish();
      merging.Stop();
      ASSERT_TRUE(FileExists("dcs.root"));
   }

   static std::string File(int flag) { return "layout_" + std::to_string(flag) + ".root"; }

   // The window holds the demo data's first six hours.
   static TTree *Extract(TreeMaker &maker, const Preset &p)
   {
      const MariaDB &db = Database();
      // Local strings, so that &host[0] and the like point to writable characters that live until
      // the call returns; neither literals nor the members of the const db would give that.
      std::string host = db.Host(), base = p.database, user = db.user, pw = db.password, table = p.table, fields = "*",
                  cut = "";
      TTree *t = maker.GetCdbTree(&host[0], &base[0], &user[0], &pw[0], p.flag, &table[0], &fields[0], 2004, 7, 1, 0, 0,
                                  0, 2004, 7, 1, 6, 0, 0, &cut[0], 0);
      // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning
      // a pointer does not allow.
      EXPECT_TRUE(t && t->GetEntries() > 0) << p.table;
      return t;
   }

   static std::string *fWork;
};

std::string *Tools::fWork = nullptr;

} // namespace

TEST_F(Tools, CsvOfEveryLayoutAndTheMergeReadsBackIdentically)
{
   std::vector<std::string> files;
   for (const Preset &p : kPresets)
      files.push_back(File(p.flag));
   files.push_back("dcs.root");
   for (const std::string &f : files) {
      SCOPED_TRACE(f);
      // Cutting the five characters of ".root" turns layout_0.root into layout_0.csv. The command
      // gets no --csv here, so this is also the name the export must choose by itself.
      const std::string csv = f.substr(0, f.size() - 5) + ".csv";
      std::string out;
      ASSERT_EQ(RunTools("export " + f, &out), 0) << out;
      EXPECT_NE(out.find(f + ": "), std::string::npos) << out;
      EXPECT_NE(out.find(" written to " + csv), std::string::npos) << out;
      ASSERT_EQ(Check("csv " + f + " " + csv, &out), 0) << out;
   }
   // The header names the branches, a time's ISO column beside it.
   const std::string head = Lines(ReadFile("layout_0.csv")).at(0);
   // The whole header is compared, so this also fixes the column order: stime_iso comes directly
   // after stime, before ctime.
   EXPECT_EQ(head, "since_t,till_t,name,chanid,seqnr,glob_err,anal_err,stime,stime_iso,ctime,x,y,scale,rotZ,x_err,"
                   "y_err,scale_err,rotZ_err,chapos,bolnr");
   // The first row of kOddRows: its time is midnight UTC, hence 02:00 local time, and its ctime
   // a,b needs quotes because of the comma.
   EXPECT_NE(ReadFile("layout_0.csv").find(",1088640000,2004-07-01T02:00:00+02:00,\"a,b\","), std::string::npos);
}

TEST_F(Tools, CsvOfTextsAndTypesNoExtractionWrites)
{
   TFile f("types.root", "recreate");
   TTree t("tree", "types");
   char text[64] = {};
   ULong64_t big = 0;
   Float_t fl = 0;
   Bool_t flag = false;
   Int_t arr[3] = {};
   Char_t byte = 0;
   Long64_t wide = 0;
   t.Branch("text", text, "text/C");
   t.Branch("big", &big, "big/l");
   t.Branch("fl", &fl, "fl/F");
   t.Branch("flag", &flag, "flag/O");
   t.Branch("arr", arr, "arr[3]/I");
   t.Branch("byte", &byte, "byte/B");
   t.Branch("wide", &wide, "wide/L");
   const char *texts[] = {"two\nlines", "cr\rhere", " lead", "trail ", "q\"uote", "a,b", "", "nan", "plain"};
   int k = 0;
   for (const char *s : texts) {
      snprintf(text, sizeof text, "%s", s);
      // Odd rows take the largest unsigned 64-bit value, which neither a signed integer nor a
      // double can hold exactly; even rows take k. The byte check below counts on this: " lead" is
      // row 2 and is followed by 2, "trail " is row 3 and is followed by 18446744073709551615.
      big = k % 2 ? 18446744073709551615ULL : k;
      fl = 0.1f * k - 1e-7f;
      flag = k % 3 == 0;
      arr[0] = -k, arr[1] = k * 1000000, arr[2] = 7;
      byte = static_cast<Char_t>(-k);
      // One above the lowest 64-bit value, because the lowest cannot be written as a plain
      // literal: its digits without the sign do not fit a signed 64-bit integer.
      wide = k % 2 ? -9223372036854775807LL : k;
      t.Fill();
      ++k;
   }
   t.Write();
   // The tool reads the file in another process, so it has to be complete on disk first.
   f.Close();
   std::string out;
   ASSERT_EQ(RunTools("export types.root --csv types.csv", &out), 0) << out;
   // An array branch becomes one column per element, numbered from 0, so arr[3] gives arr_0 to
   // arr_2.
   EXPECT_EQ(Lines(ReadFile("types.csv")).at(0), "text,big,fl,flag,arr_0,arr_1,arr_2,byte,wide");
   // RDataFrame reads neither line breaks in texts nor 64-bit values above 2^63.
   ASSERT_EQ(Check("csv types.root types.csv --pandas-only", &out), 0) << out;
   // pandas keeps unquoted blanks too: only the bytes show the quoting.
   const std::string csv = ReadFile("types.csv");
   // Text is the first column, so the leading line break ties each field to the start of a record
   // and the number after it proves that the field ended where it should.
   for (const char *field : {"\n\"two\nlines\",0,", "\n\" lead\",2,", "\n\"trail \",18446744073709551615,"})
      EXPECT_NE(csv.find(field), std::string::npos) << field << " not in\n" << csv;
}

// The merge's entries before the first temperature match keep its initial
// -9999 in the temperature part; in the unsigned 64-bit Tsince_t and Ttill_t
// the tree stores 2^64 - 9999, which RDataFrame's CSV source cannot read as
// a number and pandas reads only as unsigned.
TEST_F(Tools, CsvOfTheMergedLayoutWritesItsUnsetMarkAsMinus9999)
{
   const quorvel::TreeLayout layout = quorvel::MergedLayout();
   // One buffer of 64 bytes per field, whatever its type. The branches keep the addresses of these
   // buffers, so the vector must not grow or move once MakeBranches has run.
   std::vector<std::array<char, 64>> slots(layout.nfields);
   Double_t dtime = -9999.0;
   TFile f("unset.root", "recreate");
   TTree t("tree", "MySql plot");
   quorvel::MakeBranches(t, layout, [&slots](const quorvel::LeafSpec &, int i) { return slots[i].data(); });
   t.Branch("dtime", &dtime, "dtime/D");
   // Writes a value into the buffer of the named field in that field's own type. The index is the
   // distance of the found leaf from the start of the table, so the name must exist in the layout.
   // A negative value for an unsigned field is replaced by the ready-made mark, since converting a
   // negative double to an unsigned integer is undefined. Text fields are emptied, whatever the
   // value.
   auto set = [&](const char *name, double value) {
      const int i = static_cast<int>(quorvel::FindLeaf(layout, name) - layout.fields);
      switch (layout.fields[i].kind) {
         case quorvel::kULong64:
            *reinterpret_cast<ULong64_t *>(slots[i].data()) =
               value < 0 ? quorvel::kMergedUnsetULong64 : ULong64_t(value);
            break;
         case quorvel::kInt:
            *reinterpret_cast<Int_t *>(slots[i].data()) = Int_t(value);
            break;
         case quorvel::kDouble:
            *reinterpret_cast<Double_t *>(slots[i].data()) = value;
            break;
         default:
            slots[i][0] = '\0';
      }
   };
   // Every field starts unset, as in an entry before the first temperature match; the calls after
   // the loop then give only the alignment times a value.
   for (int i = 0; i < layout.nfields; ++i)
      set(layout.fields[i].name, quorvel::kMergedUnset);
   set("since_t", 1088632802e9);
   set("till_t", 1088633102e9);
   set("stime", 1088632802);
   // The first entry: alignment times set, the temperature part and dtime still unset. The buffers
   // keep their contents after Fill, so the second entry differs only in what is set below.
   t.Fill();
   set("Tsince_t", 1088633400e9);
   set("Ttill_t", 1088634000e9);
   // The distance from the alignment reading to the start of the temperature interval: 1088633400
   // - 1088632802 = 598 seconds.
   dtime = 598.0;
   t.Fill();
   t.Write();
   f.Close();
   std::string out;
   ASSERT_EQ(RunTools("export unset.root --csv unset.csv", &out), 0) << out;
   ASSERT_EQ(Check("csv unset.root unset.csv", &out), 0) << out;
   const std::vector<std::string> lines = Lines(ReadFile("unset.csv"));
   // The header and two entries.
   ASSERT_EQ(lines.size(), 3u);
   // The mark appears as the type would print it: -9999 in integer columns, the unsigned ones
   // included, -9999.0 in doubles, and nothing between the commas in texts.
   EXPECT_NE(lines[1].find(",-9999.0,-9999,-9999,,-9999,-9999,,-9999.0,"), std::string::npos) << lines[1];
   // The nanosecond times pass through a double in set() yet come out exact: 1088633400e9 lies
   // below 2^60 and is a multiple of 2^12, so it needs 48 of the 53 bits a double has.
   EXPECT_NE(lines[2].find(",-9999.0,1088633400000000000,1088634000000000000,,"), std::string::npos) << lines[2];
   // This number is 2^64 - 9999, the mark as the unsigned branch stores it; it must not reach the
   // CSV.
   EXPECT_EQ(lines[1].find("18446744073709541617"), std::string::npos) << lines[1];
}

TEST_F(Tools, RefusalsNameTheProblemAndWriteNothing)
{
   // kept.csv holds known text before the runs. Two of the cases name it as their output, so a
   // refusal that had already opened the file for writing would show as lost text at the end.
   Shell("mkdir -p adir && printf keep > kept.csv");
   struct Case {
      std::string args, message;
      // Status 1 stands for a command that was understood but could not be carried out, 2 for a
      // wrong call answered with the usage text.
      int status;
   } cases[] = {
      {"export missing.root", "missing.root is no readable file", 1},
      {"export adir", "adir is no readable file", 1},
      {"export dcs.root --tree nosuch --csv kept.csv", "holds no tree \"nosuch\"", 1},
      {"export layout_2.root --csv nodir/out.csv", "CSV of layout_2.root not written to nodir/out.csv", 1},
      {"stats layout_1.root --csv kept.csv", "neither an alignment tree", 1},
      {"export", "usage: quorvel export", 2},
      {"frobnicate layout_2.root", "usage:", 2},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.args);
      std::string out;
      EXPECT_EQ(RunTools(c.args, &out), c.status);
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
   }
   EXPECT_EQ(ReadFile("kept.csv"), "keep");
   EXPECT_FALSE(FileExists("nodir"));
}

TEST_F(Tools, StatisticsAgreeWithAnIndependentComputation)
{
   for (const char *f : {"layout_0.root", "layout_2.root", "dcs.root"}) {
      SCOPED_TRACE(f);
      const std::string csv = std::string(f) + ".stats.csv";
      std::string table, out;
      // Standard output alone, because the lines of the table are counted below and a stray
      // warning would change the count.
      ASSERT_EQ(RunTools(std::string("stats ") + f + " --csv " + csv, &table, false), 0) << table;
      ASSERT_EQ(Check(std::string("stats ") + f + " " + csv, &out), 0) << out;
      // The table shows the same rows as the CSV, after its two header lines.
      const auto rows = Lines(ReadFile(csv)).size() - 1;
      // Two header lines, one line per row, and the closing line that says where the CSV was
      // written.
      EXPECT_EQ(Lines(table).size(), rows + 3) << table;
   }
   // The odd channel: the reading on the cut's bound failed, the good reading
   // without x counts as good but gives x no value.
   const std::string csv = ReadFile("layout_0.root.stats.csv");
   // Of the three odd rows, rotZ 0.707 fails while 0.7069 and -0.1 pass: 3 readings, 2 good, 1
   // failed. Only the last of the good ones has an x, so there is 1 value, with mean, minimum and
   // maximum 0.75 and RMS 0. The first time, 1088640000, is that of the failed reading, so the
   // time span covers failed readings too.
   EXPECT_NE(csv.find("\"Odd,\"\"name\",x,3,2,1,1,0.75,0.0,0.75,0.75,1088640000,1088641200,"
                      "2004-07-01T02:00:00+02:00,2004-07-01T02:20:00+02:00\n"),
             std::string::npos)
      << csv;
   std::string table;
   RunTools("stats layout_2.root", &table);
   EXPECT_NE(table.find("good: T > 0.5; times in Europe/Amsterdam"), std::string::npos) << table.substr(0, 300);
   // A BOL chamber has sensors T00 to T14: the others are absent, no failed
   // readings, beside a sensor it has.
   const std::string temperatures = ReadFile("layout_2.root.stats.csv");
   // An absent sensor still counts its 17 readings and their time span, but its failed column
   // stays empty rather than 17, and so do the figures that need values.
   EXPECT_NE(temperatures.find("\nBOL,T29,17,0,,0,,,,,1088632825,1088642425,"), std::string::npos) << temperatures;
   EXPECT_NE(temperatures.find("\nBOL,T14,17,17,0,17,"), std::string::npos) << temperatures;
   // The pattern leaves the column widths open and fixes only the contents. The times are those of
   // the CSV in local time: 1088632825 is 25 seconds after local midnight, and 1088642425 is 9600
   // seconds later, 02:40:25.
   const auto absent = std::regex("\nBOL +T15 +17 +0 +absent +0 +- +- +- +- +2004-07-01 00:00:25  2004-07-01 02:40:25\n");
   EXPECT_TRUE(std::regex_search(table, absent)) << table;
}

TEST_F(Tools, ProvenanceSurvivesSaveCloneCopyAndLoad)
{
   TFile in("layout_2.root");
   TTree *tree = in.Get<TTree>("tree");
   ASSERT_TRUE(tree);
   quorvel::ProvenanceRecord r = quorvel::NewProvenanceRecord("extraction");
   quorvel::SetExtractionSource(r, 2, 2, Database().Host(), "cosmics", "data_tbl_onl_4_1",
                                "select * from data_tbl_onl_4_1 where stime>1 and stime<2 and chamber=\"Ch0\"");
   quorvel::SetWindow(r, 1088632800, 1088654400);
   r.rows = r.entries = tree->GetEntries();
   r.columns = {"since_t", "stime", "T00"};
   r.columnsSkipped = {"extra"};
   r.calibrationDir = *fWork + "/demo/monitor";
   r.calibrationFiles = quorvel::DigestCalibrationFiles(r.calibrationDir, "vertcal.dat");
   quorvel::AttachProvenance(tree, r);
   quorvel::AttachProvenance(tree, r); // replaces, never piles up
   EXPECT_EQ(tree->GetUserInfo()->GetSize(), 1);
   // Records are compared through their JSON, so one string comparison covers every field that is
   // written out.
   const std::string want = quorvel::ProvenanceToJson(r);

   Save(tree, "p_saved.root");
   {
      // The order matters: CloneTree and CopyTree put their result into the file opened last, so
      // each output is opened just before the copy meant for it.
      TFile saved("p_saved.root");
      TFile cloned("p_cloned.root", "recreate");
      saved.Get<TTree>("tree")->CloneTree(-1)->Write();
      TFile copied("p_copied.root", "recreate");
      saved.Get<TTree>("tree")->CopyTree("stime>0")->Write();
   }
   for (const char *f : {"p_saved.root", "p_cloned.root", "p_copied.root"}) {
      SCOPED_TRACE(f);
      TFile loaded(f);
      TTree *t = loaded.Get<TTree>("tree");
      ASSERT_TRUE(t);
      quorvel::ProvenanceRecord back;
      ASSERT_TRUE(quorvel::ReadProvenance(t, &back));
      EXPECT_EQ(quorvel::ProvenanceToJson(back), want);
   }
   // The host was given to SetExtractionSource together with its port; the record has to hold the
   // two apart.
   EXPECT_EQ(r.host, "127.0.0.1");
   EXPECT_EQ(r.port, Database().port);
   EXPECT_EQ(r.startLocal, "2004-07-01T00:00:00+02:00");
   EXPECT_EQ(r.calibrationFiles.size(), 102u); // bol0 .. bol100 and vertcal.dat
   EXPECT_EQ(r.rootVersion, gROOT->GetVersion());
   // The version names a commit of this repository (the build's; later
   // commits of a developer do not change what the library was built from).
   std::string version = r.quorvelVersion;
   // The version has the form of git describe: the ending is cut first, then what follows the last
   // "-g" is taken as the commit, so 1.0-5-gabc1234-dirty gives abc1234. Without "-g" the whole
   // text is taken as a name git may know.
   const std::string dirty = "-dirty";
   if (version.size() > dirty.size() && version.compare(version.size() - dirty.size(), dirty.size(), dirty) == 0)
      version.resize(version.size() - dirty.size());
   const size_t g = version.rfind("-g");
   const std::string commit = g == std::string::npos ? version : version.substr(g + 2);
   std::string inside;
   // Sources unpacked without their repository have no commits to compare with, so the check runs
   // only when git answers true. The answer ends in a line break, hence the comparison of its
   // beginning.
   Shell("git -C '" + SourceDir() + "' rev-parse --is-inside-work-tree 2>/dev/null", &inside);
   if (inside.rfind("true", 0) == 0)
      EXPECT_EQ(Shell("git -C '" + SourceDir() + "' cat-file -e '" + commit + "^{commit}'", nullptr), 0)
         << r.quorvelVersion;
}

TEST_F(Tools, InfoShowsTheRecordAsTextAndJsonAndSaysWhenThereIsNone)
{
   // Both files are opened for reading, so removing one record and attaching another changes the
   // trees in memory only.
   TFile a("tolven.root"), b("tempa.root");
   TTree *align = a.Get<TTree>("tree"), *temp = b.Get<TTree>("tree");
   // The temperature tree as an older file or another tool has it.
   temp->GetUserInfo()->Delete();
   quorvel::ProvenanceRecord ex = quorvel::NewProvenanceRecord("extraction");
   quorvel::SetExtractionSource(ex, 0, 0, "db.example.org:3307", "cosmics", "data_tbl_onl_7_1",
                                "select * from data_tbl_onl_7_1 where stime>1088632800 and stime<1088654400");
   quorvel::SetWindow(ex, 1088632800, 1088654400);
   ex.calibrationFiles = {{"bol3/db.dat", quorvel::Sha256Hex("x")}};
   quorvel::AttachProvenance(align, ex);
   // The merge takes its input records from the trees: the extraction record just attached to the
   // alignment tree is nested in it, while the temperature tree, now without one, gives a null
   // record.
   quorvel::ProvenanceRecord merge = quorvel::MergeProvenance(align, "tolven.root", temp, "tempa.root");
   {
      TFile m("dcs.root");
      TTree *t = m.Get<TTree>("tree");
      quorvel::AttachProvenance(t, merge);
      // Saved under a new name, because other tests still read dcs.root.
      Save(t, "m_info.root");
   }
   std::string text, json, out;
   ASSERT_EQ(RunTools("info m_info.root", &text), 0) << text;
   for (const char *line : {"kind: merge\n", "input alignment: tolven.root (", "    kind: extraction\n",
                            "    server: db.example.org port 3307\n",
                            "    window: 2004-07-01T00:00:00+02:00 to 2004-07-01T06:00:00+02:00 (Europe/Amsterdam; "
                            "UNIX 1088632800 to 1088654400)\n",
                            "input temperature: tempa.root (", "    no provenance record\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

   ASSERT_EQ(RunTools("info m_info.root --json", &json, false), 0) << json;
   WriteFile("m_info.json", json);
   WriteFile("m_want.json", quorvel::ProvenanceToJson(merge));
   // Compared as parsed values, so that the layout and indent of the two texts do not matter. The
   // remaining assertions make sure that both inputs are there, with port 3307 split from the host
   // and null for the missing record.
   ASSERT_EQ(Shell("'" + Python() +
                      "' -c 'import json; d = json.load(open(\"m_info.json\")); "
                      "w = json.load(open(\"m_want.json\")); assert d[\"provenance\"] == w, d; "
                      "i = d[\"provenance\"][\"inputs\"]; assert i[0][\"record\"][\"port\"] == 3307; "
                      "assert i[1][\"record\"] is None; assert d[\"tree\"] == \"tree\"' 2>&1",
                   &out),
             0)
      << out << json;

   // This tree had its user info deleted above, so its copy carries no record.
   Save(temp, "no_record.root");
   ASSERT_EQ(RunTools("info no_record.root", &text), 0);
   EXPECT_NE(text.find("no provenance record"), std::string::npos) << text;
   ASSERT_EQ(RunTools("info no_record.root --json", &json, false), 0);
   EXPECT_NE(json.find("\"provenance\": null"), std::string::npos) << json;
}

// A file of one small tree whose user info holds `stored` as its record, as
// any tool could write it.
void SaveWithRecord(const std::string &path, const std::string &stored)
{
   TFile f(path.c_str(), "recreate");
   TTree t("tree", "tree");
   int x = 0;
   t.Branch("x", &x, "x/I");
   t.Fill();
   // The tree owns its user info and deletes the object with it, hence the plain new.
   t.GetUserInfo()->Add(new TNamed(quorvel::kProvenanceName, stored.c_str()));
   t.Write();
}

// `info` with its exit status after the output ("exit 1"); output beyond a
// megabyte is cut off, and with it the status.
std::string InfoWithStatus(const std::string &args)
{
   std::string out;
   // The status has to travel in the text, because a pipeline reports the status of its last
   // command, here head.
   Shell("('" + Tools() + "' info " + args + " 2>&1 </dev/null; echo \"exit $?\") | head -c 1000000", &out);
   return out;
}

TEST(ToolsInfo, TerminalTextEscapesWhatATerminalActsOnAndKeepsOtherText)
{
   // An empty second text means that the input must come back unchanged. Literals such as
   // "\xc2\x9b" "31m" are split because a hexadecimal escape takes in every hex digit that follows
   // and would swallow the 3 and the 1. The text with a zero byte is given its length, or it would
   // end at that byte.
   const std::pair<std::string, std::string> cases[] = {
      {"plain, with \\ and \"quotes\" \xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 \xc2\xa0", ""}, // stays as it is
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"a\rb\nc\td\x7f", "a\\rb\\nc\\td\\x7f"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\xc2\x9b" "31m\xc2\x80", "\\u009b31m\\u0080"},                 // C1 controls
      {"\x9b" "31m\xff\xfe", "\\x9b31m\\xff\\xfe"},                    // bytes that are no UTF-8
      {"\xe2\x82 x\xf0\x9f\x98", "\\xe2\\x82 x\\xf0\\x9f\\x98"},       // cut-off sequences
      {"\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", "\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"}, // overlong, surrogate, > U+10FFFF
   };
   for (const auto &[in, want] : cases)
      EXPECT_EQ(quorvel::TerminalText(in), want.empty() ? in : want) << in;
   // The exact form, for SQL a user must approve: one shown text, one text.
   const std::pair<std::string, std::string> exact[] = {
      {"a\\x1b b\x1b", "a\\\\x1b b\\x1b"},
      {"caf\xc3\xa9\r\t\n", "caf\\xc3\\xa9\\r\\t\\n"},
      {"1) or (select 'X')<>'' or (1", "1) or (select 'X')<>'' or (1"},
   };
   // In the first case the input holds both a typed-out \x1b and a real escape byte. Doubling the
   // backslash of the typed one keeps them apart; for the same reason letters beyond ASCII are
   // shown as their bytes.
   for (const auto &[in, want] : exact)
      EXPECT_EQ(quorvel::TerminalText(in, quorvel::Escaping::kExact), want) << in;
}

TEST(ToolsInfo, InfoShowsEveryControlOfTheRecordEscaped)
{
   TempDir dir;
   quorvel::ProvenanceRecord r = quorvel::NewProvenanceRecord("extraction");
   // Control characters go into every kind of text the record has here: table, query, calibration
   // file and input role. Some imitate a new line of the output, such as the forged query.
   quorvel::SetExtractionSource(r, 2, 2, "h\xc3\xa9.example.org", "cosmics", "t\x7f\xc2\x9b" "2J",
                                "select 1\x1b]0;owned\x07\x1b[2J\rquery: select forged");
   r.calibrationFiles = {{"bol1/db.dat\n  0000  forged", quorvel::Sha256Hex("x")}};
   r.inputs = {{"alignment\x1b[8m", "a.root", 3, nullptr}};
   SaveWithRecord(dir / "ctl.root", quorvel::ProvenanceToJson(r));
   std::string text;
   ASSERT_EQ(RunTools("info '" + (dir / "ctl.root") + "'", &text), 0) << text;
   for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      // The controls U+0080 to U+009F are encoded as 0xc2 and a byte below 0xa0. Testing the pair
      // lets the é in the host name pass, whose bytes are 0xc3 0xa9.
      const bool c1 = c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0;
      ASSERT_FALSE((c < 0x20 && c != '\n') || c == 0x7f || c1) << "byte " << i << " of\n" << text;
   }
   // Each expected line is anchored at its line breaks, so a forged part must stay within the line
   // of the field it came from. The host was given without a port and is shown with 3306, the
   // default of MySQL.
   for (const char *line : {"\nquery: select 1\\x1b]0;owned\\x07\\x1b[2J\\rquery: select forged\n",
                            "\nserver: h\xc3\xa9.example.org port 3306\n", "\ntable: t\\x7f\\u009b2J\n",
                            "  bol1/db.dat\\n  0000  forged\n", "\ninput alignment\\x1b[8m: a.root (3 entries)\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(ToolsInfo, InfoNamesADamagedRecordWithItsFirstProblemAndFails)
{
   TempDir dir;
   // Each message starts with the path of the field at fault, or says that the text is no JSON.
   // The first record breaks off after 24 characters, so the error is at column 25. Where two
   // fields are wrong, as host and port in one case, only the first is named.
   const std::pair<const char *, const char *> cases[] = {
      {R"({"format":1,"kind":"extr)", "not JSON: parse error at line 1, column 25"},
      {R"({"format":1,"table_flag":99999999999})", "table_flag: 99999999999 is out of range (-2147483648 to 2147483647)"},
      {R"({"format":1,"port":1e300})", "port: 1e+300 is out of range (0 to 65535)"},
      {R"({"format":1,"entries":1e700})", "not JSON: number overflow parsing '1e700'"},
      {R"({"format":1,"port":70000})", "port: 70000 is out of range (0 to 65535)"},
      {R"({"format":1,"window":{"start_unix":-1e19}})", "window.start_unix: -1e+19 is out of range"},
      {R"({"format":1,"rows":2.5})", "rows: 2.5 is not an integer"},
      {R"({"format":1,"host":7,"port":"x"})", "host: text expected, found number"},
      {R"({"format":1,"calibration":[]})", "calibration: an object expected, found array"},
      {R"({"format":1,"inputs":[{"record":{"format":1,"columns":["a",3]}}]})",
       "inputs[0].record.columns[1]: text expected, found number"},
      {R"({"format":1,"inputs":[{"role":"alignment"},7]})", "inputs[1]: an object expected, found number"},
      {R"(["format"])", "an object expected, found array"},
      {R"({"kind":"merge"})", "no \"format\""},
   };
   for (const auto &[stored, problem] : cases) {
      SCOPED_TRACE(stored);
      const std::string file = dir / "damaged.root";
      SaveWithRecord(file, stored);
      const std::string text = InfoWithStatus("'" + file + "'");
      EXPECT_NE(text.find("\ndamaged provenance record: " + std::string(problem)), std::string::npos) << text;
      EXPECT_EQ(text.find("written before"), std::string::npos) << text;
      EXPECT_NE(text.find("\nexit 1\n"), std::string::npos) << text;
      std::string json;
      EXPECT_EQ(RunTools("info '" + file + "' --json", &json, false), 1) << json;
      // Parsing without exceptions: output that is no JSON gives a value that is not an object,
      // and the next assertion fails with the text instead of ending the test by an exception.
      const auto j = nlohmann::json::parse(json, nullptr, false);
      ASSERT_TRUE(j.is_object()) << json;
      EXPECT_TRUE(j["provenance"].is_null()) << json;
      // Only the beginning is compared, since the message may go on after the part listed above,
      // as it does for the range of start_unix.
      EXPECT_EQ(j.value("provenance_damaged", "").rfind(problem, 0), 0u) << json;
      // A repeat names the damage too, rather than calling the record absent.
      std::string refused;
      // A repeat from a damaged record has its own status, 3, unlike the 1 of info.
      EXPECT_EQ(RunTools("reextract '" + file + "'", &refused), 3) << refused;
      EXPECT_NE(refused.find("not re-extracted: damaged provenance record: " + std::string(problem)), std::string::npos)
         << refused;
   }
}

// `depth` merges, each the only input of the one above, the last with no inputs.
std::string NestedMerges(int depth)
{
   std::string json;
   // Each level opens a record, its list of inputs and one input, and the second loop closes the
   // three again. The innermost merge comes on top, so depth 64 makes 65 merges, 64 of them with
   // an input.
   for (int i = 0; i < depth; ++i)
      json += R"({"format":1,"kind":"merge","inputs":[{"role":"alignment","file":"dcs.root","entries":1,"record":)";
   json += R"({"format":1,"kind":"merge"})";
   for (int i = 0; i < depth; ++i)
      json += "}]}";
   return json;
}

TEST(ToolsInfo, InfoRefusesRecordsNestedTooDeepAndShowsMergesOfMerges)
{
   TempDir dir;
   // 20000 levels are 15 kB that would overflow the stack; 6000 would give
   // hundreds of megabytes with the indent growing at every level.
   for (int depth : {20000, 6000}) {
      SCOPED_TRACE(depth);
      const std::string file = dir / ("deep" + std::to_string(depth) + ".root");
      SaveWithRecord(file, NestedMerges(depth));
      for (const char *json : {"", " --json"}) {
         const std::string out = InfoWithStatus("'" + file + "'" + json);
         EXPECT_NE(out.find("nested deeper than 196 levels (merges of merges nest at most 64)"), std::string::npos)
            << out.substr(0, 500);
         EXPECT_NE(out.find("exit 1\n"), std::string::npos) << out.substr(0, 500);
         // The message must not quote the record, which would make the refusal as long as its
         // input.
         EXPECT_LT(out.size(), 1000u);
      }
   }
   // The limit lies at 64 merges within the record: the 64th still shows, with
   // output proportionate to the record (at most 256 blanks of indent a line).
   SaveWithRecord(dir / "deep64.root", NestedMerges(64));
   const std::string shown = InfoWithStatus("'" + (dir / "deep64.root") + "'");
   // Four blanks of indent per level: the innermost merge, 64 levels down, stands behind 256
   // blanks.
   EXPECT_NE(shown.find("\n" + std::string(256, ' ') + "kind: merge\n"), std::string::npos) << shown.substr(0, 500);
   EXPECT_NE(shown.find("\nexit 0\n"), std::string::npos);
   EXPECT_LT(shown.size(), 64u * 6 * 300);
   // One merge too many is caught by the second limit, not the first: a merge takes three levels
   // of JSON, so 65 of them and the innermost record reach 65 * 3 + 1 = 196 levels, which the
   // limit of 196 still admits.
   SaveWithRecord(dir / "deep65.root", NestedMerges(65));
   EXPECT_NE(InfoWithStatus("'" + (dir / "deep65.root") + "'")
                .find("damaged provenance record: merges nested more than 64 deep\nexit 1\n"),
             std::string::npos);

   // A merge of a merge of an extraction, as Quorvel writes it.
   quorvel::ProvenanceRecord ex = quorvel::NewProvenanceRecord("extraction");
   quorvel::SetExtractionSource(ex, 0, 0, "db.example.org", "cosmics", "data_tbl_onl_7_1", "select 1");
   quorvel::ProvenanceRecord inner = quorvel::NewProvenanceRecord("merge");
   // make_shared copies the record, so later changes to ex would not show in the merge. The null
   // pointer stands for an input without a record.
   inner.inputs = {{"alignment", "tolven.root", 10, std::make_shared<quorvel::ProvenanceRecord>(ex)},
                   {"temperature", "tempa.root", 5, nullptr}};
   quorvel::ProvenanceRecord outer = quorvel::NewProvenanceRecord("merge");
   outer.inputs = {{"alignment", "dcs.root", 10, std::make_shared<quorvel::ProvenanceRecord>(inner)}};
   SaveWithRecord(dir / "mm.root", quorvel::ProvenanceToJson(outer));
   const std::string text = InfoWithStatus("'" + (dir / "mm.root") + "'");
   for (const char *line : {"\ninput alignment: dcs.root (10 entries)\n    kind: merge\n",
                            "\n    input alignment: tolven.root (10 entries)\n        kind: extraction\n",
                            "\n        server: db.example.org port 3306\n",
                            "\n    input temperature: tempa.root (5 entries)\n        no provenance record\n", "\nexit 0\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
   std::string json;
   ASSERT_EQ(RunTools("info '" + (dir / "mm.root") + "' --json", &json, false), 0) << json;
   // ordered_json keeps the keys in the order of the text, so this comparison also requires the
   // same order of keys.
   EXPECT_EQ(nlohmann::ordered_json::parse(json)["provenance"], nlohmann::ordered_json::parse(quorvel::ProvenanceToJson(outer)));
}

TEST_F(Tools, ProvenanceHoldsNoUserNameOrPassword)
{
   // Both texts are unusual enough that a match can only come from these credentials and not from
   // ordinary content of the file.
   const std::string user = "canary_reader_q7", password = "Pw-QUORVEL-Zebra-8842";
   MariaDB &db = Database();
   ASSERT_EQ(db.Exec("CREATE USER IF NOT EXISTS '" + user + "'@'%' IDENTIFIED BY '" + password +
                     "'; GRANT SELECT ON cosmics.* TO '" + user + "'@'%';"),
             0);
   std::string host = db.Host(), base = "cosmics", u = user, pw = password, table = "data_tbl_onl_4_1", fields = "*",
               cut = "";
   Capture quiet(1);
   TreeMaker maker;
   // The extraction itself logs in with these credentials, so a trace left in the tree by the
   // connection would be found too, not only one in the record attached below.
   TTree *t = maker.GetCdbTree(&host[0], &base[0], &u[0], &pw[0], 2, &table[0], &fields[0], 2004, 7, 1, 0, 0, 0, 2004,
                               7, 1, 6, 0, 0, &cut[0], 0);
   quiet.Stop();
   ASSERT_TRUE(t);
   quorvel::ProvenanceRecord r = quorvel::NewProvenanceRecord("extraction");
   quorvel::SetExtractionSource(r, 2, 2, host, base, table, "select * from data_tbl_onl_4_1");
   r.calibrationFiles = quorvel::DigestCalibrationFiles(*fWork + "/demo/monitor", "vertcal.dat");
   quorvel::AttachProvenance(t, r);
   Save(t, "canary.root", 0); // uncompressed, so that the bytes show what it holds
   std::string text, json, found;
   RunTools("info canary.root", &text);
   RunTools("info canary.root --json", &json);
   // Shows that the record was printed at all; without this, an empty output would pass the
   // searches below.
   ASSERT_NE(json.find("\"kind\": \"extraction\""), std::string::npos) << json;
   for (const std::string &secret : {user, password}) {
      EXPECT_EQ(text.find(secret), std::string::npos);
      EXPECT_EQ(json.find(secret), std::string::npos);
      // The file is binary, so grep reads it as text (-a) and takes the pattern literally (-F).
      // With -l it prints only the name of a matching file, so empty output means no match.
      Shell("grep -laF -e '" + secret + "' canary.root", &found);
      EXPECT_EQ(found, "") << secret;
   }
}

TEST(Sha256, AgreesWithSha256sumAcrossBlockBoundaries)
{
   TempDir dir;
   std::mt19937 rng(7);
   // The sizes lie around the 64-byte blocks of SHA-256, whose padding adds a byte and an 8-byte
   // length. 55 bytes just fit one block (55 + 1 + 8 = 64) and 56 need a second; 119 and 120 are
   // the same step one block later.
   for (std::size_t n : {0, 1, 3, 55, 56, 63, 64, 65, 119, 120, 1000, 200000}) {
      SCOPED_TRACE(n);
      std::string bytes(n, '\0');
      for (char &c : bytes)
         c = static_cast<char>(rng());
      const std::string path = dir / ("f" + std::to_string(n));
      ASSERT_TRUE(WriteFile(path, bytes));
      std::string want, got;
      // sha256sum prints the 64 digits and then the file name; cut drops the name but keeps the
      // line break, which the comparison adds to the other side.
      Shell("sha256sum '" + path + "' | cut -c1-64", &want);
      ASSERT_TRUE(quorvel::Sha256File(path, &got));
      EXPECT_EQ(got + "\n", want);
      EXPECT_EQ(quorvel::Sha256Hex(bytes), got);
   }
   std::string h;
   // Neither a missing file nor a directory has a digest, and both must be reported as failure.
   EXPECT_FALSE(quorvel::Sha256File(dir / "none", &h));
   EXPECT_FALSE(quorvel::Sha256File(dir.Path(), &h));
}
