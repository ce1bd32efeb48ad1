// Extraction from the panel against the real conditions server: the tree
// copies for the merge, refusals, and the two composite commands.
#include "PanelTestSupport.h"

#include "TFile.h"
#include "TGButton.h"
#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"
#include "TreeMaker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

using namespace panel_test;
using quorvel_test::Capture;
using quorvel_test::FileExists;

namespace {

const char *kTZ = "Europe/Amsterdam";

// 2024-07-01 12:00 local time.
time_t Base()
{
   std::tm tm{};
   tm.tm_year = 124;
   tm.tm_mon = 6;
   tm.tm_mday = 1;
   tm.tm_hour = 12;
   tm.tm_isdst = -1;
   return mktime(&tm);
}

std::string N(long v)
{
   return std::to_string(v);
}

// Small tables in the layouts the extraction knows: alignment and
// temperature in "cosmics", magnetic field in "conditions_pilo_2004".
std::string TablesSql()
{
   quorvel_test::UseDatabaseSettings();
   const long b = Base();
   std::string sql =
      "DROP DATABASE IF EXISTS cosmics; CREATE DATABASE cosmics; USE cosmics;\n"
      "CREATE TABLE data_tbl_onl_7_1 (since_t BIGINT UNSIGNED, till_t BIGINT UNSIGNED, name VARCHAR(50),"
      " chanid INT, seqnr INT, glob_err INT, anal_err INT, stime INT, ctime VARCHAR(40), x DOUBLE, y DOUBLE,"
      " scale DOUBLE, rotZ DOUBLE, x_err DOUBLE, y_err DOUBLE, scale_err DOUBLE, rotZ_err DOUBLE);\n";
   const int align[][2] = {{1, 60}, {2, 120}, {3, 4000}}; // seqnr, seconds after 12:00
   for (const auto &r : align)
      sql += "INSERT INTO data_tbl_onl_7_1 VALUES (" + N(100 + r[0]) + "," + N(200 + r[0]) + ",'ChP1_Inp" + N(r[0]) +
             "',1500," + N(r[0]) + ",0,0," + N(b + r[1]) + ",'2024-07-01',1.5,2.5,1,0.25,0,0,0,0);\n";
   sql += "CREATE TABLE data_tbl_onl_4_1 (since_t BIGINT UNSIGNED, till_t BIGINT UNSIGNED, chamber VARCHAR(50),"
          " seqnr INT, stime INT";
   for (int i = 0; i < 30; ++i)
      sql += std::string(", T") + (i < 10 ? "0" : "") + N(i) + " DOUBLE";
   sql += ");\n";
   for (int r = 1; r <= 3; ++r) {
      sql += "INSERT INTO data_tbl_onl_4_1 VALUES (1,2,'Ch" + N(r % 5) + "'," + N(r) + "," + N(b + 100 * r);
      for (int i = 0; i < 30; ++i)
         sql += "," + N(20 + i);
      sql += ");\n";
   }
   sql += "DROP DATABASE IF EXISTS conditions_pilo_2004; CREATE DATABASE conditions_pilo_2004;"
          " USE conditions_pilo_2004;\n"
          "CREATE TABLE data_tbl_onl_2584_1 (since_t BIGINT UNSIGNED, till_t BIGINT UNSIGNED, chamber VARCHAR(50),"
          " sensor INT, seqnr INT, stime INT, H1 INT, H2 INT, H3 INT, Tb DOUBLE);\n"
          "INSERT INTO data_tbl_onl_2584_1 VALUES (1,2,'Ch1',1,1," +
          N(b + 10) +
          ",1,2,3,20.5),"
          "(1,2,'Ch2',2,2," +
          N(b + 20) + ",4,5,6,21.5);\n";
   return sql;
}

void Tables()
{
   SetTZ(kTZ);
   ASSERT_EQ(quorvel_test::PrepareDatabase("cosmics", TablesSql), 0);
}

std::unique_ptr<ScriptedPanel> ExtractionPanel()
{
   Tables();
   auto p = NewPanel();
   SetWindow(*p, 12, 0, 13, 0);
   return p;
}

Long64_t EntriesIn(const char *file)
{
   TDirectory::TContext ctx;
   TFile f(file);
   if (f.IsZombie())
      return -1;
   auto *t = dynamic_cast<TTree *>(f.Get("tree"));
   return t ? t->GetEntries() : -1;
}

bool Has(const std::string &s, const std::string &part)
{
   return s.find(part) != std::string::npos;
}

void RemoveCopies()
{
   std::remove("tolven.root");
   std::remove("tempa.root");
}

} // namespace

