// The application layer's requests without a panel: load (a file, or a
// directory of slice files as one chain), save, export, follow, and the
// session's extraction with its tolven/tempa work copies, against real files
// and the harness's server.
#include "CdbExtraction.h"
#include "CdbQuery.h"
#include "Export.h"
#include "Follow.h"
#include "Load.h"
#include "Provenance.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "Reextraction.h"
#include "Save.h"
#include "TreeMaker.h"
#include "WorkCopies.h"

#include "TChain.h"
#include "TFile.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel_test;

namespace {

bool Has(const std::string &text, const std::string &part)
{
   return text.find(part) != std::string::npos;
}

// A file holding a tree "tree" with one leaf "v" of the given values.
void WriteValues(const std::string &path, std::initializer_list<int> values, const char *treeName = "tree")
{
   // RECREATE replaces a file already at this path. The tree is declared after the file, so it
   // attaches to that file and is destroyed before it.
   TFile f(path.c_str(), "RECREATE");
   TTree t(treeName, "values");
   int v = 0;
   t.Branch("v", &v, "v/I");
   for (int x : values) {
      // The branch holds the address of v and Fill stores what v contains at that moment, so each
      // value has to be assigned before its Fill.
      v = x;
      t.Fill();
   }
   t.Write();
}

// The current directory is `dir` while this lives.
class InDir {
public:
   // With a null buffer getcwd allocates the string itself, which is why the destructor uses free.
   // The initializer runs before the body, so the old directory is recorded before chdir leaves
   // it.
   explicit InDir(const std::string &dir) : fSaved(getcwd(nullptr, 0)) { EXPECT_EQ(chdir(dir.c_str()), 0); }
   ~InDir()
   {
      // Going back comes first because fSaved is still needed for it. A TempDir declared before
      // this object outlives it, so the process has left that directory when the TempDir is
      // destroyed.
      EXPECT_EQ(chdir(fSaved), 0);
      free(fSaved);
   }

private:
   char *fSaved;
};

// The temperature table (flag 2) of the harness's server, three readings on
// 2024-07-01 12:00:10..30 UTC, and the settings that reach it.
bool UseTemperatureTable()
{
   setenv("TZ", "UTC", 1);
   // The readings are first created as temps and then renamed, because the requests below ask for
   // data_tbl_onl_4_1. The result is true only for status 0, and callers assert it before they
   // query.
   const int status = PrepareDatabase("cosmics", [] {
      return FreshDatabase("cosmics") + kThreeTemps + " RENAME TABLE temps TO data_tbl_onl_4_1;";
   });
   UseDatabaseSettings();
   return status == 0;
}

} // namespace

TEST(AppLoad, ADirectoryOfSlicesIsOneChainInNameOrder)
{
   TempDir dir;
   // Written out of order: the names give the order of the chain.
   WriteValues(dir / "slice_2024-07-02.root", {3, 4});
   WriteValues(dir / "slice_2024-07-01.root", {1, 2});
   WriteValues(dir / "slice_2024-07-03.root", {5});
   ASSERT_TRUE(WriteFile(dir / "notes.txt", "not a slice\n"));

   // Two results are nested here: the outer one says whether the path could be loaded at all, the
   // inner one whether a tree came out of it. Both are checked before the tree is used.
   quorvel::LoadResult r = quorvel::Load({dir.Path()});
   ASSERT_TRUE(r) << r.Reason();
   ASSERT_TRUE(r.Value().tree) << r.Value().tree.Reason();
   TTree *chain = r.Value().tree.Value();
   // For a directory the chain member owns the object and tree is a plain pointer to it, so the
   // pointer is good only while r lives. The file member stays null.
   EXPECT_EQ(chain, r.Value().chain.get());
   EXPECT_EQ(r.Value().file, nullptr);
   ASSERT_EQ(chain->GetEntries(), 5);
   int v = 0;
   chain->SetBranchAddress("v", &v);
   for (Long64_t e = 0; e < 5; ++e) {
      chain->GetEntry(e);
      // Name order gives 1, 2, 3, 4, 5, so entry e holds e + 1. In the order of writing, entry 0
      // would hold 3 and the check would fail at once.
      EXPECT_EQ(v, e + 1) << "entry " << e;
   }
   // The chain holds the address of the local v, which is destroyed before r, so the binding is
   // dropped while both exist.
   chain->ResetBranchAddresses();
   EXPECT_EQ(r.Value().Status(), dir.Path() + " loaded: 5 entries");
}

