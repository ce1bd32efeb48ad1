// The panel's tree files: save, load, and the plain-text export, with the
// file dialog answered by the test.
#include "PanelTestSupport.h"

#include "TFile.h"
#include "TGFileDialog.h"
#include "TGFrame.h"
#include "TGTextEntry.h"
#include "TH1F.h"
#include "TROOT.h"
#include "TTimer.h"
#include "TTree.h"
#include "TreeTextExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace panel_test;
using quorvel_test::Capture;
using quorvel_test::FileExists;
using quorvel_test::ReadFile;
using quorvel_test::WriteFile;

namespace {

const char *kNoTree = "PannelQuorvel::SelectConfigurationFile(save): No Tree was charged\n";

// One leaf of every kind the export knows, and some it leaves out.
std::unique_ptr<TTree> AllTypesTree()
{
   TDirectory::TContext ctx(gROOT);
   auto t = std::make_unique<TTree>("tree", "all leaf types");
   t->SetDirectory(nullptr);
   ULong64_t since;
   char name[50];
   Int_t chanid;
   Float_t f;
   Double_t x, d2, d3, arr[3];
   Long64_t l;
   char code[4];
   t->Branch("since_t", &since, "since_t/l");
   t->Branch("name", name, "name/C");
   t->Branch("chanid", &chanid, "chanid/I");
   t->Branch("f", &f, "f/F");
   t->Branch("x", &x, "x/D");
   t->Branch("d2", &d2, "d2/D");
   t->Branch("d3", &d3, "d3/D");
   t->Branch("arr", arr, "arr[3]/D");
   t->Branch("l", &l, "l/L");
   t->Branch("code", code, "code[4]/B");
   struct Row {
      ULong64_t since;
      const char *name;
      Int_t chanid;
      Double_t x, d2, d3, a0;
      const char code[4];
   };
   const Row rows[] = {
      {18446744073709551615ull, "ab cd", -7, 1.0, 123456789, 1234567, 2.5, {'X', 'Y', 'Z', 'W'}},
      {0, "", 2147483647, 0.5, -0.0001, 100000, -3, {'A', 0, 0, 0}},
      {1700000000, "TS-12", 0, 1e-5, -100000, 0, 1e6, {'Z', 0, 'q', 0}},
   };
   for (const auto &r : rows) {
      since = r.since;
      std::snprintf(name, sizeof name, "%s", r.name);
      chanid = r.chanid;
      f = 1.5;
      x = r.x;
      d2 = r.d2;
      d3 = r.d3;
      arr[0] = r.a0;
      arr[1] = arr[2] = 9;
      l = 5;
      std::memcpy(code, r.code, 4);
      t->Fill();
   }
   t->ResetBranchAddresses();
   return t;
}

const char *kAllTypesText = " 18446744073709551615 ab cd -7 1 1.23457e+08 1.23457e+06 2.5 XYZW\n"
                            " 0  2147483647 0.5 -0.0001 100000 -3 A\n"
                            " 1700000000 TS-12 0 1e-05 -100000 0 1e+06 Z\n";

std::unique_ptr<TTree> ValueTree(int n, const char *leaf = "v", unsigned seed = 1)
{
   TDirectory::TContext ctx(gROOT);
   auto t = std::make_unique<TTree>("tree", "values");
   t->SetDirectory(nullptr);
   Double_t v;
   t->Branch(leaf, &v, (std::string(leaf) + "/D").c_str());
   for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      v = i + (seed % 100000) / 100000.0;
      t->Fill();
   }
   t->ResetBranchAddresses();
   return t;
}

// Writes `t` to `name` directly, without the panel.
void WriteTree(TTree *t, const std::string &name)
{
   TDirectory::TContext ctx;
   TFile f(name.c_str(), "recreate");
   f.cd();
   t->CloneTree(-1)->Write();
   f.Close();
}

std::vector<double> Values(TTree *t, const char *leaf = "v")
{
   std::vector<double> out;
   Double_t v = 0;
   t->SetBranchAddress(leaf, &v);
   for (Long64_t i = 0; i < t->GetEntries(); ++i) {
      t->GetEntry(i);
      out.push_back(v);
   }
   t->ResetBranchAddresses();
   return out;
}