TEST(PanelExtract, AlignmentTreeIsCurrentAndCopiedToTolven)
{
   auto p = ExtractionPanel();
   RemoveCopies();
   std::string out = Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_EQ(out.rfind("Start: 1/7/2024  12:0:0\nEnd  : 1/7/2024  13:0:0\n", 0), 0u) << out;
   EXPECT_TRUE(Has(out, "Tree was read\n")) << out;
   EXPECT_TRUE(Has(out, "\n writing tolven file now \n end writing tolven file \n")) << out;
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree, p->Treemaker->tree);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 2);
   EXPECT_NE(p->CurrentTree->GetBranch("bolnr"), nullptr);
   EXPECT_EQ(EntriesIn("tolven.root"), 2);
   EXPECT_FALSE(FileExists("tempa.root"));
   {
      TFile f("tolven.root");
      auto *t = dynamic_cast<TTree *>(f.Get("tree"));
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetListOfBranches()->GetEntries(), p->CurrentTree->GetListOfBranches()->GetEntries());
      EXPECT_EQ(f.GetCompressionLevel(), 1);
   }

   // The general cut narrows the query; "with errors" after "TolvenDim"
   // keeps table flag 0 and so writes the copy too.
   p->fTextEntry22->SetText("seqnr=2");
   Choose(*p, PannelQuorvel::kIdRadioTolvenDimErrors);
   RemoveCopies();
   out = Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 1);
   EXPECT_EQ(EntriesIn("tolven.root"), 1);
   EXPECT_FALSE(FileExists("tempa.root"));
}

TEST(PanelExtract, TemperatureGoesToTempaAndOtherTypesWriteNoCopy)
{
   auto p = ExtractionPanel();
   Choose(*p, PannelQuorvel::kIdRadioTSensors);
   RemoveCopies();
   std::string out = Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_TRUE(Has(out, "\n writing tempa file now \n end writing tempa file \n")) << out;
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 3);
   EXPECT_EQ(EntriesIn("tempa.root"), 3);
   EXPECT_FALSE(FileExists("tolven.root"));
   // The copy is the file's; the current tree is still the extracted one.
   EXPECT_EQ(p->CurrentTree, p->Treemaker->tree);

   Choose(*p, PannelQuorvel::kIdRadioBSensors);
   RemoveCopies();
   out = Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 2);
   EXPECT_FALSE(Has(out, "writing"));
   EXPECT_FALSE(FileExists("tolven.root"));
   EXPECT_FALSE(FileExists("tempa.root"));
}

TEST(PanelExtract, UndefinedTableLeavesNoTree)
{
   auto p = ExtractionPanel();
   Choose(*p, PannelQuorvel::kIdRadioTSensors);
   Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_NE(p->CurrentTree, nullptr);
   Choose(*p, PannelQuorvel::kIdRadioLorvex);
   RemoveCopies();
   std::string out = Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_TRUE(Has(out, "TreeMaker::GetCdbTree): Table not defined yet\n")) << out;
   EXPECT_EQ(p->CurrentTree, nullptr);
   EXPECT_FALSE(FileExists("tempa.root"));
   p->fTextEntry31->SetText("T00");
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdPlot), "PannelQuorvel::DrawCurrentTree(): No Tree was charged\n");
}

