/*
 * Writes small ROOT trees with known numbers into files, reads them back through tolven and tempa,
 * and compares the members with what was written. A file has to be written before its reader is
 * constructed, because the constructor already looks for the default file in the working
 * directory. The fixture therefore gives each test a directory of its own. The tests also share
 * ROOT's global list of open files and its current directory, and many checks look at these to see
 * what a reader opened, closed or left alone.
 */
#include "tempa.h"
#include "tolven.h"

#include "QuorvelTest.h"

#include "TChain.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

// The values of one entry, used both to write it and to check it. The four error columns have no
// field here: writer and checker each derive them as a tenth of the value they belong to.
struct AlignmentRow {
   ULong64_t since, till;
   std::string name;
   Int_t chanid, seqnr, glob, anal, stime;
   std::string ctime;
   Double_t x, y, scale, rot;
   Int_t chapos, bolnr;
};

// Derives every field from k, so that rows mixed up by a reader show. Row(1) has name "ChP1",
// ctime "12:01", chanid 101, stime 1100000060 and x 1.5. An empty name or ctime selects the
// default text and so cannot be asked for as a value.
AlignmentRow Row(int k, const std::string &name = "", const std::string &ctime = "")
{
   AlignmentRow r;
   r.since = 5000000000ULL + k; // beyond 32 bits
   r.till = 6000000000ULL + k;
   r.name = name.empty() ? "ChP" + std::to_string(k) : name;
   r.chanid = 100 + k;
   r.seqnr = 10 + k;
   r.glob = k;
   // Negative from k = 1 on, so a lost sign would show.
   r.anal = -k;
   r.stime = 1100000000 + 60 * k;
   r.ctime = ctime.empty() ? "12:0" + std::to_string(k) : ctime;
   r.x = 0.5 + k;
   r.y = -0.25 - k;
   r.scale = 1e-3 * (k + 1);
   r.rot = 2e-4 * k;
   r.chapos = k % 5;
   r.bolnr = 70 + k;
   return r;
}

// Writes an alignment tree "tree" into path. The text branches come last, so
// that a text written past its member array would overwrite numbers already
// read for the same entry.
void WriteAlignment(const std::string &path, const std::vector<AlignmentRow> &rows, bool withBolnr = true)
{
   // RECREATE replaces an existing file, so a test can write the same name twice. The open file is
   // also the current directory, which makes it the owner of the tree created next; that is why
   // the tree is never deleted here.
   TFile f(path.c_str(), "RECREATE");
   auto *t = new TTree("tree", "alignment");
   ULong64_t since, till;
   Int_t chanid, seqnr, glob, anal, stime, chapos, bolnr;
   Double_t x, y, scale, rot, xe, ye, se, re;
   char name[50], ctime[50];
   t->Branch("since_t", &since, "since_t/l");
   t->Branch("till_t", &till, "till_t/l");
   t->Branch("chanid", &chanid, "chanid/I");
   t->Branch("seqnr", &seqnr, "seqnr/I");
   t->Branch("glob_err", &glob, "glob_err/I");
   t->Branch("anal_err", &anal, "anal_err/I");
   t->Branch("stime", &stime, "stime/I");
   t->Branch("x", &x, "x/D");
   t->Branch("y", &y, "y/D");
   t->Branch("scale", &scale, "scale/D");
   t->Branch("rotZ", &rot, "rotZ/D");
   t->Branch("x_err", &xe, "x_err/D");
   t->Branch("y_err", &ye, "y_err/D");
   t->Branch("scale_err", &se, "scale_err/D");
   t->Branch("rotZ_err", &re, "rotZ_err/D");
   t->Branch("chapos", &chapos, "chapos/I");
   if (withBolnr)
      t->Branch("bolnr", &bolnr, "bolnr/I");
   t->Branch("name", name, "name/C");
   t->Branch("ctime", ctime, "ctime/C");
   for (const AlignmentRow &r : rows) {
      since = r.since;
      till = r.till;
      // strncpy writes no terminator when the text fills the count, hence the explicit zero after
      // it. A text of 49 characters is still stored whole; anything longer is cut to 49.
      strncpy(name, r.name.c_str(), sizeof(name) - 1);
      name[sizeof(name) - 1] = 0;
      strncpy(ctime, r.ctime.c_str(), sizeof(ctime) - 1);
      ctime[sizeof(ctime) - 1] = 0;
      chanid = r.chanid;
      seqnr = r.seqnr;
      glob = r.glob;
      anal = r.anal;
      stime = r.stime;
      x = r.x;
      y = r.y;
      scale = r.scale;
      rot = r.rot;
      // ExpectRow repeats these divisions on the same operands, so the results can be compared
      // exactly.
      xe = r.x / 10;
      ye = r.y / 10;
      se = r.scale / 10;
      re = r.rot / 10;
      chapos = r.chapos;
      bolnr = r.bolnr;
      t->Fill();
   }
   t->Write();
   // Closing deletes the tree along with the file's other objects, so t must not be used
   // afterwards.
   f.Close();
}

