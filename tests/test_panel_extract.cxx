// Extraction from the panel against the real conditions server: the tree
// copies for the merge, refusals, and the two composite commands.
#include "PanelTestSupport.h"

#include "TFile.h"
#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"
#include "TreeMaker.h"

#include <gtest/gtest.h>

#include <ctime>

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

std::string N(long v) { return std::to_string(v); }

// Small tables in the layouts the extraction knows: alignment and
// temperature in "cosmics", magnetic field in "conditions_pilo_2004".
void Tables()
{
   SetTZ(kTZ);
   static bool done = false;
   if (done)
      return;
   quorvel_test::MariaDB &db = quorvel_test::Database();
   quorvel_test::UseDatabaseSettings();
   const long b = Base();
   std::string sql =
      "DROP DATABASE IF EXISTS cosmics; CREATE DATABASE cosmics; USE cosmics;\n"
      "CREATE TABLE data_tbl_onl_7_1 (since_t BIGINT UNSIGNED, till_t BIGINT UNSIGNED, name VARCHAR(50),"
      " chanid INT, seqnr INT, glob_err INT, anal_err INT, stime INT, ctime VARCHAR(40), x DOUBLE, y DOUBLE,"
      " scale DOUBLE, rotZ DOUBLE, x_err DOUBLE, y_err DOUBLE, scale_err DOUBLE, rotZ_err DOUBLE);\n";
   const int align[][2] = {{1, 60}, {2, 120}, {3, 4000}}; // seqnr, seconds after 12:00
   for (const auto &r : align)
      sql += "INSERT INTO data_tbl_onl_7_1 VALUES (" + N(100 + r[0]) + "," + N(200 + r[0]) + ",'ChP1_Inp" +
             N(r[0]) + "',1500," + N(r[0]) + ",0,0," + N(b + r[1]) + ",'2024-07-01',1.5,2.5,1,0.25,0,0,0,0);\n";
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
          "INSERT INTO data_tbl_onl_2584_1 VALUES (1,2,'Ch1',1,1," + N(b + 10) + ",1,2,3,20.5),"
          "(1,2,'Ch2',2,2," + N(b + 20) + ",4,5,6,21.5);\n";
   ASSERT_EQ(db.Exec(sql), 0);
   done = true;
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

bool Has(const std::string &s, const std::string &part) { return s.find(part) != std::string::npos; }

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
   std::string out = Press(*p, 2);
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
   Choose(*p, 16);
   RemoveCopies();
   out = Press(*p, 2);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 1);
   EXPECT_EQ(EntriesIn("tolven.root"), 1);
   EXPECT_FALSE(FileExists("tempa.root"));
}

TEST(PanelExtract, TemperatureGoesToTempaAndOtherTypesWriteNoCopy)
{
   auto p = ExtractionPanel();
   Choose(*p, 18);
   RemoveCopies();
   std::string out = Press(*p, 2);
   EXPECT_TRUE(Has(out, "\n writing tempa file now \n end writing tempa file \n")) << out;
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 3);
   EXPECT_EQ(EntriesIn("tempa.root"), 3);
   EXPECT_FALSE(FileExists("tolven.root"));
   // The copy is the file's; the current tree is still the extracted one.
   EXPECT_EQ(p->CurrentTree, p->Treemaker->tree);

   Choose(*p, 19);
   RemoveCopies();
   out = Press(*p, 2);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 2);
   EXPECT_FALSE(Has(out, "writing"));
   EXPECT_FALSE(FileExists("tolven.root"));
   EXPECT_FALSE(FileExists("tempa.root"));
}

TEST(PanelExtract, UndefinedTableLeavesNoTree)
{
   auto p = ExtractionPanel();
   Choose(*p, 18);
   Press(*p, 2);
   ASSERT_NE(p->CurrentTree, nullptr);
   Choose(*p, 21);
   RemoveCopies();
   std::string out = Press(*p, 2);
   EXPECT_TRUE(Has(out, "TreeMaker::GetCdbTree): Table not defined yet\n")) << out;
   EXPECT_EQ(p->CurrentTree, nullptr);
   EXPECT_FALSE(FileExists("tempa.root"));
   p->fTextEntry31->SetText("T00");
   EXPECT_EQ(Press(*p, 7), "PannelQuorvel::DrawCurrentTree(): No Tree was charged\n");
}

TEST(PanelExtract, ExtractedTreeDoesNotBelongToALoadedFile)
{
   auto p = ExtractionPanel();
   Choose(*p, 18);
   Press(*p, 2);
   char tempa[] = "tempa.root";
   Capture cap;
   p->LoadCurrentTree(tempa);
   cap.Stop();
   ASSERT_NE(p->LoadFile, nullptr);
   TFile *loaded = p->LoadFile;

   // Extract while the loaded file is open and, as after looking at it at
   // the prompt, the current directory: the new tree still lives in memory.
   loaded->cd();
   Choose(*p, 19);
   Press(*p, 2);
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
   std::string out = Press(*p, 13);
   std::string msg = err.Stop();

   size_t f0 = out.find(" flag in Panel 0\n"), tolven = out.find(" end writing tolven file \n"),
          f2 = out.find(" flag in Panel 2\n"), tempa = out.find(" end writing tempa file \n"),
          macro = out.find("DataType=2 imacro=2\n");
   ASSERT_NE(f0, std::string::npos) << out;
   ASSERT_NE(macro, std::string::npos) << out;
   EXPECT_TRUE(f0 < tolven && tolven < f2 && f2 < tempa && tempa < macro) << out;
   EXPECT_EQ(p->DataType, 2);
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
   out = Press(*p, 13);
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
   Choose(*p, 18);
   Press(*p, 2);
   RemoveCopies();
   std::string out = Press(*p, 11);
   EXPECT_EQ(out.rfind("DataType=2 imacro=3\n", 0), 0u) << out;
   EXPECT_TRUE(Has(out, " flag in Panel 0\nStart: 1/7/2024  12:0:0\n")) << out;
   EXPECT_EQ(p->DataType, 0);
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