TEST(PanelExtract, ExtractedTreeDoesNotBelongToALoadedFile)
{
   auto p = ExtractionPanel();
   Choose(*p, PannelQuorvel::kIdRadioTSensors);
   Press(*p, PannelQuorvel::kIdExtract);
   char tempa[] = "tempa.root";
   Capture cap;
   p->LoadCurrentTree(tempa);
   cap.Stop();
   ASSERT_NE(p->LoadFile, nullptr);
   TFile *loaded = p->LoadFile;

   // Extract while the loaded file is open and, as after looking at it at
   // the prompt, the current directory: the new tree still lives in memory.
   loaded->cd();
   Choose(*p, PannelQuorvel::kIdRadioBSensors);
   Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->LoadFile, loaded);
   EXPECT_TRUE(p->LoadFile->IsOpen());
   EXPECT_NE(p->CurrentTree->GetDirectory(), loaded);

   // The next load releases the loaded file, not the extracted tree.
   TTree *extracted = p->CurrentTree;
   Capture cap2;
   p->LoadCurrentTree(tempa);
   cap2.Stop();
   EXPECT_EQ(p->Treemaker->tree, extracted);
   EXPECT_EQ(extracted->GetEntries(), 2);
   EXPECT_EQ(extracted->Draw("Tb", "", "goff"), 2);
}

TEST(PanelExtract, SetDateAndRunExtractsBothAndRunsTheTemperatureMacro)
{
   auto p = ExtractionPanel();
   // An over-long field selection is cut to 511 characters (here: to "*")
   // and reported once, though both extractions read it.
   std::string fields = "*" + std::string(510, ' ') + ",no_such_column";
   p->fTextEntry21->SetText(fields.c_str());
   RemoveCopies();
   Capture err(2);
   std::string out = Press(*p, PannelQuorvel::kIdSetDateAndRun);
   std::string msg = err.Stop();

   size_t f0 = out.find(" flag in Panel 0\n"), tolven = out.find(" end writing tolven file \n"),
          f2 = out.find(" flag in Panel 2\n"), tempa = out.find(" end writing tempa file \n"),
          macro = out.find("DataType=2 imacro=2\n");
   ASSERT_NE(f0, std::string::npos) << out;
   ASSERT_NE(macro, std::string::npos) << out;
   EXPECT_TRUE(f0 < tolven && tolven < f2 && f2 < tempa && tempa < macro) << out;
   EXPECT_EQ(p->DataType, 2);
   // The data type the command chose shows on its button alone.
   EXPECT_EQ(p->fRad13->GetState(), kButtonDown);
   EXPECT_EQ(p->fRad11->GetState(), kButtonUp);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_NE(p->CurrentTree->GetBranch("T29"), nullptr);
   EXPECT_EQ(EntriesIn("tolven.root"), 2);
   EXPECT_EQ(EntriesIn("tempa.root"), 3);
   size_t warnings = 0;
   for (size_t at = msg.find("longer than 511"); at != std::string::npos; at = msg.find("longer than 511", at + 1))
      ++warnings;
   EXPECT_EQ(warnings, 1u) << msg;
   std::string plots;
   quorvel_test::Shell("ls '" + WorkDir() + "/plots'", &plots);
   EXPECT_TRUE(Has(plots, "temperature_")) << plots;

   // An empty window: both extractions refuse, and the macro runs on the
   // tree that was current before.
   TTree *before = p->CurrentTree;
   SetWindow(*p, 13, 0, 12, 0);
   RemoveCopies();
   out = Press(*p, PannelQuorvel::kIdSetDateAndRun);
   const std::string refusal = "PannelQuorvel::ExtractTree(): t1 (1/7/2024  13:0:0) is in the future of t2 "
                               "(1/7/2024  12:0:0)\n";
   EXPECT_EQ(out.rfind(" flag in Panel 0\n" + refusal + " flag in Panel 2\n" + refusal + "DataType=2 imacro=2\n", 0),
             0u)
      << out;
   EXPECT_EQ(p->CurrentTree, before);
   EXPECT_FALSE(FileExists("tolven.root"));
   EXPECT_FALSE(FileExists("tempa.root"));
}