std::vector<std::string> DirEntries(const std::string &dir)
{
   std::vector<std::string> out;
   if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d))
         if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            out.push_back(e->d_name);
      closedir(d);
   }
   std::sort(out.begin(), out.end());
   return out;
}

// Each test works in a directory of its own, so that it sees only its files.
struct OwnDir {
   quorvel_test::TempDir dir;
   OwnDir()
   {
      WorkDir();
      if (chdir(dir.Path().c_str()) != 0)
         std::abort();
   }
   ~OwnDir()
   {
      if (chdir(WorkDir().c_str()) != 0)
         std::abort();
   }
};

} // namespace

TEST(PanelFiles, TextExportWritesEveryLeafTypeInItsFormat)
{
   OwnDir here;
   auto p = NewPanel();
   auto tree = AllTypesTree();
   p->CurrentTree = tree.get();
   p->answers = {"out.dat"};
   std::string out = Press(*p, PannelQuorvel::kIdSaveAscii);
   EXPECT_EQ(out, "PannelQuorvel::SaveCurrentTreeToAscii()\n.tmp.root saved\n.tmp.root loaded\n"
                  "Opening file out.dat!\nRoottuple with 3 lines saved to out.dat\n");
   EXPECT_EQ(ReadFile("out.dat"), kAllTypesText);

   ASSERT_EQ(p->asked.size(), 1u);
   EXPECT_EQ(p->asked[0].mode, kFDSave);
   EXPECT_EQ(p->asked[0].types, (std::vector<std::string>{"Ascii files", "*.dat", "All files", "*"}));

   // The current tree is now the copy read back from ".tmp.root".
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_NE(p->CurrentTree, tree.get());
   ASSERT_NE(p->LoadFile, nullptr);
   EXPECT_TRUE(p->LoadFile->IsOpen());
   EXPECT_STREQ(p->LoadFile->GetName(), ".tmp.root");
   EXPECT_EQ(p->CurrentTree->GetDirectory(), p->LoadFile);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 3);

   // A second export in a row saves the copy over the very file it is
   // read from, and must still find all of it.
   p->answers = {"again.dat"};
   out = Press(*p, PannelQuorvel::kIdSaveAscii);
   EXPECT_EQ(out, "PannelQuorvel::SaveCurrentTreeToAscii()\n.tmp.root saved\n.tmp.root loaded\n"
                  "Opening file again.dat!\nRoottuple with 3 lines saved to again.dat\n");
   EXPECT_EQ(ReadFile("again.dat"), kAllTypesText);
}

TEST(PanelFiles, TextExportEdgeCases)
{
   OwnDir here;
   auto p = NewPanel();

   // No tree: two lines, no dialog, and ".tmp.root" left as it was.
   ASSERT_TRUE(WriteFile(".tmp.root", "not touched"));
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdSaveAscii),
             std::string("PannelQuorvel::SaveCurrentTreeToAscii()\n") + kNoTree);
   EXPECT_EQ(ReadFile(".tmp.root"), "not touched");
   EXPECT_TRUE(p->asked.empty());

   // Empty tree: an empty file and 0 lines.
   auto empty = ValueTree(0);
   p->CurrentTree = empty.get();
   p->answers = {"empty.dat"};
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdSaveAscii),
             "PannelQuorvel::SaveCurrentTreeToAscii()\n.tmp.root saved\n.tmp.root loaded\n"
             "Opening file empty.dat!\nRoottuple with 0 lines saved to empty.dat\n");
   EXPECT_TRUE(FileExists("empty.dat"));
   EXPECT_EQ(ReadFile("empty.dat"), "");

   // Cancelled: ".tmp.root" is rewritten and its copy is current.
   auto tree = ValueTree(4);
   p->CurrentTree = tree.get();
   p->answers = {""};
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdSaveAscii),
             "PannelQuorvel::SaveCurrentTreeToAscii()\n.tmp.root saved\n.tmp.root loaded\n");
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_NE(p->CurrentTree, tree.get());
   EXPECT_EQ(Values(p->CurrentTree), Values(tree.get()));
}

