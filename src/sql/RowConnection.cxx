#include "RowConnection.h"

#include "QuorvelMySQLRowConnection.h"
#include "QuorvelMySQLServer.h"

namespace quorvel {

// The one place that tells this project's plug-in from any other.
std::unique_ptr<RowConnection> RowConnectionOf(TSQLServer &server)
{
   if (auto *own = dynamic_cast<QuorvelMySQLServer *>(&server))
      return std::unique_ptr<RowConnection>(new QuorvelMySQLRowConnection(*own));
   return std::unique_ptr<RowConnection>(new TextRowConnection(server));
}

} // namespace quorvel