TEST(PanelExtract, ConfigSetRunsMacroFourThenExtractsAlignment)
{
   auto p = ExtractionPanel();
   Choose(*p, PannelQuorvel::kIdRadioTSensors);
   Press(*p, PannelQuorvel::kIdExtract);
   RemoveCopies();
   std::string out = Press(*p, PannelQuorvel::kIdConfigSet);
   EXPECT_EQ(out.rfind("DataType=2 imacro=3\n", 0), 0u) << out;
   EXPECT_TRUE(Has(out, " flag in Panel 0\nStart: 1/7/2024  12:0:0\n")) << out;
   EXPECT_EQ(p->DataType, 0);
   EXPECT_EQ(p->fRad11->GetState(), kButtonDown);
   EXPECT_EQ(p->fRad13->GetState(), kButtonUp);
   EXPECT_EQ(p->TableFlag, 0);
   EXPECT_STREQ(p->TableName, "data_tbl_onl_7_1");
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_NE(p->CurrentTree->GetBranch("chapos"), nullptr);
   EXPECT_EQ(EntriesIn("tolven.root"), 2);
   EXPECT_FALSE(FileExists("tempa.root"));
}

TEST(PanelExtract, InitCdbConnectsToCosmicsWithTheMainCredentials)
{
   auto p = ExtractionPanel();
   Capture cap;
   Capture err(2);
   p->InitCdb();
   std::string msg = err.Stop();
   std::string out = cap.Stop();
   EXPECT_TRUE(Has(out, "mysql://" + quorvel_test::Database().Host() + "/cosmics")) << out;
   EXPECT_FALSE(Has(msg, "Error")) << msg;
   EXPECT_FALSE(Has(out + msg, quorvel_test::Database().password));
}

TEST(PanelExtract, WindowEntriesTakeOnlyTimesAndDatesAsTyped)
{
   auto p = ExtractionPanel();
   // Typed text, as the user left it: the extraction must not run for a
   // window the entries made up. Each case names the entry in its message.
   struct Case {
      TGNumberEntry *entry;
      const char *typed, *kept; // what the user typed, what the entry took of it
      const char *named, *because;
   };
   const char *kTimeForm = "hh:mm";
   const Case refused[] = {
      {p->fEntry21, "25:99", "25:99", "Start Cut time", kTimeForm},
      {p->fEntry21, "12:60", "12:60", "Start Cut time", kTimeForm},
      {p->fEntry23, "abc", "", "End Cut time", kTimeForm},
      {p->fEntry22, "1/7/24", "1/7/24", "Start Cut date", "dd/mm/yyyy"},
      // Of the right form, but no day of the calendar.
      {p->fEntry22, "31/2/2024", "31/2/2024", "Start Cut date", "does not exist: February 2024 has 29 days"},
      {p->fEntry24, "29/2/2023", "29/2/2023", "End Cut date", "does not exist: February 2023 has 28 days"},
      {p->fEntry24, "1/13/2024", "1/13/2024", "End Cut date", "does not exist: there is no month 13"},
   };
   for (const Case &c : refused) {
      SetWindow(*p, 12, 0, 13, 0);
      TypeInto(c.entry, c.typed);
      for (bool leftTheEntry : {false, true}) {
         if (leftTheEntry) {
            // Moving on makes the entry rewrite the text into some value.
            TypeInto(c.entry, c.typed);
            FocusOut(c.entry);
         }
         Capture err(2);
         std::string out = Press(*p, PannelQuorvel::kIdExtract);
         std::string msg = err.Stop();
         EXPECT_EQ(out, "") << c.typed << " " << leftTheEntry;
         EXPECT_TRUE(Has(msg, c.named) && Has(msg, std::string("\"") + c.kept + "\"")) << msg;
         EXPECT_TRUE(Has(msg, c.because)) << msg;
         EXPECT_EQ(Has(msg, "of the form"), c.because == kTimeForm || !std::strcmp(c.because, "dd/mm/yyyy")) << msg;
         EXPECT_TRUE(Has(p->StatusText(), c.named)) << p->StatusText();
      }
   }

   // After the refusal the user sees what the entry made of the text; the
   // next press takes that.
   SetWindow(*p, 12, 0, 13, 0);
   TypeInto(p->fEntry23, "13:60");
   FocusOut(p->fEntry23);
   Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdExtract).rfind("Start: 1/7/2024  12:0:0\nEnd  : 1/7/2024  13:6:0\n", 0), 0u);
   EXPECT_STREQ(p->fEntry23->GetNumberEntry()->GetText(), "13:06");

   // An ISO date is a date, typed or left: the entry drops its dashes, and
   // would read what is left as 20/1/2000.
   for (bool leftTheEntry : {false, true}) {
      SetWindow(*p, 12, 0, 13, 0, 2);
      TypeInto(p->fEntry22, "2024-07-01");
      if (leftTheEntry)
         FocusOut(p->fEntry22);
      std::string out = Press(*p, PannelQuorvel::kIdExtract);
      EXPECT_EQ(out.rfind("Start: 1/7/2024  12:0:0\nEnd  : 2/7/2024  13:0:0\n", 0), 0u) << out;
      EXPECT_STREQ(p->fEntry22->GetNumberEntry()->GetText(), "1/7/2024");
   }
}