TEST(PanelFiles, TextExportThatCannotWriteDoesNotClaimSuccess)
{
   OwnDir here;
   auto p = NewPanel();
   auto tree = ValueTree(20000);
   ASSERT_EQ(mkdir("adir", 0755), 0);
   // A directory cannot be opened; /dev/full takes the opening but no data.
   for (const char *target : {"adir", "/dev/full", "no/such/dir/out.dat"}) {
      p->CurrentTree = tree.get();
      p->answers = {target};
      Capture err(2);
      std::string out = Press(*p, PannelQuorvel::kIdSaveAscii);
      std::string msg = err.Stop();
      EXPECT_EQ(out, std::string("PannelQuorvel::SaveCurrentTreeToAscii()\n.tmp.root saved\n.tmp.root loaded\n") +
                        "Opening file " + target + "!\n")
         << target;
      EXPECT_NE(msg.find(target), std::string::npos) << msg;
      EXPECT_NE(msg.find("could not be written"), std::string::npos) << msg;
   }
}

TEST(PanelFiles, SaveAndLoadThroughTheDialogs)
{
   OwnDir here;
   auto p = NewPanel();
   // The dialog comes first; only then is the missing tree noticed.
   p->answers = {"x.root"};
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdSave), kNoTree);
   EXPECT_FALSE(FileExists("x.root"));
   p->asked.clear();
   auto tree = AllTypesTree();
   p->CurrentTree = tree.get();

   p->answers = {"kept"};
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdSave), "kept saved\n");
   EXPECT_TRUE(FileExists("kept"));       // no extension added
   EXPECT_EQ(p->CurrentTree, tree.get()); // the tree stays where it was
   ASSERT_EQ(p->asked.size(), 1u);
   EXPECT_EQ(p->asked[0].mode, kFDSave);
   EXPECT_EQ(p->asked[0].types, (std::vector<std::string>{"Tree files", "*.root", "All files", "*"}));
   {
      TFile f("kept");
      ASSERT_FALSE(f.IsZombie());
      EXPECT_EQ(f.GetCompressionLevel(), 1);
   }

   p->answers = {"kept"};
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdLoad), "kept loaded\n");
   EXPECT_EQ(p->asked.back().mode, kFDOpen);
   EXPECT_EQ(p->asked.back().types, (std::vector<std::string>{"Tree files", "*.root", "All files", "*"}));
   ASSERT_NE(p->CurrentTree, nullptr);
   ASSERT_NE(p->LoadFile, nullptr);
   EXPECT_TRUE(p->LoadFile->IsOpen());
   EXPECT_EQ(p->CurrentTree->GetEntries(), 3);
   EXPECT_EQ(p->CurrentTree->GetListOfLeaves()->GetEntries(), tree->GetListOfLeaves()->GetEntries());
   for (int i = 0; i < tree->GetListOfLeaves()->GetEntries(); ++i)
      EXPECT_STREQ(p->CurrentTree->GetListOfLeaves()->At(i)->GetName(), tree->GetListOfLeaves()->At(i)->GetName());

   // Cancelled dialogs do nothing.
   TTree *loaded = p->CurrentTree;
   p->answers = {"", ""};
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdLoad), "");
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdSave), "");
   EXPECT_EQ(p->CurrentTree, loaded);
}

TEST(PanelFiles, SavingOntoTheLoadedFileKeepsItsData)
{
   OwnDir here;
   auto p = NewPanel();
   auto tree = ValueTree(50000);
   std::vector<double> expect = Values(tree.get());
   WriteTree(tree.get(), "same.root");
   {
      TFile f("same.root");
      ASSERT_FALSE(f.IsZombie());
   }
   char name[] = "same.root";
   p->LoadCurrentTree(name);
   ASSERT_NE(p->CurrentTree, nullptr);

   Capture cap;
   p->SaveCurrentTree(name);
   EXPECT_EQ(cap.Stop(), "same.root saved\n");
   // The tree in memory still reads all of its entries...
   EXPECT_EQ(Values(p->CurrentTree), expect);
   // ...and so does the file.
   p->LoadCurrentTree(name);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(Values(p->CurrentTree), expect);
   EXPECT_EQ(DirEntries("."), std::vector<std::string>{"same.root"});
}

