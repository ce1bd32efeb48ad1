// TreeMaker::GetCdbTree against the harness's real MariaDB server.
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "TreeMaker.h"

#include "TDatime.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

// Handed both to PrepareDatabase and, through Call::Run, to GetCdbTree, so the tables that are
// filled and the tables that are read lie in the same database.
const char *kDb = "cosmics_tm";

struct When {
   int y, mo, d, h, mi, s;
   // TDatime takes the fields as local time and Convert turns them into Unix seconds, so the
   // result depends on the TZ that Prepare sets. Under another zone the same fields give another
   // number.
   int Seconds() const
   {
      TDatime t;
      t.Set(y, mo, d, h, mi, s);
      return static_cast<int>(t.Convert());
   }
};

// Central European time: July 2004 is in the first installation interval,
// where chamber 7 is mounted at position 1.
const When kFrom{2004, 7, 1, 12, 0, 0};
// 3600 s after kFrom. The align row with dt 3600 therefore lies exactly on this bound, as the row
// with dt 0 lies on the other.
const When kTo{2004, 7, 1, 13, 0, 0};

int Base()
{
   return kFrom.Seconds();
}

std::string N(long long v)
{
   return std::to_string(v);
}

// Row times are given relative to Base(), so the rows keep their place in the window. The time
// zone must be set before this runs, or the inserted times and the ones GetCdbTree works out could
// differ.
std::string TablesSql()
{
   const int b = Base();
   std::string sql = FreshDatabase(kDb) +
                     "\n"
                     "CREATE TABLE align (since_t BIGINT UNSIGNED, till_t BIGINT UNSIGNED, name VARCHAR(80),"
                     " chanid INT, seqnr INT, glob_err INT, anal_err INT, stime INT, ctime VARCHAR(40),"
                     " x VARCHAR(20), y VARCHAR(20), scale VARCHAR(20), rotZ VARCHAR(20),"
                     " x_err DOUBLE, y_err DOUBLE, scale_err DOUBLE, rotZ_err DOUBLE);\n";
   // dt is in seconds after kFrom. The four measured values are texts, matching the VARCHAR
   // columns, so that a row can hold "abc", and a null pointer stands for SQL NULL.
   struct Row {
      int chanid, seqnr, dt;
      const char *x, *y, *scale, *rotZ;
   } rows[] = {
      {2006, 0, 0, "1", "1", "1", "1"}, // on the lower bound: excluded
      {2006, 1, 60, "10", "4", "1", "3"},      {2031, 2, 120, "10", "4", "1", "3"},
      {2022, 3, 180, "10", "4", "1", "3"},     {1500, 4, 240, "10", "4", "1", "3"},
      {2006, 5, 300, "10", "4", nullptr, "3"}, {2006, 6, 360, "abc", "4", "1", "3"},
      {2006, 7, 3600, "1", "1", "1", "1"}, // on the upper bound: excluded
   };
   // Puts a text in quotes and turns a null pointer into a bare NULL. Nothing inside the text is
   // escaped, so the rows above must not contain quotes or backslashes.
   auto q = [](const char *s) { return s ? std::string("'") + s + "'" : std::string("NULL"); };
   // The sequence number marks the row in since_t, till_t and name as well: row 3 gets 1003, 2003
   // and 'ChP1_Inp3'. The tests can thus tell which row an entry came from, and whether its
   // columns belong together.
   for (const auto &r : rows)
      sql += "INSERT INTO align VALUES (" + N(1000 + r.seqnr) + "," + N(2000 + r.seqnr) + ",'ChP1_Inp" + N(r.seqnr) +
             "'," + N(r.chanid) + "," + N(r.seqnr) + ",0,1," + N(b + r.dt) + ",'2004-07-01 12:01:00'," + q(r.x) + "," +
             q(r.y) + "," + q(r.scale) + "," + q(r.rotZ) + ",0.5,0.25,0.125,-1.5);\n";
   // In temp, seqnr and T00 are VARCHAR so that they can hold texts that are no numbers. endcap
   // and irvo have one row 100 s before the window and one 100 s inside it, which shows whether a
   // query used the window. In ctrl, the doubled backslashes reach the server as its own escapes:
   // it stores a real newline, tab, single backslash, carriage return and byte 0x1A.
   sql += "CREATE TABLE temp (since_t BIGINT UNSIGNED, till_t BIGINT UNSIGNED, chamber VARCHAR(80),"
          " seqnr VARCHAR(20), stime INT, T00 VARCHAR(20), T01 DOUBLE);\n"
          "INSERT INTO temp VALUES (5,6,'Ch1 extra','11'," +
          N(b + 10) +
          ",'20.5',1.5),"
          "(7,8,'" +
          std::string(60, 'L') + "','x12'," + N(b + 20) +
          ",'bad',2.5),"
          "(NULL,NULL,NULL,NULL," +
          N(b + 30) +
          ",NULL,NULL),"
          "(9,10,''," +
          "'-3'," + N(b + 40) +
          ",'  7e1 ',-0.125);\n"
          "CREATE TABLE endcap (devID INT, tsec INT, x DOUBLE);\n"
          "INSERT INTO endcap VALUES (1," +
          N(b - 100) + ",1.25),(2," + N(b + 100) +
          ",2.5);\n"
          "CREATE TABLE irvo (corrid VARCHAR(60), stime INT, s DOUBLE);\n"
          "INSERT INTO irvo VALUES ('early'," +
          N(b - 100) + ",1),('inside'," + N(b + 100) +
          ",2);\n"
          "CREATE TABLE keep_me (v INT); INSERT INTO keep_me VALUES (1);\n"
          "CREATE TABLE ctrl (since_t BIGINT UNSIGNED, chamber VARCHAR(80), stime INT);\n"
          "INSERT INTO ctrl VALUES (1,'line1\\nline2\\tx\\\\y\\r\\Z'," +
          N(b + 10) + ");\n";
   return sql;
}