TEST(PanelExtract, DatesTypedKeyByKeyAreTheDatesTyped)
{
   auto p = ExtractionPanel();
   // The text as the entry delivers it to the panel: one key at a time
   // ('\b' is BackSpace), or one SetText per longer prefix, as a widget
   // that completes the text would.
   enum Way { kKeys, kPrefixes };
   struct Case {
      TGNumberEntry *entry;
      const char *typed;
      Way way;
      const char *start, *end; // the lines of the window the extraction prints
   };
   const char *kStart1 = "Start: 1/7/2024  12:0:0\n", *kStart2 = "Start: 2/7/2024  12:0:0\n";
   const char *kEnd2 = "End  : 2/7/2024  13:0:0\n", *kEnd3 = "End  : 3/7/2024  13:0:0\n";
   const Case cases[] = {
      {p->fEntry22, "1/7/2024", kKeys, kStart1, kEnd2},       {p->fEntry22, "1/7/2024", kPrefixes, kStart1, kEnd2},
      {p->fEntry24, "3/7/2024", kKeys, kStart2, kEnd3},       {p->fEntry24, "3/7/2024", kPrefixes, kStart2, kEnd3},
      {p->fEntry22, "01/07/2024", kKeys, kStart1, kEnd2},     {p->fEntry22, "1/7/20245\b", kKeys, kStart1, kEnd2},
      {p->fEntry22, "11/7/2024\b\b\b\b\b\b\b\b/7/2024", kKeys, kStart1, kEnd2},
      {p->fEntry22, "2024-07-01", kKeys, kStart1, kEnd2},
   };
   for (const Case &c : cases) {
      SetWindow(*p, 12, 0, 13, 0, 2);
      if (c.way == kKeys) {
         TypeInto(c.entry, c.typed);
      } else {
         const std::string text = c.typed;
         for (std::size_t n = 0; n <= text.size(); ++n)
            c.entry->GetNumberEntry()->SetText(text.substr(0, n).c_str());
      }
      Capture err(2);
      std::string out = Press(*p, PannelQuorvel::kIdExtract);
      std::string msg = err.Stop();
      EXPECT_EQ(out.rfind(std::string(c.start) + c.end, 0), 0u) << c.typed << " " << c.way << ": " << out << msg;
      EXPECT_FALSE(Has(msg, "nothing was extracted")) << c.typed << ": " << msg;
   }
}

