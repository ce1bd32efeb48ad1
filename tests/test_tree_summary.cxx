// The summary of a tree: ROOT's own lines below the limit, and above it the
// same lines, column for column, with sizes worked out from the baskets. The
// limit is lowered here, so that small trees show what a tree of gigabytes
// prints.
#include "ExtractionLayouts.h"
#include "Provenance.h"
#include "QuorvelTest.h"
#include "TreeSummary.h"

#include "TDirectory.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using quorvel_test::FillAlignment;

// The relative difference allowed between an estimated size and ROOT's.
constexpr double kTolerance = 1e-3;

// An extracted tree as the extraction leaves it: in memory, with its record.
std::unique_ptr<TTree> MemoryTree(Long64_t entries)
{
   TDirectory::TContext context(gROOT);
   std::unique_ptr<TTree> tree(new TTree("tree", "MySql plot", 99));
   FillAlignment(*tree, entries);
   quorvel::ProvenanceRecord record = quorvel::NewProvenanceRecord("extraction");
   record.entries = entries;
   quorvel::AttachProvenance(tree.get(), record);
   return tree;
}

// Names and titles that take ROOT's other title forms: a title that is the
// name, a leaf list, a long name, and titles too long for one line.
std::unique_ptr<TTree> WideTree()
{
   TDirectory::TContext context(gROOT);
   std::unique_ptr<TTree> tree(new TTree("a_tree_with_a_long_name", "", 99));
   Double_t d[16] = {};
   Float_t f = 0;
   tree->Branch("f", &f, "f");
   tree->Branch("pair", d, "a/D:b/D", 32000);
   tree->Branch("many", d, "alpha/D:beta/D:gamma/D:delta/D:epsilon/D:zeta/D:eta/D:theta/D:iota/D:kappa/D:lambda/D", 32000);
   tree->Branch("a_branch_with_a_rather_long_name", d, "q/D", 32000);
   tree->Branch("longtitle", d, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk/D", 32000);
   for (int k = 0; k < 5000; ++k)
      tree->Fill();
   tree->ResetBranchAddresses();
   return tree;
}

struct Case {
   const char *what;
   std::function<TTree *()> make;
};

class TreeSummary : public ::testing::Test {
protected:
   void SetUp() override
   {
      fFile.reset(TFile::Open((fDir / "summary.root").c_str(), "RECREATE", "", 1));
      ASSERT_TRUE(fFile && !fFile->IsZombie());
   }
   void TearDown() override
   {
      fTrees.clear();
      fFile.reset();
   }

   // Trees of every kind the summary shows: baskets all in memory or one,
   // none at all, baskets written to a compressed file with the tree's key.
   std::vector<Case> Cases()
   {
      return {{"memory, many baskets", [this] { return Keep(MemoryTree(30000)); }},
              {"memory, one basket", [this] { return Keep(MemoryTree(10)); }},
              {"empty", [this] { return Keep(MemoryTree(0)); }},
              {"wide titles", [this] { return Keep(WideTree()); }},
              {"file", [this] { return FileTree(); }}};
   }

private:
   TTree *Keep(std::unique_ptr<TTree> tree)
   {
      fTrees.push_back(std::move(tree));
      return fTrees.back().get();
   }
   TTree *FileTree()
   {
      TDirectory::TContext context(fFile.get());
      auto *tree = new TTree("tree", "MySql plot", 99); // owned by the file
      FillAlignment(*tree, 33000, 30000);
      return tree;
   }

   quorvel_test::TempDir fDir;
   std::unique_ptr<TFile> fFile;
   std::vector<std::unique_ptr<TTree>> fTrees;
};

std::string Printed(const std::function<void()> &print)
{
   quorvel_test::Capture out;
   print();
   return out.Stop();
}

// The line with each number's digits as '#': the fixed texts and where each
// column stands.
std::string Shape(const std::string &line)
{
   std::string shape = line;
   for (char &c : shape)
      if (c >= '0' && c <= '9')
         c = '#';
   return shape;
}

std::vector<double> Numbers(const std::string &line)
{
   std::vector<double> numbers;
   for (size_t i = 0; i < line.size();) {
      if (line[i] < '0' || line[i] > '9') {
         ++i;
         continue;
      }
      size_t used = 0;
      numbers.push_back(std::stod(line.substr(i), &used));
      i += used;
   }
   return numbers;
}

TEST_F(TreeSummary, BelowTheLimitIsRootsOwn)
{
   for (const Case &c : Cases()) {
      SCOPED_TRACE(c.what);
      TTree *tree = c.make();
      const std::string root = Printed([&] { tree->Print(""); });
      EXPECT_EQ(Printed([&] { quorvel::PrintTreeSummary(*tree); }), root);
   }
}

TEST_F(TreeSummary, AboveTheLimitHasRootsLinesAndCloseSizes)
{
   for (const Case &c : Cases()) {
      SCOPED_TRACE(c.what);
      TTree *tree = c.make();
      quorvel_test::Capture errors(2);
      const std::vector<std::string> mine = quorvel_test::Lines(Printed([&] { quorvel::PrintTreeSummary(*tree, 0); }));
      const std::vector<std::string> root = quorvel_test::Lines(Printed([&] { tree->Print(""); }));
      EXPECT_EQ(errors.Stop(), "");
      ASSERT_EQ(mine.size(), root.size());
      for (size_t i = 0; i < root.size(); ++i) {
         SCOPED_TRACE(root[i]);
         EXPECT_EQ(Shape(mine[i]), Shape(root[i]));
         const std::vector<double> expected = Numbers(root[i]), got = Numbers(mine[i]);
         ASSERT_EQ(got.size(), expected.size());
         for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_LE(std::fabs(got[k] - expected[k]), kTolerance * expected[k] + 0.005) << mine[i];
      }
   }
}

} // namespace