// Runs inside SetUp, so a failed ASSERT here is a fatal failure there, and googletest skips the
// test body instead of running it on missing tables.
void Prepare()
{
   // The zone is spelled out as a rule, one hour ahead of UTC and two in summer, so it needs no
   // zone files on the machine. tzset makes the C library take it over.
   setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
   tzset();
   // 12:00 summer time is 10:00 UTC on 2004-07-01, which is 1088676000. Checking this first keeps
   // a wrong time zone from showing up later as puzzling row counts.
   ASSERT_EQ(Base(), 1088676000);
   ASSERT_EQ(PrepareDatabase(kDb, TablesSql), 0);
}

// Calibration constants of the two corrected channels; the neighbouring
// sensors hold values that would show a wrong index at once.
void SetCalibration(TreeMaker &m)
{
   // Sensors 0 to 3 of both chambers get large values first, and sensor 2 is overwritten below.
   // Reading a neighbouring sensor would move x by 50 instead of 0.5; chambers 200 and 202 catch
   // an index that is off by one chamber.
   for (int s = 0; s < 4; ++s) {
      m.xcal[7][s] = m.ycal[7][s] = m.scal[7][s] = m.rotzcal[7][s] = m.rotmcal[7][s] = 50;
      m.xcal[201][s] = m.ycal[201][s] = m.scal[201][s] = m.rotzcal[201][s] = m.rotmcal[201][s] = 60;
      m.xcal[200][s] = m.xcal[202][s] = 70;
   }
   // These constants are exact in binary, as are the results: scale becomes 1 - 0.125 = 0.875, and
   // the rotation term for x is 500 * 3.75 / 1000 = 1.875. The tests can therefore compare doubles
   // without a tolerance.
   m.xcal[7][2] = 0.5f;
   m.ycal[7][2] = 0.25f;
   m.scal[7][2] = 0.125f;
   m.rotzcal[7][2] = 2000;
   m.rotmcal[7][2] = 500;
   // For this chamber the constant is subtracted first and the sign turned afterwards: x = -(10 -
   // 1) = -9 and y = -(4 - 2) = -2. scale and rotZ keep their sign: 1 - 0.5 = 0.5 and 3 - 0.25 =
   // 2.75. The zero rotmcal removes the rotation term from x.
   m.xcal[201][2] = 1;
   m.ycal[201][2] = 2;
   m.scal[201][2] = 0.5f;
   m.rotzcal[201][2] = 0.25f;
   m.rotmcal[201][2] = 0;
}

// One extraction with its arguments and what it printed. The defaults read the whole align table
// in the window; a test changes the fields it cares about and then calls Run. An object can be run
// again, and out and err then hold the last run's texts.
struct Call {
   int itable = 0;
   std::string table = "align", fields = "*", cut = "";
   When from = kFrom, to = kTo;
   int output = 0;
   std::string host, user, password;
   std::string out, err;

