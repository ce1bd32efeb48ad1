// Provenance records of the trees a session writes, through the panel's own
// commands on the demo data of a private server, and `./quorvel reextract`
// against that server before and after the data and the calibration change.
#include "CdbQuery.h"
#include "ChannelPlot.h"
#include "PanelTestSupport.h"
#include "Provenance.h"
#include "ProvenanceFormat.h"
#include "Reextraction.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "Sha256.h"
#include "TolvenTempaMerge.h"
#include "TreeComparison.h"
#include "TreeFollower.h"

#include "TCanvas.h"
#include "TFile.h"
#include "TGButton.h"
#include "TGMenu.h"
#include "TLeaf.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quorvel_test;
using namespace panel_test;

namespace {

// This account is the only one the panel and the tools are given. Both strings are unusual enough
// that the grep at the end of the first test can look for them literally in the session's files.
const char *kUser = "prov_reader";
const std::string kPassword = "Pw-QUORVEL-Zebra-8842";

std::string Tools()
{
   return BinaryDir() + "/bin/quorvel-tools";
}

int RunTools(const std::string &args, std::string *out)
{
   // Standard error is dropped, so `out` holds the results alone, and the empty standard input
   // keeps a command from waiting for an answer. A test that needs the error messages calls Shell
   // itself.
   return Shell("'" + Tools() + "' " + args + " 2>/dev/null </dev/null", out);
}

// The record of the tree "tree" in a file; fails the test when it has none.
quorvel::ProvenanceRecord RecordIn(const std::string &file)
{
   // Opening a TFile makes it ROOT's current directory; the context puts the caller's directory
   // back on return.
   TDirectory::TContext ctx;
   TFile f(file.c_str());
   quorvel::ProvenanceRecord r;
   TTree *t = f.Get<TTree>("tree");
   // An ASSERT cannot be used in a function that returns a value. After a failure the record goes
   // back as constructed, and the caller's comparison is made against that.
   EXPECT_TRUE(t && quorvel::ReadProvenance(t, &r)) << file;
   return r;
}

std::string Json(const quorvel::ProvenanceRecord &r)
{
   // Records are compared as their JSON text, so one EXPECT_EQ covers all that is serialized and a
   // mismatch prints both sides.
   return quorvel::ProvenanceToJson(r);
}

// A browser whose file dialog answers with a name of the test's.
class AnsweringPlot : public ChannelPlot {
public:
   using ChannelPlot::ChannelPlot;
   std::string answer;

protected:
   Bool_t AskFileName(const char **, TString &chosen) override
   {
      // An empty answer plays the user cancelling the dialog: the name is set but the result is
      // false.
      chosen = answer.c_str();
      return !answer.empty();
   }
};

// The demo data, read by a user of its own with a password to look for.
class Provenance : public ::testing::Test {
protected:
   // Runs once for the whole suite. The tests share this server, the environment and the working
   // directory, so files written by one test are there for later ones, and so are changes to the
   // tables.
   static void SetUpTestSuite()
   {
      // The zone decides which rows the window selects, because the panel's times are local. It
      // has to be set before any extraction.
      SetTZ("Europe/Amsterdam");
      const std::string work = WorkDir();
      MariaDB &db = Database();
      std::string log;
      ASSERT_EQ(Shell("python3 '" + SourceDir() + "/scripts/make_demo_data.py' --out demo --rows 600 --socket '" +
                         db.socket + "' 2>&1 && cp demo/vertcal.dat .",
                      &log),
                0)
         << log;
      // The account may only read, and only these three databases. The tests change tables through
      // db.Exec, not through this account.
      std::string grants = std::string("CREATE USER '") + kUser + "'@'%' IDENTIFIED BY '" + kPassword + "';";
      for (const char *base : {"cosmics", "conditions_pilo_2004", "IrvoAlignv2_pilo_2004"})
         grants += std::string(" GRANT SELECT ON ") + base + ".* TO '" + kUser + "'@'%';";
      ASSERT_EQ(db.Exec(grants), 0);
      // Environment variables reach the panel in this process and also the tools started by Shell,
      // so both read the server with the same account.
      for (const char *set : {"MAIN", "IRVO"}) {
         const std::string p = std::string("QUORVEL_") + set + "_";
         setenv((p + "HOST").c_str(), db.Host().c_str(), 1);
         setenv((p + "USER").c_str(), kUser, 1);
         setenv((p + "PASSWORD").c_str(), kPassword.c_str(), 1);
      }
      setenv("QUORVEL_MONITOR_DIR", (work + "/demo/monitor").c_str(), 1);
      // The reload comes after the last setenv, so that the settings take in the values just set.
      QuorvelSettings::Reload();
   }

