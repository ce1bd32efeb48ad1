// Branches of another shape than the variable bound to them (an array, a
// wider type, several leaves) are refused by name in the readers, the
// alignment macro and the merge, instead of being written past the variable.
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "TolvenTempaMerge.h"
#include "test_macro_fixtures.h"

#include "Macro.h"
#include "tempa.h"
#include "tolven.h"

#include "TCanvas.h"
#include "TChain.h"
#include "TFile.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

const std::vector<std::string> kAlignment = {
   "since_t/l", "till_t/l", "name/C", "chanid/I", "seqnr/I", "glob_err/I",  "anal_err/I", "stime/I",  "ctime/C", "x/D",
   "y/D",       "scale/D",  "rotZ/D", "x_err/D",  "y_err/D", "scale_err/D", "rotZ_err/D", "chapos/I", "bolnr/I"};

// One entry; every branch by its leaf list, with `odd` (a leaf list keyed by
// its branch name) in place of the normal one and written last, so that a
// reading past a member overwrites members already read. Numbers are 7 for
// integers, 1.5 for doubles, 5e9 for 64-bit ones, "inp1" for texts.
void WriteTree(const std::string &path, const std::vector<std::string> &layout,
               const std::map<std::string, std::string> &odd, int entries = 1)
{
   TFile f(path.c_str(), "RECREATE");
   auto *t = new TTree("tree", "shapes");
   std::vector<std::unique_ptr<char[]>> buffers;
   std::vector<std::string> leaves;
   for (const std::string &l : layout) {
      const std::string name = l.substr(0, l.find('/'));
      if (!odd.count(name))
         leaves.push_back(l);
   }
   for (const auto &o : odd)
      leaves.push_back(o.second);
   for (const std::string &l : leaves) {
      buffers.emplace_back(new char[1024]());
      char *b = buffers.back().get();
      const char type = l.back();
      for (int i = 0; i < 64; ++i) {
         if (type == 'I')
            reinterpret_cast<Int_t *>(b)[i] = 7;
         else if (type == 'D')
            reinterpret_cast<Double_t *>(b)[i] = 1.5;
         else if (type == 'l')
            reinterpret_cast<ULong64_t *>(b)[i] = 5000000000ULL;
      }
      if (type == 'C')
         std::strcpy(b, "inp1");
      t->Branch(l.substr(0, l.find_first_of("/[:")).c_str(), b, l.c_str());
   }
   for (int e = 0; e < entries; ++e)
      t->Fill();
   t->Write();
   f.Close();
}

class BranchShape : public ::testing::Test {
protected:
   void SetUp() override
   {
      setenv("TZ", "UTC", 1);
      tzset();
      char buf[4096];
      old = getcwd(buf, sizeof buf) ? buf : "/";
      ASSERT_EQ(chdir(dir.Path().c_str()), 0);
   }
   void TearDown() override { ASSERT_EQ(chdir(old.c_str()), 0); }
   TempDir dir;
   std::string old;
};

} // namespace

TEST_F(BranchShape, ReadersRefuseTheBranchByNameAndReadTheOthers)
{
   struct Case {
      const char *branch, *leaves;
   } cases[] = {
      {"stime", "stime[64]/I"},       // an array
      {"stime", "stime/D"},           // a wider type
      {"x", "x[4]/D"},                // an array of numbers read as doubles
      {"chapos", "chapos/I:extra/I"}, // two leaves in one branch
      {"name", "name[64]/D"},         // a text branch that holds numbers
   };
   for (const Case &k : cases) {
      SCOPED_TRACE(k.leaves);
      WriteTree("tolven.root", kAlignment, {{k.branch, k.leaves}});
      Capture err(2);
      tolven r(nullptr);
      ASSERT_NE(r.fChain, nullptr);
      EXPECT_GT(r.GetEntry(0), 0);
      const std::string text = err.Stop();
      EXPECT_NE(text.find(std::string("branch \"") + k.branch + "\""), std::string::npos) << text;
      EXPECT_FALSE(r.BranchesFit());
      // The refused member is untouched, every other one read.
      const std::string b = k.branch;
      EXPECT_EQ(r.stime, b == "stime" ? 0 : 7);
      EXPECT_EQ(r.x, b == "x" ? 0 : 1.5);
      EXPECT_EQ(r.chapos, b == "chapos" ? 0 : 7);
      EXPECT_STREQ(r.name, b == "name" ? "" : "inp1");
      EXPECT_EQ(r.y, 1.5);
      EXPECT_EQ(r.rotZ_err, 1.5);
      EXPECT_EQ(r.bolnr, 7);
      EXPECT_EQ(r.since_t, 5000000000ULL);
      EXPECT_STREQ(r.ctime, "inp1");
   }

   // The normal layout fits, also with signed 64-bit validity times.
   std::vector<std::string> layout = kAlignment;
   layout[0] = "since_t/L";
   WriteTree("tolven.root", layout, {});
   Capture err(2);
   tolven r(nullptr);
   EXPECT_GT(r.GetEntry(0), 0);
   EXPECT_EQ(err.Stop(), "");
   EXPECT_TRUE(r.BranchesFit());
   EXPECT_EQ(r.stime, 7);
}