   Call()
   {
      MariaDB &db = Database();
      host = db.Host();
      user = db.user;
      password = db.password;
   }
   // GetCdbTree takes its texts as char pointers, hence the address of each string's first
   // character and the cast for kDb. Standard output and standard error are captured separately,
   // since the tests check which of the two a message goes to.
   TTree *Run(TreeMaker &m)
   {
      Capture o(1), e(2);
      TTree *t =
         m.GetCdbTree(&host[0], const_cast<char *>(kDb), &user[0], &password[0], itable, &table[0], &fields[0], from.y,
                      from.mo, from.d, from.h, from.mi, from.s, to.y, to.mo, to.d, to.h, to.mi, to.s, &cut[0], output);
      err = e.Stop();
      out = o.Stop();
      return t;
   }
};

// A branch's title is its leaf list, such as "x/D". Comparing these strings in sequence checks the
// names, the types and the order of the branches at once.
std::vector<std::string> BranchLeaves(TTree *t)
{
   std::vector<std::string> r;
   for (auto *b : *t->GetListOfBranches())
      r.push_back(std::string(b->GetName()) + "=" + static_cast<TBranch *>(b)->GetTitle());
   return r;
}

// Values of one entry, read through buffers of the test's own.
struct AlignEntry {
   // The types must match the leaves: ULong64_t for "l", Int_t for "I", Double_t for "D", and 50
   // bytes for "C50", which leaves room for 49 characters and the closing zero.
   ULong64_t since_t, till_t;
   char name[50], ctime[50];
   Int_t chanid, seqnr, stime, chapos, bolnr;
   Double_t x, y, scale, rotZ, rotZ_err;
   // The tree keeps these addresses and GetEntry writes through them, so the struct must stay
   // alive and in place for as long as entries are read.
   void Bind(TTree *t)
   {
      t->SetBranchAddress("since_t", &since_t);
      t->SetBranchAddress("till_t", &till_t);
      t->SetBranchAddress("name", name);
      t->SetBranchAddress("ctime", ctime);
      t->SetBranchAddress("chanid", &chanid);
      t->SetBranchAddress("seqnr", &seqnr);
      t->SetBranchAddress("stime", &stime);
      t->SetBranchAddress("chapos", &chapos);
      t->SetBranchAddress("bolnr", &bolnr);
      t->SetBranchAddress("x", &x);
      t->SetBranchAddress("y", &y);
      t->SetBranchAddress("scale", &scale);
      t->SetBranchAddress("rotZ", &rotZ);
      t->SetBranchAddress("rotZ_err", &rotZ_err);
   }
};

class Extraction : public ::testing::Test {
protected:
   void SetUp() override { Prepare(); }
};

} // namespace