   // The panel's window: the demo data's first six hours.
   static void DemoWindow(PannelQuorvel &p)
   {
      // The first two entries are the start and the last two the end. With the zone at +02:00 the
      // start is 1088632800, and six hours (21600 s) later the end is 1088654400.
      p.fEntry21->SetTime(0, 0, 0);
      p.fEntry22->SetDate(2004, 7, 1);
      p.fEntry23->SetTime(6, 0, 0);
      p.fEntry24->SetDate(2004, 7, 1);
   }

   // A panel that has extracted the window for each data-type radio button
   // in turn: the last one's tree is current.
   static std::unique_ptr<ScriptedPanel> Extracted(std::initializer_list<int> radios)
   {
      auto p = NewPanel();
      DemoWindow(*p);
      for (int radio : radios) {
         Choose(*p, radio);
         Press(*p, PannelQuorvel::kIdExtract);
      }
      return p;
   }
};

} // namespace

TEST_F(Provenance, EveryTreeTheSessionWritesCarriesItsRecordAndNoSecret)
{
   auto p = Extracted({15});
   ASSERT_NE(p->CurrentTree, nullptr);
   quorvel::ProvenanceRecord align;
   ASSERT_TRUE(quorvel::ReadProvenance(p->CurrentTree, &align));
   Choose(*p, 18);
   Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_NE(p->CurrentTree, nullptr);
   quorvel::ProvenanceRecord temp;
   ASSERT_TRUE(quorvel::ReadProvenance(p->CurrentTree, &temp));

   // What the record says of the alignment extraction.
   const MariaDB &db = Database();
   EXPECT_EQ(align.kind, "extraction");
   EXPECT_EQ(align.dataType, 0);
   EXPECT_EQ(align.tableFlag, 0);
   EXPECT_EQ(align.table, "data_tbl_onl_7_1");
   EXPECT_EQ(align.database, "cosmics");
   EXPECT_EQ(align.host, "127.0.0.1");
   EXPECT_EQ(align.port, db.port);
   EXPECT_EQ(align.fields, "*");
   EXPECT_NE(align.query.find("from data_tbl_onl_7_1 where stime>1088632800 and stime<1088654400"), std::string::npos)
      << align.query;
   EXPECT_EQ(align.zone, "Europe/Amsterdam");
   EXPECT_EQ(align.startLocal, "2004-07-01T00:00:00+02:00");
   EXPECT_EQ(align.endUnix, 1088654400);
   EXPECT_GT(align.rows, 0);
   EXPECT_EQ(align.entries, align.rows);
   EXPECT_EQ(align.columns.front(), "since_t");
   EXPECT_TRUE(align.columnsSkipped.empty());
   EXPECT_EQ(align.calibrationDir, WorkDir() + "/demo/monitor");
   ASSERT_EQ(align.calibrationFiles.size(), 102u); // bol0..bol100 and the vertical file
   std::string sha;
   ASSERT_TRUE(quorvel::Sha256File(WorkDir() + "/demo/monitor/bol7/db.dat", &sha));
   EXPECT_EQ(align.calibrationFiles[7].file, "bol7/db.dat");
   EXPECT_EQ(align.calibrationFiles[7].sha256, sha);
   EXPECT_EQ(align.calibrationFiles.back().file, WorkDir() + "/vertcal.dat");
   // Temperatures are not corrected: no calibration is theirs.
   EXPECT_EQ(temp.tableFlag, 2);
   EXPECT_EQ(temp.dataType, 2);
   EXPECT_TRUE(temp.calibrationFiles.empty());

   // The copies for the merge, a saved tree, the export's reload, the merge.
   EXPECT_EQ(Json(RecordIn("tolven.root")), Json(align));
   EXPECT_EQ(Json(RecordIn("tempa.root")), Json(temp));
   Capture quiet;
   p->SaveCurrentTree(const_cast<char *>("saved.root"));
   p->answers = {"out.dat"};
   Press(*p, PannelQuorvel::kIdSaveAscii);
   quorvel::RunTolvenTempaMerge().Finish();
   quiet.Stop();
   EXPECT_EQ(Json(RecordIn("saved.root")), Json(temp));
   EXPECT_EQ(Json(RecordIn(".tmp.root")), Json(temp));
   ASSERT_NE(p->CurrentTree, nullptr); // the export's copy, read back from .tmp.root
   quorvel::ProvenanceRecord loaded;
   ASSERT_TRUE(quorvel::ReadProvenance(p->CurrentTree, &loaded));
   EXPECT_EQ(Json(loaded), Json(temp));

   const quorvel::ProvenanceRecord merge = RecordIn("dcs.root");
   EXPECT_EQ(merge.kind, "merge");
   ASSERT_EQ(merge.inputs.size(), 2u);
   EXPECT_EQ(merge.inputs[0].file, "tolven.root");
   ASSERT_TRUE(merge.inputs[0].record && merge.inputs[1].record);
   EXPECT_EQ(Json(*merge.inputs[0].record), Json(align));
   EXPECT_EQ(Json(*merge.inputs[1].record), Json(temp));
   EXPECT_EQ(merge.inputs[1].entries, temp.entries);
   {
      TFile f("dcs.root");
      EXPECT_EQ(merge.entries, f.Get<TTree>("tree")->GetEntries());
   }

   // Neither the password nor the user name is in any file of the session.
   for (const std::string &secret : {kPassword, std::string(kUser)}) {
      std::string found;
      Shell("grep -rlaF -e '" + secret + "' '" + WorkDir() + "' 2>/dev/null", &found);
      EXPECT_EQ(found, "") << secret;
   }
}