TEST(PanelFiles, FailedSaveLeavesTheEarlierFile)
{
   OwnDir here;
   auto p = NewPanel();
   auto small = ValueTree(10, "v", 7);
   WriteTree(small.get(), "earlier.root");
   std::string before = ReadFile("earlier.root");
   auto big = ValueTree(300000, "v", 3);
   p->CurrentTree = big.get();

   // Files may grow to 64 kB only, so the big tree cannot be written.
   signal(SIGXFSZ, SIG_IGN);
   rlimit old{};
   getrlimit(RLIMIT_FSIZE, &old);
   rlimit lim = old;
   lim.rlim_cur = 64 * 1024;
   setrlimit(RLIMIT_FSIZE, &lim);
   Capture cap;
   Capture err(2);
   char name[] = "earlier.root";
   p->SaveCurrentTree(name);
   std::string msg = err.Stop();
   std::string out = cap.Stop();
   setrlimit(RLIMIT_FSIZE, &old);

   EXPECT_EQ(out, "");
   EXPECT_NE(msg.find("nothing was saved"), std::string::npos) << msg;
   EXPECT_EQ(ReadFile("earlier.root"), before);
   EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"earlier.root"})) << "no half-written file is left";

   // A directory is no tree file: refused, and left alone.
   ASSERT_EQ(mkdir("treedir", 0755), 0);
   Capture cap2;
   char dir[] = "treedir";
   p->SaveCurrentTree(dir);
   EXPECT_EQ(cap2.Stop(), "");
   struct stat st;
   ASSERT_EQ(stat("treedir", &st), 0);
   EXPECT_TRUE(S_ISDIR(st.st_mode));
   p->CurrentTree = nullptr;
   std::remove("earlier.root");
   rmdir("treedir");
}

TEST(PanelFiles, LoadingBadFilesLeavesNoTreeAndAUsablePanel)
{
   OwnDir here;
   auto p = NewPanel();
   auto tree = ValueTree(2000);
   WriteTree(tree.get(), "good.root");
   std::string good = ReadFile("good.root");
   ASSERT_TRUE(WriteFile("text.root", "this is not a ROOT file\n"));
   ASSERT_TRUE(WriteFile("truncated.root", good.substr(0, good.size() / 2)));
   {
      TDirectory::TContext ctx;
      TFile f("histo.root", "recreate");
      TH1F h("tree", "a histogram called tree", 10, 0, 1);
      h.Write();
      TH1F g("other", "other", 10, 0, 1);
      g.Write();
      f.Close();
      TFile e("notree.root", "recreate");
      g.Write();
      e.Close();
   }

   const struct {
      const char *name, *reason; // the reason the status line gives
   } cases[] = {
      {"missing.root", "no such file"},
      {"text.root", "not a ROOT file, or a damaged one"},
      {"truncated.root", "not a ROOT file, or a damaged one"},
      {"histo.root", "\"tree\" in it is a TH1F, not a tree"},
      {"notree.root", "it holds no tree named \"tree\""},
   };
   for (const auto &c : cases) {
      const char *bad = c.name;
      char good_name[] = "good.root";
      p->LoadCurrentTree(good_name);
      ASSERT_NE(p->CurrentTree, nullptr);

      Capture cap;
      Capture err(2);
      p->LoadCurrentTree(const_cast<char *>(bad));
      std::string msg = err.Stop();
      EXPECT_EQ(cap.Stop(), std::string(bad) + " loaded\n");
      EXPECT_EQ(p->CurrentTree, nullptr) << bad;
      EXPECT_FALSE(msg.empty()) << bad << ": the user is told why";
      EXPECT_EQ(p->StatusText(), std::string(bad) + ": no tree was loaded: " + c.reason);

      // The panel goes on working.
      p->fTextEntry31->SetText("v");
      EXPECT_EQ(Press(*p, PannelQuorvel::kIdPlot), "PannelQuorvel::DrawCurrentTree(): No Tree was charged\n");
      p->answers = {"copy.root"};
      EXPECT_EQ(Press(*p, PannelQuorvel::kIdSave), kNoTree);
   }
   char good_name[] = "good.root";
   p->LoadCurrentTree(good_name);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(Values(p->CurrentTree), Values(tree.get()));
}