std::vector<AlignmentRow> Rows(int n)
{
   std::vector<AlignmentRow> rows;
   for (int k = 0; k < n; ++k)
      rows.push_back(Row(k));
   return rows;
}

// Compares all members with the row. nameLen and ctimeLen are the characters tolven's arrays can
// hold, and the expected text is cut to them: "ChP3_tolven_sensor" becomes "ChP3_tolv". Shorter
// texts pass through substr unchanged.
void ExpectRow(const tolven &r, const AlignmentRow &e, size_t nameLen = 9, size_t ctimeLen = 8)
{
   EXPECT_EQ(r.since_t, e.since);
   EXPECT_EQ(r.till_t, e.till);
   EXPECT_EQ(std::string(r.name), e.name.substr(0, nameLen));
   EXPECT_EQ(r.chanid, e.chanid);
   EXPECT_EQ(r.seqnr, e.seqnr);
   EXPECT_EQ(r.glob_err, e.glob);
   EXPECT_EQ(r.anal_err, e.anal);
   EXPECT_EQ(r.stime, e.stime);
   EXPECT_EQ(std::string(r.ctime), e.ctime.substr(0, ctimeLen));
   // Exact comparison is right here: the tree stores doubles in full precision, so nothing is
   // rounded on the way.
   EXPECT_EQ(r.x, e.x);
   EXPECT_EQ(r.y, e.y);
   EXPECT_EQ(r.scale, e.scale);
   EXPECT_EQ(r.rotZ, e.rot);
   EXPECT_EQ(r.x_err, e.x / 10);
   EXPECT_EQ(r.y_err, e.y / 10);
   EXPECT_EQ(r.scale_err, e.scale / 10);
   EXPECT_EQ(r.rotZ_err, e.rot / 10);
   EXPECT_EQ(r.chapos, e.chapos);
   EXPECT_EQ(r.bolnr, e.bolnr);
}

// Writes n entries whose temperatures encode both column and entry: T[i] of entry k is 20 + i +
// 0.01 * k, so T29 of entry 3 is 49.03. Without a chamberName the entries cycle through "Ch0" to
// "Ch4".
void WriteTemperature(const std::string &path, int n, const std::string &chamberName = "")
{
   TFile f(path.c_str(), "RECREATE");
   auto *t = new TTree("tree", "temperature");
   ULong64_t since, till;
   Int_t seqnr, stime;
   Double_t T[30];
   char chamber[50];
   t->Branch("since_t", &since, "since_t/l");
   t->Branch("till_t", &till, "till_t/l");
   t->Branch("seqnr", &seqnr, "seqnr/I");
   t->Branch("stime", &stime, "stime/I");
   for (int i = 0; i < 30; ++i) {
      // Makes the branch name and its leaf description, such as "T07" and "T07/D". The branch
      // copies both, so the buffers may go out of scope.
      char b[8], l[12];
      snprintf(b, sizeof(b), "T%02d", i);
      snprintf(l, sizeof(l), "T%02d/D", i);
      t->Branch(b, &T[i], l);
   }
   t->Branch("chamber", chamber, "chamber/C");
   for (int k = 0; k < n; ++k) {
      since = 7000000000ULL + k;
      till = since + 1;
      seqnr = k;
      stime = 1100000000 + k;
      for (int i = 0; i < 30; ++i)
         T[i] = 20 + i + 0.01 * k;
      std::string c = chamberName.empty() ? "Ch" + std::to_string(k % 5) : chamberName;
      snprintf(chamber, sizeof(chamber), "%s", c.c_str());
      t->Fill();
   }
   t->Write();
   f.Close();
}