// Takes the default call through everything it yields: the query, the printed column list, the
// branches, and the values of the six rows left between the bounds.
TEST_F(Extraction, AlignmentRowsAreDerivedAndCorrected)
{
   TreeMaker m(0);
   SetCalibration(m);
   Call c;
   TTree *t = c.Run(m);
   ASSERT_NE(t, nullptr) << c.err;
   EXPECT_EQ(t, m.tree);
   EXPECT_STREQ(t->GetName(), "tree");
   EXPECT_STREQ(t->GetTitle(), "MySql plot");

   const std::string query = "select * from align where stime>" + N(Base()) + " and stime<" + N(kTo.Seconds());
   std::string head = " itable 0\n commando in query " + query + "\nNRow = 6   NFields=17\n";
   // The types are the tree's own, not the database's: x, y, scale and rotZ are VARCHAR columns
   // but become doubles.
   const char *leaves[][2] = {{"since_t", "l"},   {"till_t", "l"},   {"name", "C50"}, {"chanid", "I"},  {"seqnr", "I"},
                              {"glob_err", "I"},  {"anal_err", "I"}, {"stime", "I"},  {"ctime", "C50"}, {"x", "D"},
                              {"y", "D"},         {"scale", "D"},    {"rotZ", "D"},   {"x_err", "D"},   {"y_err", "D"},
                              {"scale_err", "D"}, {"rotZ_err", "D"}};
   std::vector<std::string> expectedLeaves;
   for (auto &l : leaves) {
      char line[100];
      std::string leaf = std::string(l[0]) + "/" + l[1];
      snprintf(line, sizeof line, "%20s  %20s \n", l[0], leaf.c_str());
      head += line;
      expectedLeaves.push_back(std::string(l[0]) + "=" + leaf);
   }
   head += "\n";
   EXPECT_EQ(c.out.substr(0, head.size()), head);
   EXPECT_NE(c.out.find("\nTree was read\n"), std::string::npos);
   // 14 is the length of "Tree was read" with its newline, so this checks that nothing is printed
   // after it.
   EXPECT_EQ(c.out.substr(c.out.size() - 14), "Tree was read\n");
   EXPECT_EQ(c.err, "");
   // The two derived branches come after the 17 columns. They are neither counted in NFields nor
   // printed in the list checked above.
   expectedLeaves.push_back("chapos=chapos/I");
   expectedLeaves.push_back("bolnr=bolnr/I");
   EXPECT_EQ(BranchLeaves(t), expectedLeaves);

   struct Expect {
      int seqnr, chanid, chapos, bolnr;
      double x, y, scale, rotZ;
   } rows[] = {
      // chamber 7, sensor 2: y = 4 - 0.25; x = 10 - 0.5 - 500 * y / 1000; rotZ = 3 - 2000 / 1000
      {1, 2006, 1, 7, 7.625, 3.75, 0.875, 1},
      // chamber 201, sensor 2: sign -1, rotZ without the / 1000
      {2, 2031, -1, -1, -9, -2, 0.5, 2.75},
      {3, 2022, -1, -1, 10, 4, 1, 3},
      {4, 1500, -1, -1, 10, 4, 1, 3},
      // NULL scale: the mark, uncorrected
      {5, 2006, 1, 7, 7.625, 3.75, -100000, 1},
      // "abc" for x: the previous row's value, not corrected a second time
      {6, 2006, 1, 7, 7.625, 3.75, 0.875, 1},
   };
   ASSERT_EQ(t->GetEntries(), 6);
   AlignEntry e;
   e.Bind(t);
   for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE("row " + N(i));
      t->GetEntry(i);
      const auto &r = rows[i];
      EXPECT_EQ(e.seqnr, r.seqnr);
      EXPECT_EQ(e.since_t, 1000ull + r.seqnr);
      EXPECT_EQ(e.till_t, 2000ull + r.seqnr);
      EXPECT_EQ(std::string(e.name), "ChP1_Inp" + N(r.seqnr));
      // The column holds '2004-07-01 12:01:00'; only the text before the first blank reaches the
      // tree.
      EXPECT_STREQ(e.ctime, "2004-07-01");
      EXPECT_EQ(e.chanid, r.chanid);
      EXPECT_EQ(e.stime, Base() + 60 * r.seqnr);
      EXPECT_EQ(e.chapos, r.chapos);
      EXPECT_EQ(e.bolnr, r.bolnr);
      // In row 6 a second correction of the kept value would give 7.625 - 0.5 - 1.875 = 5.25, so
      // this line tells the two cases apart.
      EXPECT_DOUBLE_EQ(e.x, r.x);
      EXPECT_DOUBLE_EQ(e.y, r.y);
      // In row 5 a corrected mark would read -100000.125 instead of -100000.
      EXPECT_DOUBLE_EQ(e.scale, r.scale);
      EXPECT_DOUBLE_EQ(e.rotZ, r.rotZ);
      EXPECT_DOUBLE_EQ(e.rotZ_err, -1.5);
   }
}

