// A tree filled on its own thread gets the entries, in the order, that
// filling it directly gives: around and across the hand-over batches, with
// texts and numbers, with and without ROOT's thread pool compressing the
// baskets, written to a file and read back. And the pool of one piece of
// work: started and stopped by it, or the session's own left alone.
#include "ImplicitMTScope.h"
#include "ThreadedTreeFill.h"

#include "TFile.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Values {
   Int_t i;
   Double_t d;
   char c[16];
};

void Compute(Long64_t k, Values &v)
{
   v.i = Int_t(k * 7 - 3);
   v.d = 0.1 * double(k) - 1e-3 * double(k % 13);
   snprintf(v.c, sizeof v.c, "e%lld", k % 1000);
}

void Branches(TTree &t, Values &v)
{
   t.Branch("i", &v.i, "i/I");
   t.Branch("d", &v.d, "d/D");
   t.Branch("c", v.c, "c/C");
}

// Writes n entries to path, through the thread or directly, on a thread
// pool of that many threads (1: none).
void Write(const std::string &path, Long64_t n, bool threaded, int pool = 1)
{
   quorvel::ImplicitMTScope threads(pool);
   TFile f(path.c_str(), "recreate", "", 1);
   auto *t = new TTree("tree", "entries", 99, &f);
   t->SetImplicitMT(threads.Active());
   Values mine{}, buffers{};
   if (threaded) {
      Branches(*t, buffers);
      quorvel::ThreadedTreeFill fill(*t);
      fill.Add(&mine.i, &buffers.i, sizeof mine.i);
      fill.Add(&mine.d, &buffers.d, sizeof mine.d);
      fill.Add(mine.c, buffers.c, sizeof mine.c);
      fill.Start();
      for (Long64_t k = 0; k < n; ++k) {
         Compute(k, mine);
         fill.Fill();
      }
      fill.Finish();
   } else {
      Branches(*t, mine);
      for (Long64_t k = 0; k < n; ++k) {
         Compute(k, mine);
         t->Fill();
      }
   }
   f.Write();
}

TEST(ThreadedTreeFill, SameEntriesInSameOrderAsDirectFill)
{
   const std::string dir =
      gSystem->TempDirectory() + std::string("/quorvel-threaded-fill-") + std::to_string(gSystem->GetPid());
   gSystem->mkdir(dir.c_str(), kTRUE);
   // 28 bytes an entry: 37449 entries a batch of 1 MB. The last count
   // takes more batches than the filling starts with: new ones are made
   // while the filling thread is behind.
   struct Case {
      Long64_t n;
      int pool;
   };
   const Case cases[] = {{0, 1}, {1, 1}, {37448, 1}, {37449, 1}, {37450, 1}, {150001, 1}, {1500001, 1}, {150001, 3}};
   for (const Case &c : cases) {
      const Long64_t n = c.n;
      SCOPED_TRACE(testing::Message() << n << " entries, pool " << c.pool);
      const std::string a = dir + "/direct.root", b = dir + "/threaded.root";
      Write(a, n, false);
      Write(b, n, true, c.pool);
      TFile fa(a.c_str()), fb(b.c_str());
      TTree *ta = fa.Get<TTree>("tree"), *tb = fb.Get<TTree>("tree");
      ASSERT_TRUE(ta && tb);
      ASSERT_EQ(tb->GetEntries(), n);
      Values va{}, vb{};
      ta->SetBranchAddress("i", &va.i);
      ta->SetBranchAddress("d", &va.d);
      ta->SetBranchAddress("c", va.c);
      tb->SetBranchAddress("i", &vb.i);
      tb->SetBranchAddress("d", &vb.d);
      tb->SetBranchAddress("c", vb.c);
      for (Long64_t k = 0; k < n; ++k) {
         ta->GetEntry(k);
         tb->GetEntry(k);
         ASSERT_EQ(va.i, vb.i) << "entry " << k;
         ASSERT_EQ(memcmp(&va.d, &vb.d, sizeof va.d), 0) << "entry " << k;
         ASSERT_STREQ(va.c, vb.c) << "entry " << k;
      }
   }
   gSystem->Exec(("rm -rf '" + dir + "'").c_str());
}

TEST(ThreadedTreeFill, DestructorFinishesTheFilling)
{
   TTree t("tree", "in memory");
   t.SetDirectory(nullptr);
   Int_t mine = 0, buffer = 0;
   t.Branch("i", &buffer, "i/I");
   {
      quorvel::ThreadedTreeFill fill(t);
      fill.Add(&mine, &buffer, sizeof mine);
      fill.Start();
      for (mine = 0; mine < 1000; ++mine)
         fill.Fill();
   }
   ASSERT_EQ(t.GetEntries(), 1000);
   t.GetEntry(999);
   EXPECT_EQ(buffer, 999);
}

TEST(ImplicitMTScope, StartsAndStopsItsOwnPoolOnly)
{
   ASSERT_FALSE(ROOT::IsImplicitMTEnabled());
   // ROOT gives no pool more threads than the cores the process may use.
   ROOT::EnableImplicitMT();
   const unsigned most = ROOT::GetThreadPoolSize();
   ROOT::DisableImplicitMT();
   ASSERT_GE(most, 1u);
   auto pool = [most](unsigned asked) { return std::min(asked, most); };

   struct Case {
      int sessionPool; // 0: none
      int threads;
      bool active;
      unsigned during; // threads asked of the pool while the scope lives, 0: no pool
   };
   const Case cases[] = {
      {0, 1, false, 0}, {0, 2, true, 2}, {0, 0, true, most}, {2, 0, true, 2}, {2, 5, true, 2}, {2, 1, false, 2},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "session " << c.sessionPool << ", threads " << c.threads);
      if (c.sessionPool)
         ROOT::EnableImplicitMT(c.sessionPool);
      {
         quorvel::ImplicitMTScope scope(c.threads);
         EXPECT_EQ(scope.Active(), c.active);
         EXPECT_EQ(ROOT::GetThreadPoolSize(), pool(c.during));
         scope.End();
         EXPECT_FALSE(scope.Active());
      }
      EXPECT_EQ(ROOT::IsImplicitMTEnabled(), c.sessionPool != 0) << "the session's state is kept";
      if (c.sessionPool) {
         EXPECT_EQ(ROOT::GetThreadPoolSize(), pool(unsigned(c.sessionPool)));
         ROOT::DisableImplicitMT();
      }
   }
}

} // namespace