// Opens nothing: it looks the name up among the files ROOT has open and returns null when there is
// none. The name has to be spelled as it was when the file was opened.
TFile *OpenFile(const char *name)
{
   return dynamic_cast<TFile *>(gROOT->GetListOfFiles()->FindObject(name));
}

// Runs each test inside a fresh directory, so that the readers' default files
// are the test's own.
class Readers : public ::testing::Test {
protected:
   // A failed assertion here keeps the test body from running, so no test writes its files into
   // the directory the process started in. Making gROOT current gives the checks on gDirectory a
   // known starting point.
   void SetUp() override
   {
      char buf[PATH_MAX];
      ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
      fOld = buf;
      ASSERT_EQ(chdir(fDir.Path().c_str()), 0);
      gROOT->cd();
   }
   // Runs after the test's local readers are destroyed. Deleting the list closes files a test left
   // open, such as other.root; gROOT is made current afterwards so that gDirectory points to no
   // deleted file. The old working directory is restored before fDir is destroyed.
   void TearDown() override
   {
      gROOT->GetListOfFiles()->Delete();
      gROOT->cd();
      ASSERT_EQ(chdir(fOld.c_str()), 0);
   }
   TempDir fDir;
   // Working directory before the test, to which TearDown returns.
   std::string fOld;
};

} // namespace

// The reader lives in an inner block so that the last check runs after its destructor.
TEST_F(Readers, DefaultFileIsOpenedAndEntryZeroFillsEveryMember)
{
   auto rows = Rows(3);
   WriteAlignment("tolven.root", rows);
   // Writing has left no open file behind, so one found later was opened by the reader.
   ASSERT_EQ(OpenFile("tolven.root"), nullptr);
   {
      tolven r;
      ASSERT_NE(r.fChain, nullptr);
      // No tree of the chain has been loaded yet; the first successful load sets this to a tree
      // number.
      EXPECT_EQ(r.fCurrent, -1);
      EXPECT_NE(OpenFile("tolven.root"), nullptr);
      // Opening the file leaves the caller's current directory alone.
      EXPECT_EQ(gDirectory, gROOT);
      EXPECT_NE(r.b_since_t, nullptr);
      EXPECT_NE(r.b_name, nullptr);
      EXPECT_NE(r.b_bolnr, nullptr);
      EXPECT_GT(r.GetEntry(0), 0);
      ExpectRow(r, rows[0]);
      EXPECT_EQ(static_cast<int>(r.fChain->GetEntries()), 3);
      // Cut accepts these entries whether or not the tree has them: 0 exists, the other two do
      // not.
      EXPECT_EQ(r.Cut(0), 1);
      EXPECT_EQ(r.Cut(-7), 1);
      EXPECT_EQ(r.Cut(1 << 30), 1);
   }
   // Destruction closed the file.
   EXPECT_EQ(OpenFile("tolven.root"), nullptr);
}