TEST(PanelExtract, StatusLineTellsTheOutcome)
{
   auto p = ExtractionPanel();
   Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_EQ(p->StatusText(), "2 rows extracted from data_tbl_onl_7_1");

   SetWindow(*p, 15, 0, 16, 0);
   std::string out = Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 0);
   EXPECT_EQ(p->StatusText(), "no data in this window; tolven.root now holds no entries");
   EXPECT_EQ(EntriesIn("tolven.root"), 0);
   EXPECT_TRUE(Has(out, "Start: 1/7/2024  15:0:0\n")) << out; // the terminal lines stay

   // Alignment with data, temperatures without: the merge finds no
   // temperature for any entry, and the panel says so before it starts.
   SetWindow(*p, 12, 0, 13, 0);
   Press(*p, PannelQuorvel::kIdExtract);
   Choose(*p, PannelQuorvel::kIdRadioTSensors);
   SetWindow(*p, 15, 0, 16, 0);
   Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_EQ(p->StatusText(), "no data in this window; tempa.root now holds no entries");
   out = Press(*p, PannelQuorvel::kIdMerger);
   EXPECT_EQ(p->StatusText().rfind("Merger: warning: the temperature tree in tempa.root is empty: none of the 2 "
                                   "entries of tolven.root, 2024-07-01 12:01:00 to 2024-07-01 12:02:00",
                                   0),
             0u)
      << p->StatusText();
   EXPECT_TRUE(Has(out, "\n" + p->StatusText().replace(0, 8, "Macro::MergeTolvenTempa(): ") + "\n")) << out;
   Choose(*p, PannelQuorvel::kIdRadioTolvenDim);

   SetWindow(*p, 16, 0, 15, 0);
   Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_TRUE(Has(p->StatusText(), "not before its end")) << p->StatusText();

   SetWindow(*p, 12, 0, 13, 0);
   Choose(*p, PannelQuorvel::kIdRadioLorvex);
   Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_TRUE(Has(p->StatusText(), "no table is defined")) << p->StatusText();

   // A query the server refuses: its reason is on the screen too.
   Choose(*p, PannelQuorvel::kIdRadioTolvenDim);
   p->fTextEntry22->SetText("no_such_column=1");
   Capture err(2);
   Press(*p, PannelQuorvel::kIdExtract);
   err.Stop();
   EXPECT_EQ(p->StatusText().rfind("the extraction failed", 0), 0u) << p->StatusText();
   EXPECT_TRUE(Has(p->StatusText(), "no_such_column")) << p->StatusText();
}

TEST(PanelExtract, CopyThatCannotBeWrittenIsReportedAndTheMergeSaysSo)
{
   auto p = ExtractionPanel();
   RemoveCopies();
   Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_EQ(EntriesIn("tolven.root"), 2);
   std::remove("tolven.root");

   // A FIFO in place of the copy: refused at once (opening it would block
   // the session for ever), and the status line says so.
   ASSERT_EQ(mkfifo("tolven.root", 0644), 0);
   Capture err(2);
   std::string out = Press(*p, PannelQuorvel::kIdExtract);
   std::string msg = err.Stop();
   EXPECT_TRUE(Has(out, " writing tolven file now \n end writing tolven file \n")) << out;
   EXPECT_TRUE(Has(msg, "not a regular file")) << msg;
   EXPECT_TRUE(Has(msg, "cannot create tolven.root")) << msg;
   EXPECT_TRUE(Has(p->StatusText(), "cannot create tolven.root")) << p->StatusText();
   struct stat st;
   ASSERT_EQ(stat("tolven.root", &st), 0);
   EXPECT_TRUE(S_ISFIFO(st.st_mode));

   // A directory in its place: refused in the same way. The merge reads
   // what is on disk; it is told that the copy is stale.
   std::remove("tolven.root");
   ASSERT_EQ(mkdir("tolven.root", 0755), 0);
   Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_TRUE(Has(p->StatusText(), "cannot create tolven.root")) << p->StatusText();
   Capture err2(2);
   Capture cap;
   Press(*p, PannelQuorvel::kIdMerger);
   cap.Stop();
   msg = err2.Stop();
   EXPECT_TRUE(Has(msg, "tolven.root is from an earlier extraction")) << msg;
   rmdir("tolven.root");

   // A copy written again is no longer stale.
   Press(*p, PannelQuorvel::kIdExtract);
   EXPECT_EQ(EntriesIn("tolven.root"), 2);
   Capture err3(2);
   Capture cap3;
   Press(*p, PannelQuorvel::kIdMerger);
   cap3.Stop();
   EXPECT_FALSE(Has(err3.Stop(), "from an earlier extraction"));
}

