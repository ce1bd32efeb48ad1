#ifndef QUORVEL_THREADEDTREEFILL_H
#define QUORVEL_THREADEDTREEFILL_H
// Filling a tree on a thread of its own, so that filling, compressing and
// writing its baskets overlap the work that computes the entries.
//
// The caller keeps computing into its own values; Fill() copies them into a
// queue, and the filling thread copies each queued entry into the tree's
// branch buffers and calls TTree::Fill, one entry after the other in the
// order given. The tree gets exactly the entries, in exactly the order, that
// calling TTree::Fill directly would have given it.
//
//    quorvel::ThreadedTreeFill fill(*tree);
//    fill.Add(&mine.x, &branchBuffer.x, sizeof mine.x);   // per value
//    fill.Start();
//    for (...) { compute into mine; fill.Fill(); }
//    fill.Finish();            // before the tree or its file is used again
//
// Between Start() and Finish() the tree, its branch buffers and its file
// belong to the filling thread. Start() turns on ROOT's thread safety for
// the process (ROOT::EnableThreadSafety), which cannot be turned off again.
// Where no thread can be made, Fill() fills the tree itself.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class TTree;

namespace quorvel {

class ThreadedTreeFill {
public:
   static constexpr size_t kMostBytes = size_t(1) << 30;

   // The queue grows while the filling is behind, up to mostBytes of
   // entries; then Fill() waits.
   explicit ThreadedTreeFill(TTree &tree, size_t mostBytes = kMostBytes);
   // Finishes the filling if the caller has not.
   ~ThreadedTreeFill();
   ThreadedTreeFill(const ThreadedTreeFill &) = delete;
   ThreadedTreeFill &operator=(const ThreadedTreeFill &) = delete;

   // One value of every entry: size bytes read at from when Fill() is
   // called, written to to (a branch buffer of the tree) before the tree is
   // filled. Only before Start().
   void Add(const void *from, void *to, size_t size);
   void Start();
   // Queues the current values as the next entry; waits while the queue is
   // full.
   void Fill();
   // Waits until every queued entry is in the tree and ends the thread. A
   // std::bad_alloc of the filling thread comes out here or at a Fill().
   void Finish();

private:
   struct Copy {
      const void *from;
      void *to;
      size_t size;
   };
   using Batch = std::vector<char>;

   void Run();
   void Join();
   void FillBatch(const Batch &batch, size_t entries);
   void Hand(size_t entries);

   TTree &fTree;
   std::vector<Copy> fCopies;
   size_t fEntrySize = 0;
   size_t fBatchEntries = 0;

   // The batch being written by the caller and how many entries it holds.
   Batch fCurrent;
   size_t fInCurrent = 0;

   std::mutex fMutex;
   std::condition_variable fChanged;
   std::deque<std::pair<Batch, size_t>> fFull; // batches waiting to be filled
   std::vector<Batch> fFree;                   // batches to write into
   int fBatchesMade = 0;                       // batches in use, free or full
   int fMostBatches;
   bool fDone = false;
   bool fDirect = false;       // no filling thread: Fill() fills
   std::exception_ptr fError;  // of the filling thread
   std::thread fThread;
};

} // namespace quorvel

#endif