// Both files hold a tree called "tree", so taking the wrong one would go unnoticed without
// different contents. Entry 1 is "ChP1" in tolven.root and "ChP8" in other.root.
TEST_F(Readers, AlreadyOpenDefaultFileIsUsedWhateverTheCurrentDirectory)
{
   auto rows = Rows(2);
   WriteAlignment("tolven.root", rows);
   std::vector<AlignmentRow> others{Row(7), Row(8)};
   WriteAlignment("other.root", others);

   TFile *mine = TFile::Open("tolven.root");
   ASSERT_NE(mine, nullptr);
   TFile *other = TFile::Open("other.root");
   ASSERT_NE(other, nullptr);
   // Makes the wrong file current, so a reader that took "tree" from the current directory would
   // fail.
   other->cd();
   {
      tolven r;
      ASSERT_NE(r.fChain, nullptr);
      // Comparing pointers also catches a second opening of the same file.
      EXPECT_EQ(r.fChain->GetCurrentFile(), mine);
      EXPECT_GT(r.GetEntry(1), 0);
      ExpectRow(r, rows[1]);
      EXPECT_EQ(gDirectory, other);
   }
   // The reader closes the file it read, also when the caller had opened it.
   EXPECT_EQ(OpenFile("tolven.root"), nullptr);
   EXPECT_EQ(OpenFile("other.root"), other);
}

// Entry 1 is read first to give the members known values. The tree has entries 0 to 2, so 3 is the
// first one past the end.
TEST_F(Readers, EntriesOutsideTheTreeLeaveTheMembers)
{
   auto rows = Rows(3);
   WriteAlignment("tolven.root", rows);
   tolven r;
   ASSERT_GT(r.GetEntry(1), 0);
   for (int entry : {3, 4, -1, -1000, 1 << 30}) {
      EXPECT_EQ(r.GetEntry(entry), 0) << entry;
      EXPECT_LT(r.LoadTree(entry), 0) << entry;
      ExpectRow(r, rows[1]);
   }
   // The refused entries do not stop the reader from loading a valid one.
   EXPECT_EQ(r.LoadTree(2), 2);
}

// On an empty tree Loop reads nothing, so the members keep the zeros and empty texts they were
// constructed with. With three rows they end up holding the last one.
TEST_F(Readers, LoopReadsEveryEntryInOrder)
{
   WriteAlignment("tolven.root", {});
   {
      tolven empty;
      ASSERT_NE(empty.fChain, nullptr);
      empty.Loop();
      EXPECT_EQ(empty.stime, 0);
      EXPECT_STREQ(empty.name, "");
   }
   auto rows = Rows(3);
   // The first reader's block has ended and closed the file, so the name can be written again.
   WriteAlignment("tolven.root", rows);
   tolven r;
   r.Loop();
   ExpectRow(r, rows[2]);
   EXPECT_EQ(r.fChain->GetReadEntry(), 2);
}

TEST_F(Readers, ShowPrintsAndLoadsTheEntry)
{
   auto rows = Rows(2);
   WriteAlignment("tolven.root", rows);
   tolven r;
   Capture out(1);
   r.Show(1);
   std::string text = out.Stop();
   EXPECT_NE(text.find("stime"), std::string::npos) << text;
   // Looks for 1100000060, a number long enough not to turn up in the output by chance.
   EXPECT_NE(text.find(std::to_string(rows[1].stime)), std::string::npos) << text;
   ExpectRow(r, rows[1]);
}

TEST_F(Readers, WithoutATreeEveryOperationIsHarmless)
{
   // No default file at all, then a default file without "tree".
   for (bool fileExists : {false, true}) {
      SCOPED_TRACE(fileExists);
      if (fileExists) {
         TFile f("tolven.root", "RECREATE");
         TTree other("nottree", "");
         other.Write();
         f.Close();
      }
      // Takes what the constructors report about the missing file or tree. tempa finds no default
      // file in either pass, since only tolven.root is written.
      Capture err(2);
      tolven r;
      tempa t;
      err.Stop();
      EXPECT_EQ(r.fChain, nullptr);
      EXPECT_EQ(t.fChain, nullptr);
      EXPECT_EQ(r.GetEntry(0), 0);
      // A reader without a tree answers -5 for any attempt shown here, while GetEntry answers 0 as
      // it does for an entry out of range.
      EXPECT_EQ(r.LoadTree(0), -5);
      EXPECT_EQ(t.GetEntry(0), 0);
      EXPECT_EQ(t.LoadTree(0), -5);
      Capture out(1);
      r.Show(0);
      t.Show();
      r.Loop();
      t.Loop();
      EXPECT_EQ(out.Stop(), "");
      EXPECT_TRUE(r.Notify());
      // A file opened only to look for the tree does not stay open.
      EXPECT_EQ(OpenFile("tolven.root"), nullptr);
   }
}

