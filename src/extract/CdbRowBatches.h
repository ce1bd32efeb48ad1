#ifndef QUORVEL_CDBROWBATCHES_H
#define QUORVEL_CDBROWBATCHES_H
// The rows of a binary cursor read ahead on a thread of their own, a batch of
// rows at a time, while the caller converts and fills the rows before: the
// socket is read while the tree fills, instead of one after the other.
//
// The client library takes the calls of one thread at a time on a
// connection, so while the reader runs only it calls the cursor; the caller
// may use the cursor again once Finished() is true. The reader ends at the
// end of the rows, at a failure of the server (the cursor then tells it as
// before) and at Stop(); a shut-down socket ends a read it waits in.

#include "ValueKind.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {

class RowCursor;

class CdbRowBatches {
public:
   static constexpr int kBatchRows = 4096;

   // Whether rows whose columns travel as kinds can be read ahead (numbers
   // and texts only).
   static bool Takes(const std::vector<ValueKind> &kinds);
   // Starts the reader on cursor, which must outlive this; std::system_error
   // if no thread can be made. readAll: the reader never waits for the
   // caller, it takes as many batches as the rows need (for rows whose turn
   // comes later, so that their server sends them meanwhile).
   CdbRowBatches(RowCursor &cursor, const std::vector<ValueKind> &kinds, bool readAll = false);
   ~CdbRowBatches();
   CdbRowBatches(const CdbRowBatches &) = delete;
   CdbRowBatches &operator=(const CdbRowBatches &) = delete;

   // Moves to the next row: false once the reader has ended and its rows are
   // used up; a std::bad_alloc of the reader comes out here.
   bool Next();
   // The reader has been joined: the cursor is the caller's again.
   bool Finished() const { return fFinished; }
   // Ends the reader after the row it reads and joins it.
   void Stop();

   // Values of the current row, as the cursor's getters give them: an
   // integer asked for as a double is converted as they convert it.
   bool IsNull(int c) const { return fCurrent->nulls[fBase + c] != 0; }
   long long Long64(int c) const { return fCurrent->numbers[fBase + c].s; }
   unsigned long long ULong64(int c) const { return fCurrent->numbers[fBase + c].u; }
   double Double(int c) const;
   // nullptr for NULL; owned by the batches, valid until the next row.
   const char *Text(int c);

private:
   union Number {
      long long s;
      unsigned long long u;
      double d;
   };
   struct Batch {
      int rows = 0;
      bool last = false;
      std::vector<char> nulls;       // rows x columns
      std::vector<Number> numbers;   // rows x columns
      std::vector<size_t> textAt;    // rows x columns: offset in texts
      std::vector<char> texts;       // the texts, each ended by '\0'
      void Clear();
   };

   void Read();
   bool ReadBatch(Batch &b);
   void Copy(Batch &b);
   // A batch of the pool (owned by it) for the reader to fill; null once
   // stopped.
   Batch *TakeFree();
   // The next batch the reader handed over, in the order of the rows; owned
   // by the pool, the caller's until Recycle().
   Batch *TakeFull();
   void Hand(Batch *b);
   void Recycle();
   void Join();

   RowCursor &fCursor;
   std::vector<ValueKind> fKinds;
   int fColumns;
   Batch &NewBatch();

   bool fReadAll;
   std::deque<Batch> fPool; // grows at the end only: the batches stay where they are
   std::deque<Batch *> fFree, fFull; // fFull in the order of the rows
   std::mutex fLock;
   std::condition_variable fWake;
   bool fStop = false;
   std::exception_ptr fError;

   // The caller's side.
   Batch *fCurrent = nullptr;
   int fRow = 0;
   size_t fBase = 0;
   bool fFinished = false;
   std::vector<std::string> fFormatted; // integer texts of the current row
   std::thread fReader;
};

} // namespace quorvel

#endif