TEST(AppLoad, RefusalsGiveTheStatusLineText)
{
   TempDir dir;
   ASSERT_EQ(mkdir((dir / "empty").c_str(), 0755), 0);
   ASSERT_EQ(mkdir((dir / "mixed").c_str(), 0755), 0);
   WriteValues(dir / "mixed/a.root", {1});
   ASSERT_TRUE(WriteFile(dir / "mixed/b.root", "this is not a ROOT file\n"));
   ASSERT_EQ(mkdir((dir / "other").c_str(), 0755), 0);
   WriteValues(dir / "other/a.root", {1}, "readings");
   WriteValues(dir / "other/b.root", {2}, "readings");
   WriteValues(dir / "untreed.root", {1}, "readings");

   const struct {
      std::string path;
      std::string reason;
   } refused[] = {
      {dir / "empty", dir / "empty: no tree was loaded: not a regular file"},
      {dir / "missing.root", dir / "missing.root: no tree was loaded: no such file"},
      {dir / "mixed", dir / "mixed: no tree was loaded: " + dir / "mixed/b.root"},
      {"", ": no tree was loaded: no file name given"},
   };
   // rfind with position 0 tests for a prefix. For the mixed directory the expected text ends at
   // the name of the bad file, so whatever explanation follows it is left open.
   for (const auto &c : refused) {
      Capture err(2);
      quorvel::LoadResult r = quorvel::Load({c.path});
      err.Stop();
      EXPECT_FALSE(r) << c.path;
      EXPECT_EQ(r.Reason().rfind(c.reason, 0), 0u) << r.Reason();
   }

   // A directory of other trees chains the tree its first file holds.
   quorvel::LoadResult other = quorvel::Load({dir / "other"});
   ASSERT_TRUE(other && other.Value().tree) << other.Reason();
   EXPECT_STREQ(other.Value().tree.Value()->GetName(), "readings");
   EXPECT_EQ(other.Value().tree.Value()->GetEntries(), 2);

   // A file without "tree" stays open: it may hold other things.
   Capture err(2);
   quorvel::LoadResult untreed = quorvel::Load({dir / "untreed.root"});
   err.Stop();
   ASSERT_TRUE(untreed) << untreed.Reason();
   // Here the outer result succeeds while the inner one fails: the caller gets an open file, and
   // Status() shows the inner reason after the path.
   ASSERT_NE(untreed.Value().file, nullptr);
   EXPECT_TRUE(untreed.Value().file->IsOpen());
   EXPECT_EQ(untreed.Value().Status(), dir / "untreed.root: no tree was loaded: it holds no tree named \"tree\"");
}

TEST(AppSave, WritesTheTreeOrSaysWhyNot)
{
   TempDir dir;
   WriteValues(dir / "in.root", {7, 8, 9});
   quorvel::LoadResult in = quorvel::Load({dir / "in.root"});
   ASSERT_TRUE(in && in.Value().tree);
   TTree *tree = in.Value().tree.Value();

   // ROOT can take a '#' in a file name as the start of an anchor, so this name is a case of its
   // own. Loading the same name back and finding three entries shows that saving and loading agree
   // on it.
   quorvel::SaveResult saved = quorvel::Save({tree, dir / "out#1.root"});
   ASSERT_TRUE(saved) << saved.Reason();
   quorvel::LoadResult back = quorvel::Load({dir / "out#1.root"});
   ASSERT_TRUE(back && back.Value().tree);
   EXPECT_EQ(back.Value().tree.Value()->GetEntries(), 3);

   const struct {
      TTree *tree;
      std::string file, reason;
   } refused[] = {
      {tree, "", "no file name given"},
      {tree, dir / "nodir/out.root", dir / "nodir/out.root could not be written; nothing was saved"},
      {nullptr, dir / "x.root", "no tree to save: extract or load one first"},
   };
   for (const auto &c : refused) {
      Capture err(2);
      // The third field is the name that appears between the angle brackets of the error message;
      // the successful save above leaves it out.
      quorvel::SaveResult r = quorvel::Save({c.tree, c.file, "SaveCurrentTree"});
      const std::string msg = err.Stop();
      EXPECT_FALSE(r);
      EXPECT_EQ(r.Reason(), c.reason);
      // Without a tree only the returned reason is checked, not what reaches stderr.
      if (c.tree)
         EXPECT_TRUE(Has(msg, "Error in <SaveCurrentTree>: " + c.reason)) << msg;
   }
}