TEST_F(Extraction, ColumnOrderAndSkippedColumns)
{
   TreeMaker m(0);
   SetCalibration(m);
   // Every case reads the same row, seqnr 1, and expects the same values. Only the order of the
   // columns changes, so a difference points to a correction that depends on that order.
   struct Case {
      const char *fields;
      double x, y, scale, rotZ;
      int chapos, bolnr;
   } cases[] = {
      {"chanid, stime, x, y, scale, rotZ", 7.625, 3.75, 0.875, 1, 1, 7},
      // y before x: x still gets the rotation by the row's corrected y
      {"chanid, stime, y, x, rotZ, scale", 7.625, 3.75, 0.875, 1, 1, 7},
      // The row is corrected once all its columns are read, whatever their order.
      {"stime, y, chanid, x, scale, rotZ", 7.625, 3.75, 0.875, 1, 1, 7},
      {"x, y, scale, rotZ, chanid, stime", 7.625, 3.75, 0.875, 1, 1, 7},
      // an unknown column is skipped; the derived slots still follow the last column
      {"chanid, 17 as junk, stime, y, x, scale, rotZ", 7.625, 3.75, 0.875, 1, 1, 7},
   };
   for (const auto &k : cases) {
      SCOPED_TRACE(k.fields);
      Call c;
      c.fields = k.fields;
      c.cut = "seqnr=1";
      TTree *t = c.Run(m);
      ASSERT_NE(t, nullptr) << c.err;
      ASSERT_EQ(t->GetEntries(), 1);
      double x = 0, y = 0, scale = 0, rotZ = 0;
      int chapos = 0, bolnr = 0;
      t->SetBranchAddress("x", &x);
      t->SetBranchAddress("y", &y);
      t->SetBranchAddress("scale", &scale);
      t->SetBranchAddress("rotZ", &rotZ);
      t->SetBranchAddress("chapos", &chapos);
      t->SetBranchAddress("bolnr", &bolnr);
      t->GetEntry(0);
      EXPECT_DOUBLE_EQ(x, k.x);
      EXPECT_DOUBLE_EQ(y, k.y);
      EXPECT_DOUBLE_EQ(scale, k.scale);
      EXPECT_DOUBLE_EQ(rotZ, k.rotZ);
      EXPECT_EQ(chapos, k.chapos);
      EXPECT_EQ(bolnr, k.bolnr);
      bool junk = std::string(k.fields).find("junk") != std::string::npos;
      EXPECT_EQ(t->GetBranch("junk"), nullptr);
      // Six requested columns with a layout plus chapos and bolnr. The junk column adds no branch,
      // though it is part of the result.
      EXPECT_EQ(t->GetListOfBranches()->GetEntries(), 8);
      EXPECT_EQ(c.err.find("junk") != std::string::npos, junk) << c.err;
      EXPECT_EQ(c.out.find("junk/"), std::string::npos);
   }

   // A table flag without a layout: every column is skipped, the rows still count.
   Call c;
   // Without a layout not even the two derived branches are made, yet the tree still counts the
   // four rows of temp.
   c.itable = 7;
   c.table = "temp";
   TTree *t = c.Run(m);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->GetListOfBranches()->GetEntries(), 0);
   EXPECT_EQ(t->GetEntries(), 4);
   for (const char *col : {"since_t", "chamber", "T01"})
      EXPECT_NE(c.err.find(col), std::string::npos) << col;
}

TEST_F(Extraction, QueryForms)
{
   const std::string t1 = N(Base()), t2 = N(kTo.Seconds());
   // Table flag 1 puts the window on tsec, and flag 4 uses no window, so there the cut alone forms
   // the where clause. In the other cases a cut is added in parentheses. Without them, "and" would
   // bind before "or" and the row with seqnr 7 would get through, giving 1 row instead of 0.
   struct Case {
      int itable;
      const char *table, *fields, *cut;
      std::string query;
      int rows;
   } cases[] = {
      {1, "endcap", "*", "", "select * from endcap where tsec>" + t1 + " and tsec<" + t2, 1},
      {1, "endcap", "devID, x", "devID>0",
       "select devID, x from endcap where tsec>" + t1 + " and tsec<" + t2 + " and (devID>0)", 1},
      {4, "irvo", "corrid, s", "", "select corrid, s from irvo", 2},
      {4, "irvo", "corrid, s", "s>1", "select corrid, s from irvo where s>1", 1},
      {5, "irvo", "corrid, s", "", "select corrid, s from irvo where stime>" + t1 + " and stime<" + t2, 1},
      {2, "temp", "stime, T01", "T01>2",
       "select stime, T01 from temp where stime>" + t1 + " and stime<" + t2 + " and (T01>2)", 1},
      // An "or" in the cut stays inside the window: the rows on the bounds are out.
      {0, "align", "seqnr", "seqnr=0 or seqnr=7",
       "select seqnr from align where stime>" + t1 + " and stime<" + t2 + " and (seqnr=0 or seqnr=7)", 0},
      {3, "temp", "since_t, stime", "", "select since_t, stime from temp where stime>" + t1 + " and stime<" + t2, 4},
   };
   TreeMaker m(0);
   for (const auto &k : cases) {
      SCOPED_TRACE(k.query);
      Call c;
      c.itable = k.itable;
      c.table = k.table;
      c.fields = k.fields;
      c.cut = k.cut;
      TTree *t = c.Run(m);
      ASSERT_NE(t, nullptr) << c.err;
      // Compares everything printed before NRow, so an extra line ahead of the query would fail as
      // well.
      EXPECT_EQ(c.out.substr(0, c.out.find("NRow")),
                " itable " + N(k.itable) + "\n commando in query " + k.query + "\n");
      EXPECT_NE(c.out.find("NRow = " + N(k.rows) + "   NFields="), std::string::npos);
      EXPECT_EQ(t->GetEntries(), k.rows);
      EXPECT_EQ(c.err, "");
   }
}