// The tree is created while gROOT is current and so belongs to no file. The reader has to let go
// of it without deleting it, since the test goes on using it.
TEST_F(Readers, TreeInMemoryIsNotReleased)
{
   auto *tree = new TTree("tree", "in memory");
   Int_t stime = 42;
   Double_t x = 1.5;
   tree->Branch("stime", &stime, "stime/I");
   tree->Branch("x", &x, "x/D");
   tree->Fill();
   // Detaches the branches from the locals above, so that only the reader's own addresses are in
   // play.
   tree->ResetBranchAddresses();
   const void *readerStime = nullptr;
   {
      Capture err(2); // the framework reports the branches this tree lacks
      tolven r(tree);
      // Kept only to compare addresses after the reader is gone; it is never dereferenced.
      readerStime = &r.stime;
      std::string text = err.Stop();
      EXPECT_NE(text.find("bolnr"), std::string::npos) << text;
      // A branch the tree lacks leaves its pointer null, and the member stays at zero or empty.
      EXPECT_EQ(r.b_bolnr, nullptr);
      EXPECT_EQ(r.b_name, nullptr);
      EXPECT_NE(r.b_stime, nullptr);
      EXPECT_GT(r.GetEntry(0), 0);
      EXPECT_EQ(r.stime, 42);
      EXPECT_EQ(r.x, 1.5);
      EXPECT_EQ(r.bolnr, 0);
      EXPECT_STREQ(r.name, "");
   }
   EXPECT_EQ(tree->GetEntries(), 1); // still alive
   // Reading the tree afterwards must not write into the dead reader.
   EXPECT_NE(static_cast<const void *>(tree->GetBranch("stime")->GetAddress()), readerStime);
   EXPECT_GT(tree->GetEntry(0), 0);
   delete tree;
}

// The extraction writes texts of up to 49 characters; the members hold 9, 8
// and 3. Longer texts are cut to fit and nothing beside the arrays changes.
TEST_F(Readers, OverlongTextsAreCutToFit)
{
   // Row 0 exceeds both arrays by far, row 1 has 18 and 19 characters, and row 2 fits.
   std::vector<AlignmentRow> rows{Row(0, std::string(49, 'N'), std::string(40, 'c')),
                                  Row(1, "ChP3_tolven_sensor", "2004-11-05 12:00:00"), Row(2, "short", "1:2")};
   WriteAlignment("tolven.root", rows);
   tolven r;
   // Going from long to short shows that no rest of the longer text remains; returning to 0 shows
   // that a long text is still cut after a short one.
   for (int k : {0, 1, 2, 0}) {
      SCOPED_TRACE(k);
      ASSERT_GT(r.GetEntry(k), 0);
      ExpectRow(r, rows[k]);
   }
   EXPECT_STREQ(r.name, "NNNNNNNNN");
   EXPECT_STREQ(r.ctime, "cccccccc");

   WriteTemperature("tempa.root", 2, "Chamber_number_12");
   tempa t;
   ASSERT_GT(t.GetEntry(1), 0);
   EXPECT_STREQ(t.chamber, "Cha");
   EXPECT_EQ(t.seqnr, 1);
   EXPECT_EQ(t.stime, 1100000001);
   // Entry 1 gives 20 + 0 + 0.01. The numbers are checked to show that the 17-character chamber
   // name did not spill into them.
   EXPECT_EQ(t.T00, 20.01);
}