TEST(PanelFiles, TreeDeletedBehindThePanelIsForgotten)
{
   OwnDir here;
   auto p = NewPanel();
   auto tree = ValueTree(50);
   WriteTree(tree.get(), "good.root");
   char name[] = "good.root";
   p->LoadCurrentTree(name);
   ASSERT_NE(p->CurrentTree, nullptr);

   // Closing the loaded file at the prompt deletes its tree.
   p->LoadFile->Close();
   EXPECT_EQ(p->CurrentTree, nullptr);
   p->fTextEntry31->SetText("v");
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdPlot), "PannelQuorvel::DrawCurrentTree(): No Tree was charged\n");

   // Deleting the file itself leaves no dangling pointer for the next load.
   p->LoadCurrentTree(name);
   ASSERT_NE(p->CurrentTree, nullptr);
   delete p->LoadFile;
   EXPECT_EQ(p->CurrentTree, nullptr);
   EXPECT_EQ(p->LoadFile, nullptr);
   p->LoadCurrentTree(name);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(Values(p->CurrentTree), Values(tree.get()));
}

TEST(PanelFiles, NamesWithHashOrQuestionMarkAreFileNames)
{
   // ROOT reads "run#3.root" as the file "run" with an anchor, "a?b.root"
   // as "a" with options. Chosen in the dialog, they are file names.
   OwnDir here;
   ASSERT_EQ(mkdir("d#x", 0755), 0);
   for (const char *other : {"run", "a", "d"})
      ASSERT_TRUE(WriteFile(other, "not to be touched"));
   auto p = NewPanel();
   auto tree = ValueTree(500);
   for (const char *name : {"run#3.root", "a?b.root", "d#x/t?#1.root"}) {
      p->CurrentTree = tree.get();
      p->answers = {name};
      EXPECT_EQ(Press(*p, PannelQuorvel::kIdSave), std::string(name) + " saved\n");
      EXPECT_TRUE(FileExists(name)) << name;
      p->answers = {name};
      EXPECT_EQ(Press(*p, PannelQuorvel::kIdLoad), std::string(name) + " loaded\n");
      ASSERT_NE(p->CurrentTree, nullptr) << name;
      EXPECT_EQ(Values(p->CurrentTree), Values(tree.get())) << name;
   }
   for (const char *other : {"run", "a", "d"})
      EXPECT_EQ(ReadFile(other), "not to be touched") << other;
   // The names ROOT was given instead leave nothing behind.
   EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"a", "a?b.root", "d", "d#x", "run", "run#3.root"}));
   EXPECT_EQ(DirEntries("d#x"), std::vector<std::string>{"t?#1.root"});

   // Missing: said so, under its own name.
   Capture err(2);
   p->answers = {"gone#1.root"};
   EXPECT_EQ(Press(*p, PannelQuorvel::kIdLoad), "gone#1.root loaded\n");
   EXPECT_NE(err.Stop().find("gone#1.root"), std::string::npos);
   EXPECT_EQ(p->CurrentTree, nullptr);
}