TEST_F(Extraction, WindowBounds)
{
   TreeMaker m(0);
   // Equal bounds pass the check and give an empty tree with every branch.
   Call c;
   // The align row with dt 60 has exactly this time. Both comparisons are strict, so even that row
   // stays out.
   c.from = c.to = When{2004, 7, 1, 12, 1, 0};
   TTree *t = c.Run(m);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->GetEntries(), 0);
   EXPECT_EQ(t->GetListOfBranches()->GetEntries(), 19);
   EXPECT_NE(c.out.find("NRow = 0   NFields=17\n"), std::string::npos);

   // One second wider on each side takes in the rows on the bounds.
   Call wide;
   // The window now runs from 1 s before the row with dt 0 to 1 s after the row with dt 3600, so
   // all eight rows pass the strict comparisons.
   wide.from = When{2004, 7, 1, 11, 59, 59};
   wide.to = When{2004, 7, 1, 13, 0, 1};
   TTree *w = wide.Run(m);
   ASSERT_NE(w, nullptr);
   EXPECT_EQ(w->GetEntries(), 8);

   // End before start, negative table flag: refused, the tree of before kept.
   // Years the 32-bit times cannot hold (which TDatime would fold into
   // others) and fields out of range: refused with the limits named.
   struct Refusal {
      // text is the whole of standard output, error a part of standard error. The last case shows
      // that the time fields are checked even for table flag 4, whose query does not use the
      // window.
      int itable;
      When from, to;
      const char *text, *error;
   } refusals[] = {
      {0, kTo, kFrom, "TreeMaker::GetCdbTree(): t1>t2\n", ""},
      {-1, kFrom, kTo, "TreeMaker::GetCdbTree): Table not defined yet\n", ""},
      {0, kFrom, When{2070, 1, 1, 0, 0, 0}, "", "the end of the time window, 2070-01-01 00:00:00"},
      {0, When{1990, 6, 1, 0, 0, 0}, kTo, "", "the start of the time window, 1990-06-01 00:00:00"},
      {4, When{2004, 7, 1, 12, 99, 0}, kTo, "", "12:99:00"},
   };
   for (const auto &r : refusals) {
      SCOPED_TRACE(r.text + std::string(r.error));
      Call bad;
      bad.itable = r.itable;
      bad.from = r.from;
      bad.to = r.to;
      EXPECT_EQ(bad.Run(m), nullptr);
      EXPECT_EQ(bad.out, r.text);
      if (*r.error) {
         EXPECT_NE(bad.err.find(r.error), std::string::npos) << bad.err;
         EXPECT_NE(bad.err.find("1995 to 2037"), std::string::npos) << bad.err;
      }
      // The tree from the wide window must survive each refusal, both as the pointer and with its
      // eight entries.
      EXPECT_EQ(m.tree, w);
      EXPECT_EQ(w->GetEntries(), 8);
   }
}

TEST_F(Extraction, NullsUnconvertibleTextAndLongWords)
{
   TreeMaker m(0);
   Call c;
   c.itable = 2;
   c.table = "temp";
   TTree *t = c.Run(m);
   ASSERT_NE(t, nullptr) << c.err;
   ASSERT_EQ(t->GetEntries(), 4);
   ULong64_t since = 0;
   char chamber[50];
   Int_t seqnr = 0, stime = 0;
   Double_t t00 = 0, t01 = 0;
   t->SetBranchAddress("since_t", &since);
   t->SetBranchAddress("chamber", chamber);
   t->SetBranchAddress("seqnr", &seqnr);
   t->SetBranchAddress("stime", &stime);
   t->SetBranchAddress("T00", &t00);
   t->SetBranchAddress("T01", &t01);
   // The rows cover the conversions one by one: "Ch1 extra" ends at the blank, and '  7e1 ' is
   // read as 70 despite its blanks and exponent. NULL gives 0 in the unsigned column, an empty
   // text, and -100000 in the signed and floating ones.
   struct Expect {
      ULong64_t since;
      std::string chamber;
      int seqnr;
      double t00, t01;
   } rows[] = {
      {5, "Ch1", 11, 20.5, 1.5},
      // "x12" and "bad" keep the previous row's values; the long word is cut to 49
      {7, std::string(49, 'L'), 11, 20.5, 2.5},
      // SQL NULL: the missing-value marks
      {0, "", -100000, -100000, -100000},
      {9, "", -3, 70, -0.125},
   };
   for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("row " + N(i));
      t->GetEntry(i);
      EXPECT_EQ(since, rows[i].since);
      EXPECT_EQ(std::string(chamber), rows[i].chamber);
      EXPECT_EQ(seqnr, rows[i].seqnr);
      EXPECT_EQ(stime, Base() + 10 * (i + 1));
      EXPECT_DOUBLE_EQ(t00, rows[i].t00);
      EXPECT_DOUBLE_EQ(t01, rows[i].t01);
   }
}