TEST_F(Readers, TempaReadsAllThirtyTemperatures)
{
   WriteTemperature("tempa.root", 4);
   {
      tempa t;
      ASSERT_NE(t.fChain, nullptr);
      EXPECT_NE(t.b_T29, nullptr);
      // One past the last entry, tried before anything has been read.
      EXPECT_EQ(t.GetEntry(4), 0);
      ASSERT_GT(t.GetEntry(3), 0);
      EXPECT_EQ(t.since_t, 7000000003ULL);
      EXPECT_EQ(t.till_t, 7000000004ULL);
      EXPECT_STREQ(t.chamber, "Ch3");
      EXPECT_EQ(t.seqnr, 3);
      EXPECT_EQ(t.stime, 1100000003);
      // The temperatures are separate members, so a table of their addresses is needed to check
      // them in a loop without assuming how they lie in memory.
      const Double_t *all[30] = {&t.T00, &t.T01, &t.T02, &t.T03, &t.T04, &t.T05, &t.T06, &t.T07, &t.T08, &t.T09,
                                 &t.T10, &t.T11, &t.T12, &t.T13, &t.T14, &t.T15, &t.T16, &t.T17, &t.T18, &t.T19,
                                 &t.T20, &t.T21, &t.T22, &t.T23, &t.T24, &t.T25, &t.T26, &t.T27, &t.T28, &t.T29};
      for (int i = 0; i < 30; ++i)
         EXPECT_EQ(*all[i], 20 + i + 0.03) << i;
      EXPECT_EQ(t.GetEntry(7), 0);
      // Still 20 + 29 + 0.03 from entry 3: the refused entry 7 changed nothing.
      EXPECT_EQ(t.T29, 49.03);
      t.Loop();
      EXPECT_EQ(t.stime, 1100000003);
      EXPECT_EQ(t.Cut(5), 1);
   }
   EXPECT_EQ(OpenFile("tempa.root"), nullptr);
   // A reader made after the last one was destroyed opens the file again.
   tempa again;
   ASSERT_NE(again.fChain, nullptr);
   EXPECT_NE(OpenFile("tempa.root"), nullptr);
   ASSERT_GT(again.GetEntry(0), 0);
   EXPECT_STREQ(again.chamber, "Ch0");
}

// In a chain the reader follows each new tree, including one whose texts are
// longer than any before.
TEST_F(Readers, ChainIsFollowedAcrossTrees)
{
   // Entries 0 and 1 of the chain come from a.root, 2 and 3 from b.root.
   std::vector<AlignmentRow> first{Row(0, "abc"), Row(1, "abcd")};
   std::vector<AlignmentRow> second{Row(2, std::string(45, 'L'), std::string(30, 't')), Row(3)};
   WriteAlignment("a.root", first);
   WriteAlignment("b.root", second);
   auto *chain = new TChain("tree");
   chain->Add("a.root");
   chain->Add("b.root");
   {
      tolven r(chain);
      // LoadTree returns the entry's number within its own tree: chain entry 3 is entry 1 of tree
      // 1. The next call goes back to tree 0, so following is checked in both directions.
      EXPECT_EQ(r.LoadTree(3), 1);
      EXPECT_EQ(r.fCurrent, 1);
      EXPECT_EQ(r.LoadTree(0), 0);
      EXPECT_EQ(r.fCurrent, 0);
      ASSERT_GT(r.GetEntry(1), 0);
      ExpectRow(r, first[1]);
      ASSERT_GT(r.GetEntry(2), 0); // changes tree without an explicit LoadTree
      EXPECT_EQ(r.fCurrent, 1);
      ExpectRow(r, second[0]);
      r.Loop();
      ExpectRow(r, second[1]);
      // Chain entry 4 is past the end, so the members keep the last row.
      EXPECT_EQ(r.GetEntry(4), 0);
      ExpectRow(r, second[1]);
   }
   // The chain still owns its files.
   EXPECT_EQ(chain->GetEntries(), 4);
   delete chain;
}