TEST_F(Provenance, ReextractSaysIdenticalThenNamesTheEntriesAndFilesThatChanged)
{
   // Each extraction leaves its own file, tolven.root for 15 and tempa.root for 18, and both are
   // re-extracted below.
   auto p = Extracted({15, 18});
   ASSERT_TRUE(FileExists("tolven.root") && FileExists("tempa.root"));
   std::string out;
   for (const char *f : {"tolven.root", "tempa.root"}) {
      EXPECT_EQ(RunTools(std::string("reextract ") + f, &out), 0) << out;
      EXPECT_NE(out.find("entries differing: 0\ncalibration files changed: 0\nidentical\n"), std::string::npos) << out;
   }

   // The server's table rewritten in the reverse order, without its time
   // index: the same rows come back the other way round.
   const MariaDB &db = Database();
   // Both renames are in one statement, so the table's name passes straight from the old rows to
   // the reversed ones.
   ASSERT_EQ(db.Exec("CREATE TABLE reversed AS SELECT * FROM data_tbl_onl_4_1 ORDER BY stime DESC, since_t DESC;"
                     " RENAME TABLE data_tbl_onl_4_1 TO in_order, reversed TO data_tbl_onl_4_1; DROP TABLE in_order",
                     "cosmics"),
             0);
   EXPECT_EQ(RunTools("reextract tempa.root", &out), 0) << out;
   EXPECT_NE(out.find("entries differing: 0\ncalibration files changed: 0\nidentical\n"), std::string::npos) << out;

   // One temperature reading changed on the server, one removed; entries 3
   // and on move up by one, and all come in the other order.
   TFile tf("tempa.root");
   TTree *t = tf.Get<TTree>("tree");
   // Turns a recorded entry into the condition that finds its row on the server. Each call loads
   // its entry and returns a finished string, so the two calls below may be evaluated in either
   // order.
   auto where = [t](Long64_t e) {
      t->GetEntry(e);
      return std::string(" WHERE chamber = '") + static_cast<const char *>(t->GetLeaf("chamber")->GetValuePointer()) +
             "' AND stime = " + std::to_string(static_cast<long long>(t->GetLeaf("stime")->GetValue()));
   };
   ASSERT_EQ(db.Exec("UPDATE data_tbl_onl_4_1 SET T05 = T05 + 1" + where(1) + "; DELETE FROM data_tbl_onl_4_1" +
                        where(3) + "; SELECT ROW_COUNT() INTO @n",
                     "cosmics"),
             0);
   // The exit status tells the outcomes apart: 0 for identical, 1 for different, and 3 when the
   // tool refuses.
   EXPECT_EQ(RunTools("reextract tempa.root", &out), 1) << out;
   EXPECT_NE(out.find("entries: " + std::to_string(t->GetEntries()) + " recorded, " +
                      std::to_string(t->GetEntries() - 1) + " now\n"),
             std::string::npos)
      << out;
   EXPECT_NE(out.find("  entry 1: T05\n"), std::string::npos) << out;
   EXPECT_EQ(out.find("  entry 0:"), std::string::npos) << out;
   // The removed entry differs in every leaf; no other entry differs.
   EXPECT_NE(out.find("  entry 3: since_t till_t chamber "), std::string::npos) << out;
   // Entry 1 counts for its changed T05 and entry 3 for its missing row. The entries after it are
   // matched by content rather than position, so their shift adds nothing.
   EXPECT_NE(out.find("entries differing: 2\n"), std::string::npos) << out;
   EXPECT_NE(out.find("different\n"), std::string::npos) << out;

   // A chamber's calibration edited: the file is named, its rows differ.
   const std::string cal = WorkDir() + "/demo/monitor/bol7/db.dat";
   std::string text = ReadFile(cal);
   ASSERT_FALSE(text.empty());
   const auto blank = text.find(' ');
   // Replaces the second blank-separated field: "a b c" becomes "a 0.125 c". The text needs a
   // second blank, or the last substr throws.
   WriteFile(cal, text.substr(0, blank) + " 0.125" + text.substr(text.find(' ', blank + 1)));
   EXPECT_EQ(RunTools("reextract tolven.root", &out), 1) << out;
   EXPECT_NE(out.find("calibration files changed: 1\n  changed: bol7/db.dat\n"), std::string::npos) << out;
   EXPECT_EQ(out.find("entries differing: 0\n"), std::string::npos) << out;
   // With the old text back the result must be identical again, and the later tests find the
   // calibration unchanged.
   WriteFile(cal, text);
   EXPECT_EQ(RunTools("reextract tolven.root", &out), 0) << out;
}