TEST(AppExport, TextAndCsvCountWhatTheyWrote)
{
   TempDir dir;
   WriteValues(dir / "in.root", {1, 2});
   quorvel::LoadResult in = quorvel::Load({dir / "in.root"});
   ASSERT_TRUE(in && in.Value().tree);
   TTree *tree = in.Value().tree.Value();

   quorvel::ExportResult csv = quorvel::Export({tree, dir / "out.csv", quorvel::ExportFormat::kCsv});
   ASSERT_TRUE(csv) << csv.Reason();
   // The CSV count is of data rows: the file has three lines, the header among them, and the value
   // is 2. The text export is compared with the number of all its lines instead.
   EXPECT_EQ(csv.Value(), 2);
   EXPECT_EQ(ReadFile(dir / "out.csv"), "v\n1\n2\n");
   quorvel::ExportResult text = quorvel::Export({tree, dir / "out.dat", quorvel::ExportFormat::kText});
   ASSERT_TRUE(text) << text.Reason();
   EXPECT_EQ(text.Value(), static_cast<long>(Lines(ReadFile(dir / "out.dat")).size()));

   Capture err(2);
   quorvel::ExportResult no = quorvel::Export({tree, dir / "nodir/out.csv"});
   err.Stop();
   EXPECT_FALSE(no);
   EXPECT_FALSE(FileExists(dir / "nodir/out.csv"));
}

TEST(AppFollow, ATreeWithoutARecordIsRefusedWithTheReason)
{
   TempDir dir;
   WriteValues(dir / "in.root", {1});
   quorvel::LoadResult in = quorvel::Load({dir / "in.root"});
   ASSERT_TRUE(in && in.Value().tree);
   quorvel::TreeFollower follower;
   quorvel::FollowResult r = quorvel::Follow(follower, {in.Value().tree.Value(), 1719835300});
   EXPECT_FALSE(r);
   EXPECT_EQ(r.Reason(), "the tree has no extraction record to follow");
   // An empty request, with no tree and no source record, is refused as well.
   EXPECT_FALSE(quorvel::Follow(follower, {}));
}

TEST(AppWorkCopies, EachTemperatureTreeIsCopiedAndAFailedCopyIsStale)
{
   ASSERT_TRUE(UseTemperatureTable());
   TempDir dir;
   // Declared after dir, so it is destroyed first. The work copy is written under the relative
   // name tempa.root and therefore lands in the temporary directory.
   InDir here(dir.Path());

   TreeMaker maker(0);
   quorvel::WorkCopies copies;
   const QuorvelSettings::Credentials &c = QuorvelSettings::Main();
   // The window from 12:00 to 13:00 covers all three readings, so between the calls only the cut
   // changes the number of rows.
   auto request = [&](const char *cut) {
      return quorvel::ExtractionRequest{c.host, "cosmics", c.user, c.password, 2, "data_tbl_onl_4_1", "*",
                                        {2024, 7, 1, 12, 0, 0}, {2024, 7, 1, 13, 0, 0}, cut, 0};
   };

   Capture out;
   auto made = copies.Extract(maker, 2, request(""));
   out.Stop();
   ASSERT_TRUE(made) << made.Reason();
   EXPECT_EQ(made.Value().tree, maker.tree);
   EXPECT_EQ(made.Value().status, "3 rows extracted from data_tbl_onl_4_1");
   EXPECT_EQ(made.Value().copied, "tempa.root");
   {
      // The inner block closes the file before its name is removed and reused for a directory.
      TFile copy("tempa.root");
      ASSERT_NE(copy.Get<TTree>("tree"), nullptr);
      EXPECT_EQ(copy.Get<TTree>("tree")->GetEntries(), 3);
   }
   EXPECT_TRUE(copies.Stale().empty());

   // A directory in the copy's place: the tree is made, the copy is stale
   // until it can be written again.
   ASSERT_EQ(std::remove("tempa.root"), 0);
   ASSERT_EQ(mkdir("tempa.root", 0755), 0);
   Capture err(2);
   made = copies.Extract(maker, 2, request(""));
   const std::string msg = err.Stop();
   ASSERT_TRUE(made) << made.Reason();
   EXPECT_EQ(made.Value().status, "3 rows extracted from data_tbl_onl_4_1; cannot create tempa.root");
   EXPECT_TRUE(Has(msg, "Error in <ExtractTree>: cannot create tempa.root")) << msg;
   EXPECT_EQ(copies.Stale(), (std::set<std::string>{"tempa.root"}));
   // rmdir succeeds only on an empty directory, so this also shows that the failed copy left
   // nothing inside.
   ASSERT_EQ(rmdir("tempa.root"), 0);
   // 1719835215 is 12:00:15 UTC, so the reading at 12:00:10 drops out and two rows remain. The
   // same call writes the copy again, which takes its name off the stale set.
   made = copies.Extract(maker, 2, request("stime > 1719835215"));
   ASSERT_TRUE(made) << made.Reason();
   EXPECT_TRUE(copies.Stale().empty());
   EXPECT_EQ(made.Value().status, "2 rows extracted from data_tbl_onl_4_1");

   // Refused: the reason as the status line shows it, the server's first.
   Capture err2(2);
   auto refused = copies.Extract(maker, 2, request("nosuchcolumn > 1"));
   err2.Stop();
   ASSERT_FALSE(refused);
   EXPECT_EQ(refused.Reason().rfind("the extraction failed: ", 0), 0u) << refused.Reason();
   EXPECT_TRUE(Has(refused.Reason(), "nosuchcolumn")) << refused.Reason();
   EXPECT_TRUE(Has(refused.Reason(), "; the query failed; no tree made")) << refused.Reason();
   EXPECT_NE(maker.tree, nullptr) << "the previous tree is kept";

   Capture err3(2);
   auto window = quorvel::WorkCopies::CheckWindow({2024, 7, 1, 13, 0, 0}, {2024, 7, 1, 12, 0, 0});
   // This start lies before its end, so the order of the two is not what gets it refused; only the
   // closing words of the reason are checked.
   auto year = quorvel::WorkCopies::CheckWindow({1980, 7, 1, 13, 0, 0}, {2024, 7, 1, 12, 0, 0});
   err3.Stop();
   EXPECT_EQ(window.Reason(), "the start of the window is not before its end: nothing was extracted");
   EXPECT_TRUE(Has(year.Reason(), ": nothing was extracted")) << year.Reason();
}

