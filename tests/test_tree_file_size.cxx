// Saving a tree held in memory whose baskets pass the 1 GB that ROOT can
// stream as one object: the saved file must hold every entry, unchanged, and
// its summary must come out whole.
#include "QuorvelTest.h"
#include "TreeFileWriter.h"
#include "TreeSummary.h"
#include "TreeLayouts.h"
#include "Provenance.h"

#include "TFile.h"
#include "TList.h"
#include "TNamed.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using quorvel::LeafSpec;

// About 216 bytes of baskets per entry with both texts at full length:
// 5.2M entries are 1.1 GB.
constexpr Long64_t kEntries = 5200000;

// One alignment row, every value a function of its entry number.
struct Row {
   const quorvel::TreeLayout layout = quorvel::ExtractionLayout(0);
   std::vector<std::vector<char>> value;

   Row() : value(layout.nfields + layout.nderived, std::vector<char>(64, 0)) {}

   const LeafSpec &Leaf(int i) const
   {
      return i < layout.nfields ? layout.fields[i] : layout.derived[i - layout.nfields];
   }
   int Leaves() const { return layout.nfields + layout.nderived; }

   // Writes into out the value of leaf i at entry k.
   void Expected(int i, Long64_t k, char *out) const
   {
      switch (Leaf(i).kind) {
         case quorvel::kULong64:
            *reinterpret_cast<ULong64_t *>(out) = 1100000000ULL + ULong64_t(k) * 3 + i;
            break;
         case quorvel::kInt:
            *reinterpret_cast<Int_t *>(out) = Int_t(k % 1000003) * 7 - i;
            break;
         case quorvel::kDouble:
            *reinterpret_cast<Double_t *>(out) = k * 1e-3 - i * 0.25;
            break;
         case quorvel::kString:
            std::snprintf(out, quorvel::kTreeTextSize, "%-38lld%010d", k, i);
            break;
         default:
            break;
      }
   }
   void Set(Long64_t k)
   {
      for (int i = 0; i < Leaves(); ++i)
         Expected(i, k, value[i].data());
   }
   // Bytes of leaf i that hold its value.
   size_t Size(int i) const
   {
      switch (Leaf(i).kind) {
         case quorvel::kString:
            return std::strlen(value[i].data()) + 1;
         case quorvel::kInt:
            return sizeof(Int_t);
         default:
            return 8;
      }
   }
};

TEST(TreeFileSize, InMemoryTreeAboveOneGigabyteIsSavedWhole)
{
   quorvel_test::TempDir dir;
   Row row;
   // Where the extraction keeps its trees: in memory, under gROOT.
   TDirectory::TContext inMemory(gROOT);
   auto tree = std::make_unique<TTree>("tree", "MySql plot", 99);
   quorvel::MakeBranches(*tree, row.layout, [&](const LeafSpec &, int i) { return (void *)row.value[i].data(); });
   for (Long64_t k = 0; k < kEntries; ++k) {
      row.Set(k);
      tree->Fill();
   }
   tree->GetUserInfo()->Add(new TNamed(quorvel::kProvenanceName, "{\"format\":1,\"kind\":\"extraction\"}"));

   // The summary the extraction prints of it: all its lines, and none of
   // ROOT's errors about a stream too large for its buffer.
   {
      quorvel_test::Capture out(1), err(2);
      quorvel::PrintTreeSummary(*tree);
      const std::string errors = err.Stop(), printed = out.Stop();
      EXPECT_EQ(errors, "");
      EXPECT_EQ(quorvel_test::Lines(printed).size(), size_t(5 + 4 * row.Leaves()));
   }

   const std::string path = dir / "big.root";
   quorvel_test::Capture err(2);
   ASSERT_TRUE(quorvel::WriteTreeFile(tree.get(), path, "test"));
   EXPECT_EQ(err.Stop(), "");

   // The tree in memory is left whole as well.
   ASSERT_EQ(tree->GetEntries(), kEntries);
   ASSERT_GT(tree->GetEntry(kEntries - 1), 0);
   EXPECT_STREQ(row.value[2].data(), [&] {
      static char text[64];
      row.Expected(2, kEntries - 1, text);
      return text;
   }());
   tree->ResetBranchAddresses();

   TFile file(path.c_str());
   auto *saved = file.Get<TTree>("tree");
   ASSERT_NE(saved, nullptr);
   EXPECT_STREQ(saved->GetTitle(), "MySql plot");
   ASSERT_EQ(saved->GetEntries(), kEntries);
   auto *record = dynamic_cast<TNamed *>(saved->GetUserInfo()->FindObject(quorvel::kProvenanceName));
   ASSERT_NE(record, nullptr);
   EXPECT_STREQ(record->GetTitle(), "{\"format\":1,\"kind\":\"extraction\"}");

   Row back;
   ASSERT_EQ(saved->GetListOfLeaves()->GetEntriesFast(), back.Leaves());
   for (int i = 0; i < back.Leaves(); ++i) {
      EXPECT_STREQ(saved->GetListOfLeaves()->At(i)->GetName(), back.Leaf(i).name);
      saved->SetBranchAddress(back.Leaf(i).name, back.value[i].data());
   }
   Long64_t wrong = 0, unread = 0;
   char expected[64];
   for (Long64_t k = 0; k < kEntries; ++k) {
      if (saved->GetEntry(k) <= 0) {
         ++unread;
         continue;
      }
      for (int i = 0; i < back.Leaves(); ++i) {
         back.Expected(i, k, expected);
         if (std::memcmp(expected, back.value[i].data(), back.Size(i)) != 0) {
            if (wrong++ < 5)
               ADD_FAILURE() << "entry " << k << " leaf " << back.Leaf(i).name << " differs";
         }
      }
   }
   EXPECT_EQ(unread, 0);
   EXPECT_EQ(wrong, 0);
}

} // namespace