namespace {

// Trees of (since_t, T00) rows, in memory.
std::unique_ptr<TTree> Readings(const std::vector<std::pair<ULong64_t, double>> &rows)
{
   auto t = std::make_unique<TTree>("tree", "readings");
   // Detached from any directory, the tree belongs to the unique_ptr alone; a directory that held
   // it would delete it as well.
   t->SetDirectory(nullptr);
   ULong64_t since = 0;
   double T00 = 0;
   t->Branch("since_t", &since, "since_t/l");
   t->Branch("T00", &T00, "T00/D");
   for (const auto &[s, v] : rows) {
      since = s;
      T00 = v;
      t->Fill();
   }
   // The branches point at locals of this function, so the addresses must be dropped before it
   // returns.
   t->ResetBranchAddresses();
   return t;
}

} // namespace

TEST(TreeComparison, EntriesCompareWhateverTheirOrder)
{
   const auto recorded = Readings({{1, 20.5}, {2, 21.5}, {3, 22.5}, {4, 23.5}});
   struct Case {
      const char *what;
      std::vector<std::pair<ULong64_t, double>> now;
      Long64_t differing;
      std::vector<quorvel::EntryDifference> listed;
   };
   // Entry numbers are those of the recorded tree, from 0. In the second case (2, 9.0) pairs with
   // recorded entry 1, (2, 21.5), so only T00 differs. In the third, entry 1 has no partner and
   // every leaf is listed. In the fourth, (7, 22.5) pairs with entry 2 through its reading.
   const std::vector<Case> cases = {
      {"the same rows the other way round", {{4, 23.5}, {3, 22.5}, {2, 21.5}, {1, 20.5}}, 0, {}},
      {"one reading changed, order mixed", {{3, 22.5}, {1, 20.5}, {4, 23.5}, {2, 9.0}}, 1, {{1, {"T00"}}}},
      {"one row gone, the rest in order", {{1, 20.5}, {3, 22.5}, {4, 23.5}}, 1, {{1, {"since_t", "T00"}}}},
      {"one row's time changed", {{1, 20.5}, {2, 21.5}, {7, 22.5}, {4, 23.5}}, 1, {{2, {"since_t"}}}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      const auto now = Readings(c.now);
      const quorvel::TreeDifference d = quorvel::CompareTrees(recorded.get(), now.get(), 10);
      EXPECT_EQ(d.differing, c.differing);
      ASSERT_EQ(d.first.size(), c.listed.size());
      for (std::size_t i = 0; i < c.listed.size(); ++i) {
         EXPECT_EQ(d.first[i].entry, c.listed[i].entry);
         EXPECT_EQ(d.first[i].leaves, c.listed[i].leaves);
      }
   }
}

// The names a repeat reports (leaves, calibration files and their folder)
// come from the file: a terminal sequence in one is shown, not obeyed.
TEST(ReextractionReport, NamesFromTheFileAreShownWithTheirControlsEscaped)
{
   quorvel::ReextractionReport rep;
   rep.host = "h";
   rep.database = "d";
   rep.table = "t";
   rep.data.onlyBefore = {"x\x1b]0;title\x07"};
   rep.data.onlyAfter = {"y\x1b[2J"};
   rep.data.differing = 1;
   rep.data.first = {{0, {"z\rquery: forged"}}};
   rep.calibrationDirBefore = "/cal\x1b[2J";
   rep.calibrationDirNow = "/cal";
   rep.calibration = {{"bol\r200.dat", "changed"}};
   const std::string text = quorvel::FormatReport(rep);
   for (char c : text)
      EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "control " << int(c) << " in\n" << text;
   for (const char *shown : {"x\\x1b]0;title\\x07", "y\\x1b[2J", "z\\rquery: forged", "/cal\\x1b[2J recorded",
                             "changed: bol\\r200.dat"})
      EXPECT_NE(text.find(shown), std::string::npos) << shown << " not in\n" << text;
}

TEST_F(Provenance, ReextractRefusesWhatItCannotRepeat)
{
   {
      TFile f("plain.root", "recreate");
      TTree t("tree", "no record");
      int v = 1;
      t.Branch("v", &v);
      t.Fill();
      t.Write();
   }
   quorvel::ProvenanceRecord r = quorvel::NewProvenanceRecord("extraction");
   quorvel::SetExtractionSource(r, 2, 2, "127.0.0.1", "no_such_db", "data_tbl_onl_4_1",
                                "select * from data_tbl_onl_4_1 where stime>0 and stime<0");
   r.fields = "*";
   {
      TFile f("gone.root", "recreate");
      TTree t("tree", "from a database that is gone");
      quorvel::AttachProvenance(&t, r);
      t.Write();
   }
   {
      TFile f("merged.root", "recreate");
      TTree t("tree", "MySql plot");
      quorvel::AttachProvenance(&t, quorvel::NewProvenanceRecord("merge"));
      t.Write();
   }
   struct Case {
      const char *file, *message;
   } cases[] = {{"plain.root", "holds no provenance record"},
                {"merged.root", "made by a merge; re-extract its inputs"},
                {"gone.root", "not re-extracted: the extraction could not run"}};
   for (const Case &c : cases) {
      std::string out;
      EXPECT_EQ(Shell("'" + Tools() + "' reextract " + c.file + " 2>&1 </dev/null", &out), 3) << c.file;
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
   }

   // No settings anywhere: the report names what is missing and where it
   // was looked for, not an empty host.
   std::string out;
   Shell("mkdir -p nosettings", &out);
   EXPECT_EQ(Shell("env -u QUORVEL_MAIN_HOST -u QUORVEL_IRVO_HOST HOME=\"$PWD/nosettings\" QUORVELPATH=\"$PWD/nosettings\" '" +
                      Tools() + "' reextract gone.root 2>&1 </dev/null",
                   &out),
             3);
   EXPECT_EQ(out.find("could not run against  "), std::string::npos) << out;
   EXPECT_NE(out.find("no database host is configured: no settings file: neither " + WorkDir() +
                      "/nosettings/quorvel.rc nor " + WorkDir() + "/nosettings/.quorvelrc exists"),
             std::string::npos)
      << out;
}

TEST_F(Provenance, MenusSaveCsvAndChannelStatisticsAsTheBatchCommandsDo)
{
   auto p = Extracted({15});
   ASSERT_NE(p->CurrentTree, nullptr);
   for (int id : {PannelQuorvel::kIdMenuSaveCsv, PannelQuorvel::kIdMenuChannelStatistics})
      ASSERT_NE(p->fFileBar->GetEntry(id), nullptr) << id;
   EXPECT_STREQ(p->fFileBar->GetEntry(PannelQuorvel::kIdMenuSaveCsv)->GetLabel()->GetString(), "Save CSV...");
   const Long_t menu = MK_MSG(kC_COMMAND, kCM_MENU);

   std::string out, table;
   // The batch commands read the tolven.root that the extraction wrote, while the menus work on
   // the panel's current tree. Their files must match byte for byte.
   ASSERT_EQ(RunTools("export tolven.root --csv batch.csv", &out), 0) << out;
   ASSERT_EQ(RunTools("stats tolven.root --csv batch_stats.csv", &table), 0) << table;
   // Cuts off the closing "statistics of" line and keeps the table, which is then looked for in
   // the output of the menu and of the browser.
   table = table.substr(0, table.rfind("statistics of "));
   // An empty table would be found in any output, so the later searches would prove nothing.
   ASSERT_GT(table.size(), 100u);

   p->answers = {"menu.csv"};
   Send(*p, menu, PannelQuorvel::kIdMenuSaveCsv);
   EXPECT_EQ(ReadFile("menu.csv"), ReadFile("batch.csv"));
   EXPECT_NE(p->StatusText().find("entries saved as CSV to menu.csv"), std::string::npos) << p->StatusText();

   p->answers = {"menu_stats.csv"};
   out = Send(*p, menu, PannelQuorvel::kIdMenuChannelStatistics);
   EXPECT_NE(out.find(table), std::string::npos) << out;
   EXPECT_EQ(ReadFile("menu_stats.csv"), ReadFile("batch_stats.csv"));
   p->answers = {""}; // cancelled: the table only
   // The file from the step before is removed, so that its absence afterwards shows the cancelled
   // dialog wrote none.
   std::remove("menu_stats.csv");
   out = Send(*p, menu, PannelQuorvel::kIdMenuChannelStatistics);
   EXPECT_NE(out.find(table), std::string::npos);
   EXPECT_FALSE(FileExists("menu_stats.csv"));
   EXPECT_NE(p->StatusText().find("printed on the terminal"), std::string::npos) << p->StatusText();

   AnsweringPlot browser(p->CurrentTree, gClient->GetRoot(), 800, 600);
   // Set before the menu command runs, since the overridden dialog returns it at once.
   browser.answer = "browser_stats.csv";
   Capture cap;
   browser.HandleWindowMenu(ChannelPlot::M_CHANNEL_STATISTICS);
   out = cap.Stop();
   EXPECT_NE(out.find(table), std::string::npos);
   EXPECT_EQ(ReadFile("browser_stats.csv"), ReadFile("batch_stats.csv"));
}

namespace {

// A copy of tempa.root whose record `alter` changes, its query made again
// from the altered parts unless `remakeQuery` is false: as anyone can write.
std::string Altered(const std::string &name, const std::function<void(quorvel::ProvenanceRecord &)> &alter,
                    bool remakeQuery = true)
{
   TDirectory::TContext ctx;
   TFile in("tempa.root");
   TTree *t = in.Get<TTree>("tree");
   quorvel::ProvenanceRecord r;
   EXPECT_TRUE(t && quorvel::ReadProvenance(t, &r));
   alter(r);
   if (remakeQuery)
      r.query = quorvel::CdbQueryText(r.tableFlag, r.fields.c_str(), r.table.c_str(), static_cast<int>(r.startUnix),
                                      static_cast<int>(r.endUnix), r.cut.c_str());
   TFile out(name.c_str(), "recreate");
   TTree *copy = t->CloneTree(-1);
   quorvel::AttachProvenance(copy, r);
   copy->Write();
   return name;
}

// What the re-extractions asked the server, from its general log.
std::vector<std::string> AskedOfTheServer()
{
   return Lines(Database().Query("SELECT argument FROM mysql.general_log WHERE command_type IN "
                                 "('Query', 'Prepare', 'Execute') AND argument LIKE '%data\\_tbl\\_onl\\_4\\_1%'"
                                 " AND argument NOT LIKE '%general\\_log%'"));
}

} // namespace

// Records altered to smuggle SQL in: a table, database or field that is no
// plain name, a query that is not the one of its parts are refused outright;
// a cut is refused without a terminal unless --trust-cut, and shown escaped.
// None of them reaches the server.
TEST_F(Provenance, ReextractRunsNothingAFileSmugglesIn)
{
   auto p = Extracted({18});
   ASSERT_TRUE(FileExists("tempa.root"));
   const std::string outfile = WorkDir() + "/smuggled.txt";
   struct Case {
      std::string file, message;
   } cases[] = {
      {Altered("table.root", [](auto &r) { r.table += " where 1 or 1"; }),
       "the record's table \"data_tbl_onl_4_1 where 1 or 1\" is not a plain name"},
      {Altered("database.root", [](auto &r) { r.database = "cosmics/**/"; }), "the record's database"},
      {Altered("query.root", [](auto &r) { r.query += " or 1=1"; }, false),
       "the record's query is not the one its table, fields, window and cut make"},
      {Altered("cut.root", [](auto &r) { r.cut = "1) or (select 'X')<>'' or (1"; }),
       "the record's cut is SQL from the file, run only when confirmed on a terminal or with --trust-cut:\n"
       "  cut: 1) or (select 'X')<>'' or (1\n"},
      {Altered("sleep.root", [](auto &r) { r.fields = "*, sleep(0) as zz"; }),
       "the record's field selection \"*, sleep(0) as zz\" is not a list of plain names or *"},
      {Altered("outfile.root",
               [&outfile](auto &r) { r.fields = "* from data_tbl_onl_4_1 into outfile '" + outfile + "' #"; }),
       "the record's field selection \"* from data_tbl_onl_4_1 into outfile '" + outfile + "' #\""},
      {Altered("hidden.root", [](auto &r) { r.cut = "stime > 0\x1b[2K\r\ttrue\\"; }),
       "  cut: stime > 0\\x1b[2K\\r\\ttrue\\\\\n"},
   };
   MariaDB &db = Database();
   ASSERT_EQ(db.Exec("SET GLOBAL log_output = 'TABLE'; TRUNCATE mysql.general_log; SET GLOBAL general_log = 1"), 0);
   for (const Case &c : cases) {
      std::string out;
      EXPECT_EQ(Shell("'" + Tools() + "' reextract " + c.file + " 2>&1 </dev/null", &out), 3) << c.file << out;
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
   }
   EXPECT_EQ(AskedOfTheServer(), std::vector<std::string>{});
   EXPECT_FALSE(FileExists(outfile));
   db.Exec("SET GLOBAL general_log = 0");
}

// A cut the user has seen and accepted runs: with --trust-cut, or a yes on
// the terminal, where the question shows the cut; a no runs nothing.
TEST_F(Provenance, ReextractRunsARecordedCutOnceConfirmed)
{
   auto p = Extracted({18});
   const std::string file = Altered("with_cut.root", [](auto &r) { r.cut = "stime > 0"; });
   std::string out;
   EXPECT_EQ(RunTools("reextract " + file, &out), 3) << out;
   EXPECT_EQ(RunTools("reextract " + file + " --trust-cut", &out), 0) << out;
   EXPECT_NE(out.find("identical\n"), std::string::npos) << out;

   // The answer typed on a terminal of the test's own; what it showed, in its log.
   auto onTerminal = [&file](const std::string &answer, std::string *shown) {
      const std::string log = "terminal_" + answer + ".log";
      const int status = Shell("python3 '" + SourceDir() + "/tests/harness/pty_session.py' --answer '[y/N]' " +
                               answer + " " + log + " '" + Tools() + "' reextract " + file + " </dev/null");
      *shown = ReadFile(log);
      return status;
   };
   EXPECT_EQ(onTerminal("y", &out), 0) << out;
   EXPECT_NE(out.find("  cut: stime > 0\r\nrun this cut? [y/N] "), std::string::npos) << out;
   EXPECT_NE(out.find("identical"), std::string::npos) << out;
   EXPECT_EQ(onTerminal("n", &out), 3) << out;
   EXPECT_NE(out.find("not re-extracted"), std::string::npos) << out;
   EXPECT_EQ(out.find("identical"), std::string::npos) << out;
}

// The panel's Follow takes a loaded file's record as reextract does: a
// record that is no extraction's own is refused, named on the status line,
// and a cut runs only after a yes to the question that shows it escaped.
// The panel's own tree is followed without a question.
TEST_F(Provenance, PanelFollowsALoadedTreeOnlyAsAnExtractionWroteIt)
{
   setenv("QUORVEL_FOLLOW_SECONDS", "1", 1);
   QuorvelSettings::Reload();
   auto p = Extracted({18});
   ASSERT_TRUE(FileExists("tempa.root"));
   const std::string table = Altered("follow_table.root", [](auto &r) { r.table += " where 1 or 1"; });
   const std::string cut = Altered("follow_cut.root", [](auto &r) { r.cut = "'follow-mark\x1b[2K' <> ''"; });
   const std::string shown = "  cut: 'follow-mark\\x1b[2K' <> ''\n";
   auto follow = [&p](std::string file) {
      if (!file.empty())
         p->LoadCurrentTree(&file[0]);
      p->fFollowCheck->SetState(kButtonDown);
      Send(*p, MK_MSG(kC_COMMAND, kCM_CHECKBUTTON), PannelQuorvel::kIdFollow);
   };
   auto followed = [&p]() {
      for (int i = 0; i < 200; ++i) {
         Capture quiet(1);
         ProcessEvents(5);
         quiet.Stop();
         if (p->StatusText().find("Follow, last update ") != std::string::npos)
            return true;
      }
      return false;
   };
   MariaDB &db = Database();
   ASSERT_EQ(db.Exec("SET GLOBAL log_output = 'TABLE'; TRUNCATE mysql.general_log; SET GLOBAL general_log = 1"), 0);

   follow("");
   EXPECT_TRUE(followed()) << p->StatusText();
   follow(table);
   EXPECT_EQ(p->StatusText(),
             "Follow is off: the record's table \"data_tbl_onl_4_1 where 1 or 1\" is not a plain name");
   follow(cut);
   EXPECT_EQ(p->StatusText(), "Follow is off: the record's cut is SQL from the file and was not confirmed");
   EXPECT_FALSE(p->fFollowCheck->IsOn());
   EXPECT_EQ(p->cutsShown, std::vector<std::string>{shown});
   // A script's own follower, which cannot ask, refuses the cut.
   quorvel::TreeFollower script;
   const quorvel::FollowUpdate u = script.Update(p->CurrentTree, std::time(nullptr));
   EXPECT_EQ(u.problem, "the record's cut is SQL from the file and was not confirmed; the tree is not followed");
   for (const std::string &asked : AskedOfTheServer()) {
      EXPECT_EQ(asked.find("where 1 or 1"), std::string::npos) << asked;
      EXPECT_EQ(asked.find("follow-mark"), std::string::npos) << asked;
   }

   p->cutAnswers = {true};
   follow(cut);
   EXPECT_TRUE(followed()) << p->StatusText();
   EXPECT_EQ(p->cutsShown, (std::vector<std::string>{shown, shown}));
   const auto asked = AskedOfTheServer();
   ASSERT_FALSE(asked.empty());
   EXPECT_NE(asked.back().find("'follow-mark\x1b[2K' <> ''"), std::string::npos) << asked.back();
   db.Exec("SET GLOBAL general_log = 0");
   p->fFollowCheck->SetState(kButtonUp);
   Send(*p, MK_MSG(kC_COMMAND, kCM_CHECKBUTTON), PannelQuorvel::kIdFollow);
}