// A follow step and a re-extraction that the server refuses carry its reason,
// not a pointer to the terminal.
TEST(AppFollow, TheServersReasonReachesFollowAndReextraction)
{
   ASSERT_TRUE(UseTemperatureTable());
   quorvel::ProvenanceRecord source = quorvel::NewProvenanceRecord("extraction");
   // The record stands in for a tree: Follow gets a null tree below and takes table, fields and
   // cut from here. It is passed by address, so changing the cut between the calls changes the
   // second request.
   quorvel::SetExtractionSource(source, 2, 2, "", "cosmics", "data_tbl_onl_4_1", "");
   source.fields = "*";
   source.cut = "nosuchcolumn > 1";
   quorvel::TreeFollower follower;
   Capture out, err(2);
   quorvel::FollowResult r = quorvel::Follow(follower, {nullptr, 1719835300, true, &source, 1719835200});
   source.cut = "";
   // The times are 12:00:00 and 12:01:40 UTC, with all three readings between them, hence the 3
   // added rows expected below.
   quorvel::FollowResult ok = quorvel::Follow(follower, {nullptr, 1719835300, true, &source, 1719835200});
   quorvel::ReextractionReport rep;
   // Starting from true, the later expectation can only hold if Reextract really ran and returned
   // false.
   bool reextracted = true;
   // Assertions wait until the captures have stopped, so that their messages are not swallowed;
   // this condition guards the use of the value meanwhile.
   if (ok) {
      quorvel::ProvenanceRecord recorded;
      quorvel::ReadProvenance(ok.Value().tree.get(), &recorded);
      recorded.cut = "nosuchcolumn > 1";
      // The record read back still carries the query of the good extraction, so the text is
      // rebuilt from the record's own table and window to agree with the changed cut.
      recorded.query = quorvel::CdbQueryText(2, "*", recorded.table.c_str(), static_cast<int>(recorded.startUnix),
                                             static_cast<int>(recorded.endUnix), recorded.cut.c_str());
      reextracted = quorvel::Reextract(ok.Value().tree.get(), recorded, &rep, true);
   }
   err.Stop();
   out.Stop();
   ASSERT_FALSE(r);
   EXPECT_EQ(r.Reason().rfind("the extraction failed: ", 0), 0u) << r.Reason();
   EXPECT_TRUE(Has(r.Reason(), "nosuchcolumn")) << r.Reason();
   ASSERT_TRUE(ok) << ok.Reason();
   EXPECT_EQ(ok.Value().added, 3);
   EXPECT_FALSE(reextracted);
   EXPECT_EQ(rep.problem.rfind("the extraction could not run against " + rep.host + ": ", 0), 0u) << rep.problem;
   EXPECT_TRUE(Has(rep.problem, "nosuchcolumn")) << rep.problem;
}
