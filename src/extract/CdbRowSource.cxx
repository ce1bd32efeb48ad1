#include "CdbRowSource.h"

#include "QuorvelMySQLResult.h"
#include "QuorvelMySQLServer.h"

#include "TSQLResult.h"
#include "TSQLRow.h"
#include "TSQLServer.h"

#include <sys/socket.h>

namespace quorvel {

CdbRowSource::CdbRowSource() = default;

CdbRowSource::~CdbRowSource()
{
   // The rows go before the result, the result before its connection.
   fRow.reset();
   fResult.reset();
   fServer.reset();
}

bool CdbRowSource::Connect(const std::string &url, const char *user, const char *password)
{
   fServer.reset(TSQLServer::Connect(url.c_str(), user, password));
   return fServer != nullptr;
}

int CdbRowSource::SocketDescriptor() const
{
   auto *own = dynamic_cast<QuorvelMySQLServer *>(fServer.get());
   return own ? own->GetSocketDescriptor() : -1;
}

bool CdbRowSource::Run(const std::string &query)
{
   auto *own = dynamic_cast<QuorvelMySQLServer *>(fServer.get());
   fResult.reset(own ? own->QueryStreamed(query.c_str()) : fServer->Query(query.c_str()));
   if (!fResult)
      return false;
   // Rows of our own results are read without a TSQLRow per row.
   fDirect = dynamic_cast<QuorvelMySQLResult *>(fResult.get());
   fFieldCount = fResult->GetFieldCount();
   fTexts.assign(fFieldCount, nullptr);
   return true;
}

const char *CdbRowSource::FieldName(int c) const
{
   return fResult ? fResult->GetFieldName(c) : nullptr;
}

int CdbRowSource::RowCount() const
{
   return fResult ? fResult->GetRowCount() : 0;
}

const char *const *CdbRowSource::Next()
{
   if (!fResult)
      return nullptr;
   if (fDirect)
      return fDirect->NextFields();
   fRow.reset(fResult->Next());
   if (!fRow)
      return nullptr;
   for (int c = 0; c < fFieldCount; ++c)
      fTexts[c] = fRow->GetField(c);
   return fTexts.data();
}

bool CdbRowSource::Failed() const
{
   return fDirect && fDirect->HasFailed();
}

const char *CdbRowSource::ErrorMessage() const
{
   return fDirect ? fDirect->GetErrorMsg() : "";
}

void CdbRowSource::Abandon()
{
   const int fd = SocketDescriptor();
   if (fd >= 0)
      shutdown(fd, SHUT_RDWR);
   fRow.reset();
   fResult.reset();
   fDirect = nullptr;
   fServer.reset();
}

} // namespace quorvel
