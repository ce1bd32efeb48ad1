#include "CdbRowSource.h"

#include "CdbRowBatches.h"
#include "ErrorLevelGuard.h"
#include "RowConnection.h"
#include "RowCursor.h"

#include "TError.h"
#include "TSQLServer.h"

#include <sys/socket.h>

#include <system_error>

namespace quorvel {

CdbRowSource::CdbRowSource() = default;

CdbRowSource::~CdbRowSource()
{
   // The reader goes before its rows, the rows before their connection.
   EndReading();
   fRows.reset();
   fConnection.reset();
   fServer.reset();
}

bool CdbRowSource::Connect(const std::string &url, const char *user, const char *password)
{
   fServer.reset(TSQLServer::Connect(url.c_str(), user, password));
   if (fServer) {
      fConnection = RowConnectionOf(*fServer);
      // Taken here, on the caller's thread, so that Abandon() can end a
      // run or a read on another thread that waits for the server.
      fSocket = fConnection->SocketDescriptor();
   }
   return fServer != nullptr;
}

// A server without the limit is no failure of the extraction: it says so in
// a warning of its own.
bool CdbRowSource::LimitStatementTime(int seconds)
{
   ErrorLevelGuard quiet(kFatal + 1);
   return fConnection && fConnection->LimitStatementTime(seconds);
}

int CdbRowSource::SocketDescriptor() const
{
   return fConnection ? fSocket : -1;
}

void CdbRowSource::Reset()
{
   EndReading();
   fRows.reset();
   fRan = false;
   fReadAhead = false;
   fBinary = false;
   fFieldCount = 0;
}

bool CdbRowSource::TakeColumns()
{
   if (!fRows)
      return false;
   fFieldCount = fRows->GetFieldCount();
   fTexts.assign(fFieldCount, nullptr);
   return true;
}

bool CdbRowSource::Run(const std::string &query)
{
   Reset();
   fRows = fConnection->OpenText(query.c_str());
   fRan = TakeColumns();
   return fRan;
}

bool CdbRowSource::Prepare(const std::string &query)
{
   Reset();
   fRows = fConnection->PrepareBinary(query.c_str());
   fBinary = fRows != nullptr;
   return TakeColumns();
}

bool CdbRowSource::Execute()
{
   if (!fRows || !fRows->Start()) {
      fRows.reset();
      return false;
   }
   fRan = TakeColumns();
   return fRan;
}

void CdbRowSource::RunAhead()
{
   auto run = [this] {
      if (Execute() && fBinary)
         StartReading(true);
   };
   try {
      fRun = std::thread(run);
   } catch (const std::system_error &) {
      run();
   }
}

bool CdbRowSource::Ran()
{
   WaitForRun();
   return fRan;
}

void CdbRowSource::WaitForRun()
{
   if (fRun.joinable())
      fRun.join();
}

const char *CdbRowSource::FieldName(int c)
{
   return fRows ? fRows->GetFieldName(c) : nullptr;
}

ValueKind CdbRowSource::Kind(int c)
{
   return fRows ? fRows->GetValueKind(c) : ValueKind::kOther;
}

int CdbRowSource::RowCount()
{
   if (Reading())
      return -1;
   return fRows ? static_cast<int>(fRows->GetRowCount()) : 0;
}

// The binary rows are read ahead, so that the server's rows come in while
// the caller fills the rows before. Rows of other kinds, or no thread to
// spare, are read on the caller's thread as they come.
void CdbRowSource::StartReading(bool readAll)
{
   fReadAhead = true;
   std::vector<ValueKind> kinds(fFieldCount);
   for (int c = 0; c < fFieldCount; ++c)
      kinds[c] = fRows->GetValueKind(c);
   if (!CdbRowBatches::Takes(kinds))
      return;
   try {
      fBatches.reset(new CdbRowBatches(*fRows, kinds, readAll));
   } catch (const std::system_error &) {
      // No thread to spare.
   }
}

bool CdbRowSource::Reading() const
{
   return fRun.joinable() || (fBatches && !fBatches->Finished());
}

// The run goes before the reader it starts.
void CdbRowSource::EndReading()
{
   WaitForRun();
   fBatches.reset();
}

bool CdbRowSource::Next()
{
   WaitForRun();
   if (!fRows)
      return false;
   if (fBinary && !fReadAhead)
      StartReading(false);
   return fBatches ? fBatches->Next() : fRows->Next();
}

bool CdbRowSource::IsNull(int c)
{
   return fBatches ? fBatches->IsNull(c) : fRows->IsNull(c);
}

const char *CdbRowSource::Text(int c)
{
   return fBatches ? fBatches->Text(c) : fRows->GetText(c);
}

long long CdbRowSource::Long64(int c)
{
   return fBatches ? fBatches->Long64(c) : fRows->GetLong64(c);
}

unsigned long long CdbRowSource::ULong64(int c)
{
   return fBatches ? fBatches->ULong64(c) : fRows->GetULong64(c);
}

double CdbRowSource::Double(int c)
{
   return fBatches ? fBatches->Double(c) : fRows->GetDouble(c);
}

const char *const *CdbRowSource::Texts()
{
   for (int c = 0; c < fFieldCount; ++c)
      fTexts[c] = Text(c);
   return fTexts.data();
}

bool CdbRowSource::Failed() const
{
   return !Reading() && fRows && fRows->Failed();
}

const char *CdbRowSource::ErrorMessage() const
{
   return !Reading() && fRows ? fRows->ErrorMessage() : "";
}

void CdbRowSource::Abandon()
{
   // Shutting the socket down also ends a read the reader waits in.
   const int fd = SocketDescriptor();
   if (fd >= 0)
      shutdown(fd, SHUT_RDWR);
   EndReading();
   fRows.reset();
   fConnection.reset();
   fServer.reset();
}

} // namespace quorvel
