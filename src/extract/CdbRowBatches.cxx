#include "CdbRowBatches.h"

#include "RowCursor.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace quorvel {

namespace {

// Enough batches that neither side waits for the other's occasional slow
// row; few enough that the rows read ahead stay a few megabytes.
constexpr int kBatches = 4;

bool IsNumber(ValueKind k)
{
   return k == ValueKind::kSigned || k == ValueKind::kUnsigned || k == ValueKind::kReal;
}

} // namespace

bool CdbRowBatches::Takes(const std::vector<ValueKind> &kinds)
{
   for (ValueKind k : kinds)
      if (!IsNumber(k) && k != ValueKind::kText)
         return false;
   return true;
}

void CdbRowBatches::Batch::Clear()
{
   rows = 0;
   last = false;
   texts.clear();
}

CdbRowBatches::CdbRowBatches(RowCursor &cursor, const std::vector<ValueKind> &kinds, bool readAll)
   : fCursor(cursor), fKinds(kinds), fColumns(static_cast<int>(kinds.size())), fReadAll(readAll),
     fFormatted(kinds.size())
{
   for (int k = 0; k < kBatches; ++k)
      fFree.push_back(&NewBatch());
   fReader = std::thread(&CdbRowBatches::Read, this);
}

CdbRowBatches::Batch &CdbRowBatches::NewBatch()
{
   const size_t cells = static_cast<size_t>(kBatchRows) * fColumns;
   fPool.emplace_back();
   Batch &b = fPool.back();
   b.nulls.resize(cells);
   b.numbers.resize(cells);
   b.textAt.resize(cells);
   return b;
}

CdbRowBatches::~CdbRowBatches()
{
   Stop();
}

void CdbRowBatches::Stop()
{
   {
      // Set under the lock, so that a reader about to wait in TakeFree() cannot miss the wake-up.
      std::lock_guard<std::mutex> lock(fLock);
      fStop = true;
   }
   fWake.notify_all();
   Join();
}

void CdbRowBatches::Join()
{
   if (fReader.joinable())
      fReader.join();
   fFinished = true;
}

// The reader's thread: the only one that calls the cursor while it runs.
void CdbRowBatches::Read()
{
   while (Batch *b = TakeFree()) {
      const bool more = ReadBatch(*b);
      b->last = !more;
      Hand(b);
      if (!more)
         return;
   }
}

bool CdbRowBatches::ReadBatch(Batch &b)
{
   b.Clear();
   try {
      while (b.rows < kBatchRows) {
         if (!fCursor.Next())
            return false;
         Copy(b);
         ++b.rows;
      }
   } catch (...) {
      // Only a failed allocation is expected here; the caller gets it at
      // this point of the rows, as if it had read them itself.
      std::lock_guard<std::mutex> lock(fLock);
      // The batch still goes out as the last one with the rows copied so far, so Next() yields
      // those before it rethrows.
      fError = std::current_exception();
      return false;
   }
   return true;
}

void CdbRowBatches::Copy(Batch &b)
{
   const size_t base = static_cast<size_t>(b.rows) * fColumns;
   for (int c = 0; c < fColumns; ++c) {
      const size_t at = base + c;
      b.nulls[at] = fCursor.IsNull(c);
      if (b.nulls[at]) {
         // A NULL reads as 0, as from the cursor; the batch may hold an
         // earlier row's number there.
         b.numbers[at].u = 0;
         continue;
      }
      switch (fKinds[c]) {
         case ValueKind::kSigned:
            b.numbers[at].s = fCursor.GetLong64(c);
            break;
         case ValueKind::kUnsigned:
            b.numbers[at].u = fCursor.GetULong64(c);
            break;
         case ValueKind::kReal:
            b.numbers[at].d = fCursor.GetDouble(c);
            break;
         default: {
            const char *text = fCursor.GetText(c);
            b.textAt[at] = b.texts.size();
            b.texts.insert(b.texts.end(), text, text + std::strlen(text) + 1);
         }
      }
   }
}

CdbRowBatches::Batch *CdbRowBatches::TakeFree()
{
   std::unique_lock<std::mutex> lock(fLock);
   if (fReadAll && fFree.empty() && !fStop) {
      try {
         return &NewBatch();
      } catch (const std::bad_alloc &) {
         // No room to read further ahead: wait for the caller as usual.
      }
   }
   fWake.wait(lock, [this] { return fStop || !fFree.empty(); });
   if (fStop)
      return nullptr;
   Batch *b = fFree.front();
   fFree.pop_front();
   return b;
}

void CdbRowBatches::Hand(Batch *b)
{
   {
      std::lock_guard<std::mutex> lock(fLock);
      fFull.push_back(b);
   }
   fWake.notify_all();
}

CdbRowBatches::Batch *CdbRowBatches::TakeFull()
{
   std::unique_lock<std::mutex> lock(fLock);
   // Needs no stop check: the caller comes here only while fFinished is false, and a reader that
   // was not stopped ends by handing over a last batch.
   fWake.wait(lock, [this] { return !fFull.empty(); });
   Batch *b = fFull.front();
   fFull.pop_front();
   return b;
}

void CdbRowBatches::Recycle()
{
   {
      std::lock_guard<std::mutex> lock(fLock);
      fFree.push_back(fCurrent);
   }
   fCurrent = nullptr;
   fWake.notify_all();
}

bool CdbRowBatches::Next()
{
   if (fFinished)
      return false;
   if (fCurrent && ++fRow < fCurrent->rows) {
      fBase += fColumns;
      return true;
   }
   for (;;) {
      if (fCurrent) {
         // Read before Recycle(), after which the reader may clear the batch.
         const bool last = fCurrent->last;
         Recycle();
         if (last) {
            // Joining first makes fError safe to read without the lock.
            Join();
            if (fError)
               std::rethrow_exception(fError);
            return false;
         }
      }
      fCurrent = TakeFull();
      fRow = 0;
      fBase = 0;
      // A batch can be empty: 8192 rows fill two batches, and the third holds none and is marked
      // last. The loop then goes round once more and ends.
      if (fCurrent->rows > 0)
         return true;
   }
}

double CdbRowBatches::Double(int c) const
{
   const Number &v = fCurrent->numbers[fBase + c];
   switch (fKinds[c]) {
      case ValueKind::kSigned:
         return static_cast<double>(v.s);
      case ValueKind::kUnsigned:
         return static_cast<double>(v.u);
      case ValueKind::kReal:
         return v.d;
      default:
         return 0;
   }
}

const char *CdbRowBatches::Text(int c)
{
   if (IsNull(c))
      return nullptr;
   const Number &v = fCurrent->numbers[fBase + c];
   char buf[32];
   // The plug-in's own text of an integer.
   switch (fKinds[c]) {
      case ValueKind::kSigned:
         snprintf(buf, sizeof buf, "%lld", v.s);
         break;
      case ValueKind::kUnsigned:
         snprintf(buf, sizeof buf, "%llu", v.u);
         break;
      case ValueKind::kReal:
         // Never asked for: a double always goes into a double slot.
         return "";
      default:
         return fCurrent->texts.data() + fCurrent->textAt[fBase + c];
   }
   // Kept per column, so the texts of several integer columns stay valid together until the next
   // row.
   fFormatted[c] = buf;
   return fFormatted[c].c_str();
}

} // namespace quorvel
