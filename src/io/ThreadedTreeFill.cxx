#include "ThreadedTreeFill.h"

#include "TROOT.h"
#include "TTree.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace quorvel {

namespace {

// Entries per hand-over, and batches in flight: enough that neither side
// waits on the other for each entry. The filling thread falls behind in
// bursts, when a cluster of baskets is compressed and written at once
// (about half a second for a cluster of the merged tree); more batches
// are made then, so that the caller goes on computing, by default up to
// 1 GB of batches (about 1.7 million entries of the merged tree): enough
// that the filling of a large merge goes on while its pages are drawn.
constexpr size_t kBatchBytes = 1 << 20;
constexpr int kFirstBatches = 4;

// Most values are numbers of 4 or 8 bytes: copied with a fixed size they
// take one move each instead of a call to memcpy, twice for every value of
// every entry.
inline void CopyValue(void *to, const void *from, size_t size)
{
   switch (size) {
      case 4:
         memcpy(to, from, 4);
         break;
      case 8:
         memcpy(to, from, 8);
         break;
      default:
         memcpy(to, from, size);
   }
}

} // namespace

ThreadedTreeFill::ThreadedTreeFill(TTree &tree, size_t mostBytes)
   : fTree(tree), fMostBatches(static_cast<int>(std::max<size_t>(kFirstBatches, mostBytes / kBatchBytes)))
{}

ThreadedTreeFill::~ThreadedTreeFill()
{
   Join();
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
   for (int b = 0; b < kFirstBatches; ++b)
      fFree.emplace_back(fBatchEntries * fEntrySize);
   fBatchesMade = kFirstBatches;
   fCurrent = std::move(fFree.back());
   fFree.pop_back();
   fInCurrent = 0;
   try {
      fThread = std::thread(&ThreadedTreeFill::Run, this);
   } catch (const std::system_error &) {
      // No thread to spare: the entries are filled as they come.
      fDirect = true;
   }
}

void ThreadedTreeFill::Fill()
{
   if (fDirect) {
      for (const Copy &c : fCopies)
         CopyValue(c.to, c.from, c.size);
      fTree.Fill();
      return;
   }
   char *out = fCurrent.data() + fInCurrent * fEntrySize;
   for (const Copy &c : fCopies) {
      CopyValue(out, c.from, c.size);
      out += c.size;
   }
   if (++fInCurrent == fBatchEntries)
      Hand(fInCurrent);
}

// Queues the current batch and takes a free one: a new one while the
// filling is behind and the bound allows, else waiting for one.
void ThreadedTreeFill::Hand(size_t entries)
{
   std::unique_lock<std::mutex> lock(fMutex);
   fFull.emplace_back(std::move(fCurrent), entries);
   fChanged.notify_all();
   if (fFree.empty() && fBatchesMade < fMostBatches) {
      ++fBatchesMade;
      lock.unlock();
      fCurrent = Batch(fBatchEntries * fEntrySize);
      fInCurrent = 0;
      return;
   }
   fChanged.wait(lock, [this] { return !fFree.empty() || fError; });
   if (fError)
      std::rethrow_exception(fError);
   fCurrent = std::move(fFree.back());
   fFree.pop_back();
   fInCurrent = 0;
}

void ThreadedTreeFill::Finish()
{
   Join();
   if (fError)
      std::rethrow_exception(fError);
}

void ThreadedTreeFill::Join()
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
      try {
         FillBatch(next.first, next.second);
      } catch (...) {
         // Only a failed allocation is expected here: the caller gets it
         // at its next hand-over or at Finish().
         std::lock_guard<std::mutex> lock(fMutex);
         fError = std::current_exception();
         fChanged.notify_all();
         return;
      }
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
         CopyValue(c.to, in, c.size);
         in += c.size;
      }
      fTree.Fill();
   }
}

} // namespace quorvel
