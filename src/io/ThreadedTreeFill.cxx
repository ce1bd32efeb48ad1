#include "ThreadedTreeFill.h"

#include "TROOT.h"
#include "TTree.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvel {

namespace {

// Entries per hand-over, and batches in flight: enough that neither side
// waits on the other for each entry, little enough memory (a few MB for
// entries of some hundred bytes).
constexpr size_t kBatchBytes = 1 << 20;
constexpr int kBatches = 4;

} // namespace

ThreadedTreeFill::ThreadedTreeFill(TTree &tree) : fTree(tree) {}

ThreadedTreeFill::~ThreadedTreeFill()
{
   Finish();
}

void ThreadedTreeFill::Add(const void *from, void *to, size_t size)
{
   fCopies.push_back({from, to, size});
   fEntrySize += size;
}

void ThreadedTreeFill::Start()
{
   ROOT::EnableThreadSafety();
   fBatchEntries = fEntrySize > 0 ? std::max<size_t>(1, kBatchBytes / fEntrySize) : 1;
   for (int b = 0; b < kBatches; ++b)
      fFree.emplace_back(fBatchEntries * fEntrySize);
   fCurrent = std::move(fFree.back());
   fFree.pop_back();
   fInCurrent = 0;
   fThread = std::thread(&ThreadedTreeFill::Run, this);
}

void ThreadedTreeFill::Fill()
{
   char *out = fCurrent.data() + fInCurrent * fEntrySize;
   for (const Copy &c : fCopies) {
      memcpy(out, c.from, c.size);
      out += c.size;
   }
   if (++fInCurrent == fBatchEntries)
      Hand(fInCurrent);
}

// Queues the current batch and takes a free one, waiting for it if needed.
void ThreadedTreeFill::Hand(size_t entries)
{
   std::unique_lock<std::mutex> lock(fMutex);
   fFull.emplace_back(std::move(fCurrent), entries);
   fChanged.notify_all();
   fChanged.wait(lock, [this] { return !fFree.empty(); });
   fCurrent = std::move(fFree.back());
   fFree.pop_back();
   fInCurrent = 0;
}

void ThreadedTreeFill::Finish()
{
   if (!fThread.joinable())
      return;
   {
      std::lock_guard<std::mutex> lock(fMutex);
      if (fInCurrent > 0)
         fFull.emplace_back(std::move(fCurrent), fInCurrent);
      fInCurrent = 0;
      fDone = true;
   }
   fChanged.notify_all();
   fThread.join();
}

void ThreadedTreeFill::Run()
{
   for (;;) {
      std::pair<Batch, size_t> next;
      {
         std::unique_lock<std::mutex> lock(fMutex);
         fChanged.wait(lock, [this] { return !fFull.empty() || fDone; });
         if (fFull.empty())
            return;
         next = std::move(fFull.front());
         fFull.pop_front();
      }
      FillBatch(next.first, next.second);
      {
         std::lock_guard<std::mutex> lock(fMutex);
         fFree.push_back(std::move(next.first));
      }
      fChanged.notify_all();
   }
}

void ThreadedTreeFill::FillBatch(const Batch &batch, size_t entries)
{
   const char *in = batch.data();
   for (size_t e = 0; e < entries; ++e) {
      for (const Copy &c : fCopies) {
         memcpy(c.to, in, c.size);
         in += c.size;
      }
      fTree.Fill();
   }
}

} // namespace quorvel