TEST_F(Extraction, DumpFileHoldsTheRawTexts)
{
   TempDir dir;
   ASSERT_TRUE(WriteFile(dir / "data/tree_temporary.dat", "old contents\n"));
   // Points the dump at the temporary directory, where the file with old contents already lies, so
   // the run has something to replace.
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   TreeMaker m(0);
   Call c;
   c.itable = 2;
   c.table = "temp";
   c.output = 1;
   ASSERT_NE(c.Run(m), nullptr) << c.err;
   const std::string b = N(Base());
   // Unlike the tree, the dump keeps "Ch1 extra", all 60 letters, "x12" and "bad". A line starts
   // with a blank and each value is followed by one, so the empty chamber shows as two blanks in a
   // row. '  7e1 ' has three before it and two after.
   EXPECT_EQ(ReadFile(dir / "data/tree_temporary.dat"),
             " 5 6 Ch1 extra 11 " + N(Base() + 10) + " 20.5 1.5 \n" + " 7 8 " + std::string(60, 'L') + " x12 " +
                N(Base() + 20) + " bad 2.5 \n" + " NULL NULL NULL NULL " + N(Base() + 30) + " NULL NULL \n" +
                " 9 10  -3 " + N(Base() + 40) + "   7e1  -0.125 \n");

   // Bytes that would break the lines are escaped; the rows reach the dump
   // through a work file beside it, which does not stay behind.
   Call ctrl;
   ctrl.itable = 2;
   ctrl.table = "ctrl";
   ctrl.output = 1;
   ASSERT_NE(ctrl.Run(m), nullptr) << ctrl.err;
   // The stored control bytes come back as visible escapes and the backslash is doubled, so the
   // one row stays on one line.
   EXPECT_EQ(ReadFile(dir / "data/tree_temporary.dat"), " 1 line1\\nline2\\tx\\\\y\\r\\x1A " + N(Base() + 10) + " \n");
   std::string listing;
   // The option -A also lists names that start with a dot, so a hidden work file left behind would
   // show.
   Shell("ls -A '" + dir.Path() + "/data'", &listing);
   EXPECT_EQ(listing, "tree_temporary.dat\n");

   // Another output value: no dump, the file stays as it was.
   c.output = 2;
   ASSERT_NE(c.Run(m), nullptr);
   EXPECT_NE(ReadFile(dir / "data/tree_temporary.dat"), "");

   // A refused extraction with the dump asked for still empties the file.
   c.output = 1;
   // The reversed window is refused before any row is read, yet the dump must not keep rows of an
   // earlier extraction that could pass for this one's.
   c.from = kTo;
   c.to = kFrom;
   EXPECT_EQ(c.Run(m), nullptr);
   EXPECT_TRUE(FileExists(dir / "data/tree_temporary.dat"));
   EXPECT_EQ(ReadFile(dir / "data/tree_temporary.dat"), "");
   unsetenv("QUORVELPATH");
}