TEST(PanelFiles, NonRegularFilesAreRefusedWithoutBlocking)
{
   OwnDir here;
   auto p = NewPanel();
   auto tree = ValueTree(10);
   ASSERT_EQ(mkfifo("fifo.root", 0644), 0);
   ASSERT_EQ(mkdir("dir.root", 0755), 0);
   // Opening a FIFO blocks until a writer comes: none will.
   for (const char *name : {"fifo.root", "dir.root", "/dev/null"}) {
      Capture err(2);
      p->answers = {name};
      EXPECT_EQ(Press(*p, PannelQuorvel::kIdLoad), std::string(name) + " loaded\n");
      std::string msg = err.Stop();
      EXPECT_NE(msg.find("not a regular file"), std::string::npos) << name << ": " << msg;
      EXPECT_EQ(p->StatusText(), std::string(name) + ": no tree was loaded: not a regular file");
      EXPECT_EQ(p->CurrentTree, nullptr);
      EXPECT_EQ(p->LoadFile, nullptr);

      p->CurrentTree = tree.get();
      Capture err2(2);
      p->answers = {name};
      EXPECT_EQ(Press(*p, PannelQuorvel::kIdSave), "") << name;
      EXPECT_NE(err2.Stop().find("not a regular file"), std::string::npos) << name;
      p->CurrentTree = nullptr;
   }
   struct stat st;
   ASSERT_EQ(stat("fifo.root", &st), 0);
   EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(PanelFiles, TextExportOfADamagedTreeFailsAndLeavesNothingBehind)
{
   OwnDir here;
   // A tree of many small baskets whose middle is overwritten: the file and
   // its tree open, but entries in the middle cannot be read.
   {
      auto tree = ValueTree(20000);
      TDirectory::TContext ctx;
      TFile f("damaged.root", "recreate");
      TTree *copy = tree->CloneTree(0);
      copy->SetBasketSize("*", 2000);
      copy->CopyEntries(tree.get());
      copy->Write();
      f.Close();
   }
   std::string bytes = ReadFile("damaged.root");
   for (std::size_t i = bytes.size() * 2 / 5; i < bytes.size() * 3 / 5; ++i)
      bytes[i] = static_cast<char>(0xA5);
   ASSERT_TRUE(WriteFile("damaged.root", bytes));
   ASSERT_TRUE(WriteFile("out.dat", "an earlier table\n"));

   auto p = NewPanel();
   char name[] = "damaged.root";
   Capture quiet(2);
   p->LoadCurrentTree(name);
   quiet.Stop();
   ASSERT_NE(p->CurrentTree, nullptr);
   ASSERT_EQ(p->CurrentTree->GetEntries(), 20000);

   // The export itself: a read error is a failure, not a short table.
   {
      std::string why;
      Capture err(2);
      EXPECT_EQ(TreeTextExport::WriteFile(p->CurrentTree, "out.dat", &why), -1);
      err.Stop();
      EXPECT_NE(why.find("cannot be read"), std::string::npos) << why;
   }
   // Through the panel (which copies the tree to ".tmp.root" first).
   p->answers = {"out.dat"};
   Capture err(2);
   std::string out = Press(*p, PannelQuorvel::kIdSaveAscii);
   std::string msg = err.Stop();
   EXPECT_EQ(out.find("Roottuple"), std::string::npos) << out;
   EXPECT_FALSE(msg.empty());
   EXPECT_EQ(ReadFile("out.dat"), "an earlier table\n");
   for (const std::string &f : DirEntries("."))
      EXPECT_EQ(f.find(".saving."), std::string::npos) << f;
   p->CurrentTree = nullptr;
}

TEST(PanelFiles, TreeViewerClosesBeforeItsTreeGoes)
{
   // The viewer reads its tree at every refresh and at its own deletion;
   // left open on a released tree it reads freed memory.
   OwnDir here;
   auto p = NewPanel();
   auto tree = ValueTree(100);
   WriteTree(tree.get(), "a.root");
   char name[] = "a.root";
   const int before = TreeViewers();

   // Released by the next load, by a text export (which loads its copy),
   // and at the prompt by closing the file.
   const std::function<void()> releases[] = {
      [&] { p->LoadCurrentTree(name); },
      [&] {
         p->answers = {""};
         Press(*p, PannelQuorvel::kIdSaveAscii);
      },
      [&] { p->LoadFile->Close(); },
   };
   for (const auto &release : releases) {
      Capture cap;
      p->LoadCurrentTree(name);
      cap.Stop();
      ASSERT_NE(p->CurrentTree, nullptr);
      Press(*p, PannelQuorvel::kIdBrowse);
      quorvel_test::ProcessEvents();
      ASSERT_EQ(TreeViewers(), before + 1);
      Capture cap2;
      release();
      cap2.Stop();
      quorvel_test::ProcessEvents(5);
      EXPECT_EQ(TreeViewers(), before);
   }

   // A viewer the user closed is forgotten, and the tree's release later
   // does not close it a second time.
   Capture cap;
   p->LoadCurrentTree(name);
   cap.Stop();
   Press(*p, PannelQuorvel::kIdBrowse);
   quorvel_test::ProcessEvents();
   for (TObject *o : *gClient->GetListOfWindows())
      if (o->InheritsFrom("TTreeViewer"))
         static_cast<TGMainFrame *>(o)->CloseWindow();
   Capture cap2;
   p->LoadCurrentTree(name);
   cap2.Stop();
   for (int i = 0; i < 20; ++i)
      quorvel_test::ProcessEvents(2);
   EXPECT_EQ(TreeViewers(), before);
}

namespace {

TGTextEntry *FindTextEntry(const TGFrame *f)
{
   if (auto *e = dynamic_cast<const TGTextEntry *>(f))
      return const_cast<TGTextEntry *>(e);
   auto *c = dynamic_cast<const TGCompositeFrame *>(f);
   if (!c || !c->GetList())
      return nullptr;
   for (TObject *o : *c->GetList())
      if (TGTextEntry *e = FindTextEntry(static_cast<TGFrameElement *>(o)->fFrame))
         return e;
   return nullptr;
}

// Answers the next file dialog as a user does: types `name` into its file
// name entry and presses Return.
class TypeIntoFileDialog : public TTimer {
public:
   explicit TypeIntoFileDialog(std::string name) : TTimer(50), fName(std::move(name)) { TurnOn(); }
   Bool_t Notify() override
   {
      for (TObject *o : *gClient->GetListOfWindows()) {
         auto *dialog = dynamic_cast<TGFileDialog *>(o);
         TGTextEntry *entry = dialog ? FindTextEntry(dialog) : nullptr;
         if (!entry || !dialog->IsMapped())
            continue;
         TurnOff();
         entry->SetText(fName.c_str());
         entry->ReturnPressed();
         return kTRUE;
      }
      Reset();
      return kTRUE;
   }

private:
   std::string fName;
};

} // namespace

TEST(PanelFiles, LoadTreeDialogTakesTheNameAsTyped)
{
#if defined(QUORVEL_ASAN)
   // The framework's dialog takes a typed name with strdup and frees it with
   // delete[]: its own fault, which the sanitizer stops at.
   GTEST_SKIP() << "the framework's file dialog frees a typed name with the wrong deallocator";
#endif
   OwnDir here;
   auto tree = ValueTree(20);
   const std::string elsewhere = here.dir.Path() + "/elsewhere";
   ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
   WriteTree(tree.get(), elsewhere + "/x.root");
   const std::string data = WorkDir() + "/data";
   quorvel_test::Shell("mkdir -p '" + data + "/sub'");
   WriteTree(tree.get(), data + "/sub/y.root");

   // The real panel with the real dialog, which starts in $QUORVELPATH/data.
   WorkDir();
   Capture quiet;
   auto p = std::make_unique<PannelQuorvel>(gClient->GetRoot(), 400, 300);
   quiet.Stop();
   const struct {
      std::string typed, loaded; // as typed in the dialog; the file loaded
   } cases[] = {
      {elsewhere + "/x.root", elsewhere + "/x.root"}, // absolute: as it is
      {"sub/y.root", data + "/sub/y.root"},           // relative: in the dialog's folder
   };
   for (const auto &c : cases) {
      TypeIntoFileDialog user(c.typed);
      Capture err(2);
      std::string out = Press(*p, PannelQuorvel::kIdLoad);
      std::string msg = err.Stop();
      EXPECT_EQ(out, c.loaded + " loaded\n") << msg;
      ASSERT_NE(p->CurrentTree, nullptr) << c.typed << ": " << msg;
      EXPECT_EQ(p->CurrentTree->GetEntries(), 20);
      EXPECT_EQ(p->StatusText(), c.loaded + " loaded: 20 entries");
   }
}