TEST_F(BranchShape, TempaRefusesAnArrayTemperature)
{
   std::vector<std::string> layout = {"since_t/l", "till_t/l", "chamber/C", "seqnr/I", "stime/I"};
   for (int i = 0; i < 30; ++i)
      layout.push_back(Form("T%02d/D", i));
   WriteTree("tempa.root", layout, {{"T05", "T05[8]/D"}});
   Capture err(2);
   tempa r(nullptr);
   EXPECT_GT(r.GetEntry(0), 0);
   const std::string text = err.Stop();
   EXPECT_NE(text.find("branch \"T05\" holds 8 values of Double_t"), std::string::npos) << text;
   EXPECT_FALSE(r.BranchesFit());
   EXPECT_EQ(r.T05, 0);
   EXPECT_EQ(r.T04, 1.5);
   EXPECT_EQ(r.T06, 1.5);
   EXPECT_EQ(r.T29, 1.5);
   EXPECT_STREQ(r.chamber, "inp");
}

TEST_F(BranchShape, AChainUnbindsTheBranchInATreeOfAnotherShape)
{
   WriteTree("a.root", kAlignment, {}, 2);
   WriteTree("b.root", kAlignment, {{"stime", "stime[64]/I"}}, 2);
   TChain chain("tree");
   chain.Add("a.root");
   chain.Add("b.root");
   tolven r(&chain);
   EXPECT_GT(r.GetEntry(1), 0);
   EXPECT_EQ(r.stime, 7);
   EXPECT_TRUE(r.BranchesFit());
   r.stime = -1;
   Capture err(2);
   EXPECT_GT(r.GetEntry(2), 0);
   const std::string text = err.Stop();
   EXPECT_NE(text.find("branch \"stime\" holds 64 values of Int_t"), std::string::npos) << text;
   EXPECT_FALSE(r.BranchesFit());
   EXPECT_EQ(r.stime, -1);
   EXPECT_EQ(r.bolnr, 7);
   EXPECT_EQ(r.x, 1.5);
   r.fChain = nullptr; // the chain is the caller's
}

TEST_F(BranchShape, AlignmentMacroRefusesAnArrayTime)
{
   Display();
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   QuorvelSettings::Reload();
   WriteTree("odd.root", kAlignment, {{"stime", "stime[64]/I"}}, 40);
   TFile f("odd.root");
   auto *tree = f.Get<TTree>("tree");
   ASSERT_NE(tree, nullptr);
   Macro m(nullptr);
   m.CurrentTree = tree;
   Capture err(2);
   Capture out(1);
   m.DravonMacro1();
   const std::string text = out.Stop();
   const std::string errors = err.Stop();
   EXPECT_NE(errors.find("branch \"stime\" holds 64 values of Int_t"), std::string::npos) << errors;
   EXPECT_NE(text.find(" check stime 0\n"), std::string::npos) << text;
   EXPECT_EQ(text.find("Histograms saved"), std::string::npos) << text;
}

TEST_F(BranchShape, MergeRefusesAnAlignmentTreeWithAnArrayTime)
{
   Display();
   setenv("QUORVELPATH", dir.Path().c_str(), 1);
   QuorvelSettings::Reload();
   WriteTree("tolven.root", kAlignment, {{"stime", "stime[64]/I"}}, 3);
   std::vector<std::string> temps = {"since_t/l", "till_t/l", "chamber/C", "seqnr/I", "stime/I"};
   for (int i = 0; i < 30; ++i)
      temps.push_back(Form("T%02d/D", i));
   WriteTree("tempa.root", temps, {}, 3);
   Capture err(2);
   Capture out(1);
   quorvel::RunTolvenTempaMerge();
   const std::string text = out.Stop();
   const std::string errors = err.Stop();
   EXPECT_NE(errors.find("branch \"stime\""), std::string::npos) << errors;
   EXPECT_NE(text.find("Macro::MergeTolvenTempa(): the tree in tolven.root has a branch of another shape; "
                       "nothing merged\n"),
             std::string::npos)
      << text;
   EXPECT_FALSE(FileExists("dcs.root"));
}