TEST_F(Extraction, FailuresKeepThePreviousTreeAndHideThePassword)
{
   TreeMaker m(0);
   Call good;
   TTree *previous = good.Run(m);
   ASSERT_NE(previous, nullptr);
   MariaDB &db = Database();

   // message is only the telling part of the error, as the full text around it may differ. Each
   // case changes one thing from a call that works, so the expected error can have only that
   // cause.
   struct Case {
      const char *what;
      std::string host, password, table, cut, message;
   } cases[] = {
      {"wrong password", db.Host(), "Wrong-pw-4711", "align", "", "Access denied"},
      {"unknown host", "no-such-host.invalid", db.password, "align", "", "Unknown server host"},
      {"bad cut", db.Host(), db.password, "align", "stime >>> 3", "SQL syntax"},
      {"unknown table", db.Host(), db.password, "no_such_table", "", "doesn't exist"},
      // The cut cannot smuggle in a second statement.
      {"second statement", db.Host(), db.password, "align", "1; drop table keep_me", "SQL syntax"},
   };
   for (const auto &k : cases) {
      SCOPED_TRACE(k.what);
      Call c;
      c.host = k.host;
      c.password = k.password;
      c.table = k.table;
      c.cut = k.cut;
      EXPECT_EQ(c.Run(m), nullptr);
      EXPECT_NE(c.err.find(k.message), std::string::npos) << c.err;
      EXPECT_NE(c.err.find("no tree made"), std::string::npos) << c.err;
      EXPECT_EQ(c.out.find("NRow"), std::string::npos);
      EXPECT_EQ(m.tree, previous);
      EXPECT_EQ(previous->GetEntries(), 6);
      // Looks for both the server's password and the one tried, which differ in the first case, in
      // both outputs. An empty password would be found at once and fail the check.
      for (const std::string &pw : {db.password, k.password})
         EXPECT_EQ((c.out + c.err).find(pw), std::string::npos);
   }
   // The row is still there, so the drop statement in the last case did not run.
   EXPECT_EQ(db.Query("SELECT v FROM keep_me", kDb), "1\n");
}

TEST_F(Extraction, ColumnLimit)
{
   TreeMaker m(0);
   Call good;
   TTree *previous = good.Run(m);
   ASSERT_NE(previous, nullptr);
   // "*" gives 17 columns; with the two derived fields 40 slots hold 21 more.
   for (int extra : {21, 22}) {
      SCOPED_TRACE(extra);
      Call c;
      // The aliases have no layout and make no branches, but they still take slots: 17 + 21 + 2 =
      // 40 fits, 17 + 22 + 2 = 41 does not.
      for (int i = 0; i < extra; ++i)
         c.fields += ", seqnr as extra" + N(i);
      TTree *t = c.Run(m);
      if (extra == 21) {
         ASSERT_NE(t, nullptr) << c.err;
         EXPECT_EQ(t->GetListOfBranches()->GetEntries(), 19);
         EXPECT_EQ(t->GetEntries(), 6);
         AlignEntry e;
         e.Bind(t);
         t->GetEntry(0);
         // With every slot in use, the derived values and rotZ_err, the last column with a layout,
         // must still come out right.
         EXPECT_EQ(e.chapos, 1);
         EXPECT_EQ(e.bolnr, 7);
         EXPECT_DOUBLE_EQ(e.rotZ_err, -1.5);
         // The run that succeeds replaces the first tree, so the refused run after it must leave
         // this one in place. The loop therefore has to take 21 before 22.
         previous = t;
      } else {
         EXPECT_EQ(t, nullptr);
         EXPECT_NE(c.err.find("40"), std::string::npos) << c.err;
         EXPECT_NE(c.err.find("no tree made"), std::string::npos) << c.err;
         EXPECT_EQ(m.tree, previous);
         EXPECT_EQ(previous->GetEntries(), 6);
      }
   }
}

TEST_F(Extraction, TreeOutlivesTheCurrentDirectory)
{
   TempDir dir;
   TreeMaker m(0);
   // Made while a writable file is the current directory, the tree belongs
   // to that file; closing the file takes the tree with it, and the
   // TreeMaker must not release it again.
   auto *writable = new TFile((dir / "w.root").c_str(), "RECREATE");
   Call c;
   TTree *t = c.Run(m);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->GetDirectory(), writable);
   delete writable;
   EXPECT_EQ(m.tree, nullptr);
   // The file that was current is gone, so memory is made the current directory before going on.
   gROOT->cd();

   // A read-only file cannot take the baskets: the tree stays in memory.
   {
      // Makes a valid, empty ROOT file first, since opening for reading needs one that exists.
      TFile f((dir / "r.root").c_str(), "RECREATE");
      f.Close();
   }
   auto *readOnly = new TFile((dir / "r.root").c_str(), "READ");
   t = c.Run(m);
   ASSERT_NE(t, nullptr);
   EXPECT_NE(t->GetDirectory(), readOnly);
   delete readOnly;
   EXPECT_EQ(m.tree, t);
   EXPECT_EQ(t->GetEntries(), 6);
   // Draw returns the number of selected entries: chanid 2006 is in rows 1, 5 and 6. Reading them
   // after the file is deleted shows that the values themselves are in memory, not just the entry
   // count.
   EXPECT_EQ(t->Draw("x", "chanid==2006", "goff"), 3);
}
