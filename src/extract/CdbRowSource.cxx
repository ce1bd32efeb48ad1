#include "CdbRowSource.h"

#include "QuorvelMySQLServer.h"
#include "RowCursor.h"

#include "TSQLServer.h"

#include <sys/socket.h>

namespace quorvel {

CdbRowSource::CdbRowSource() = default;

CdbRowSource::~CdbRowSource()
{
   // The rows go before their connection.
   fRows.reset();
   fServer.reset();
}

bool CdbRowSource::Connect(const std::string &url, const char *user, const char *password)
{
   fUrl = url;
   fUser = user;
   fPassword = password;
   fServer.reset(TSQLServer::Connect(url.c_str(), user, password));
   return fServer != nullptr;
}

bool CdbRowSource::Reconnect()
{
   Abandon();
   return Connect(std::string(fUrl), fUser, fPassword);
}

int CdbRowSource::SocketDescriptor() const
{
   auto *own = dynamic_cast<QuorvelMySQLServer *>(fServer.get());
   return own ? own->GetSocketDescriptor() : -1;
}

bool CdbRowSource::Run(const std::string &query, bool binary)
{
   fRows.reset();
   fBinary = binary && dynamic_cast<QuorvelMySQLServer *>(fServer.get()) != nullptr;
   fRows = OpenRows(*fServer, query.c_str(), fBinary ? RowProtocol::kBinary : RowProtocol::kText);
   if (!fRows)
      return false;
   fFieldCount = fRows->GetFieldCount();
   fTexts.assign(fFieldCount, nullptr);
   return true;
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
   return fRows ? static_cast<int>(fRows->GetRowCount()) : 0;
}

bool CdbRowSource::Next()
{
   return fRows && fRows->Next();
}

bool CdbRowSource::IsNull(int c)
{
   return fRows->IsNull(c);
}

const char *CdbRowSource::Text(int c)
{
   return fRows->GetText(c);
}

long long CdbRowSource::Long64(int c)
{
   return fRows->GetLong64(c);
}

unsigned long long CdbRowSource::ULong64(int c)
{
   return fRows->GetULong64(c);
}

double CdbRowSource::Double(int c)
{
   return fRows->GetDouble(c);
}

const char *const *CdbRowSource::Texts()
{
   for (int c = 0; c < fFieldCount; ++c)
      fTexts[c] = fRows->GetText(c);
   return fTexts.data();
}

bool CdbRowSource::Failed() const
{
   return fRows && fRows->Failed();
}

const char *CdbRowSource::ErrorMessage() const
{
   return fRows ? fRows->ErrorMessage() : "";
}

void CdbRowSource::Abandon()
{
   const int fd = SocketDescriptor();
   if (fd >= 0)
      shutdown(fd, SHUT_RDWR);
   fRows.reset();
   fServer.reset();
}

} // namespace quorvel