TEST(PanelExtract, ViewerOfAnExtractedTreeClosesWithTheNextExtraction)
{
   auto p = ExtractionPanel();
   Press(*p, PannelQuorvel::kIdExtract);
   ASSERT_NE(p->CurrentTree, nullptr);
   Press(*p, PannelQuorvel::kIdBrowse);
   quorvel_test::ProcessEvents();
   ASSERT_EQ(TreeViewers(), 1);
   // The next extraction releases the tree the viewer shows: the viewer
   // goes first, and the session goes on.
   Press(*p, PannelQuorvel::kIdExtract);
   quorvel_test::ProcessEvents();
   EXPECT_EQ(TreeViewers(), 0);
   ASSERT_NE(p->CurrentTree, nullptr);
   Press(*p, PannelQuorvel::kIdBrowse);
   quorvel_test::ProcessEvents();
   EXPECT_EQ(TreeViewers(), 1);
}

TEST(PanelExtract, ServerThatDoesNotAnswerIsNamedWithWhatStartsIt)
{
   Tables();
   const std::string work = panel_test::WorkDir();
   // A server on a port nobody listens on; once in the demo's layout (its
   // settings in DEMO/work, its port in DEMO/mariadb), once elsewhere.
   struct Case {
      const char *settingsDir;
      const char *advice;
   };
   const Case cases[] = {
      {"demo/work", ": it is the demo's server, and ./quorvel demo --server starts it; no tree made"},
      {"elsewhere", " (settings read from WORK/elsewhere/quorvel.rc); no tree made"},
   };
   ASSERT_TRUE(quorvel_test::WriteFile(work + "/demo/mariadb/port", "1\n"));
   for (const Case &c : cases) {
      SCOPED_TRACE(c.settingsDir);
      const std::string dir = work + "/" + c.settingsDir;
      ASSERT_TRUE(quorvel_test::WriteFile(dir + "/quorvel.rc", "Quorvel.Main.Host: 127.0.0.1:1\n"
                                                               "Quorvel.Main.User: nobody\n"));
      ASSERT_EQ(chmod((dir + "/quorvel.rc").c_str(), 0600), 0);
      ASSERT_EQ(mkdir((dir + "/data").c_str(), 0700) == 0 || errno == EEXIST, true);
      for (const char *var : {"QUORVEL_MAIN_HOST", "QUORVEL_IRVO_HOST"})
         unsetenv(var);
      setenv("QUORVELPATH", dir.c_str(), 1);
      QuorvelSettings::Reload();
      auto p = NewPanel();
      Choose(*p, PannelQuorvel::kIdRadioTolvenDim);
      SetWindow(*p, 12, 0, 13, 0);
      Capture err(2);
      Press(*p, PannelQuorvel::kIdExtract);
      const std::string msg = err.Stop();
      std::string advice = c.advice;
      const std::size_t w = advice.find("WORK");
      if (w != std::string::npos)
         advice.replace(w, 4, work);
      const std::string status = p->StatusText();
      EXPECT_EQ(status.rfind("the extraction failed: ", 0), 0u) << status;
      EXPECT_TRUE(Has(status, "Can't connect")) << status; // the server's reason stays first
      EXPECT_TRUE(Has(status, "; no connection to the database server at 127.0.0.1:1" + advice)) << status;
      EXPECT_TRUE(Has(msg, "no connection to the database server at 127.0.0.1:1" + advice)) << msg;
      // The connection test says the same, after the framework's message.
      Capture tested(2);
      p->InitCdb();
      const std::string test = tested.Stop();
      EXPECT_TRUE(Has(test, "Can't connect")) << test;
      EXPECT_TRUE(Has(test, "Error in <TreeMaker::InitCdb>: no connection to the database server at 127.0.0.1:1" +
                               advice.substr(0, advice.find("; no tree made"))))
         << test;
   }
   setenv("QUORVELPATH", work.c_str(), 1);
   quorvel_test::UseDatabaseSettings();
}
