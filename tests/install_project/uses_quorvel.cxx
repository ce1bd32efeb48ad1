// Uses a Quorvel class and the MySQL plug-in, as a program of another
// project would. Arguments: URL and user; the password from MYSQL_PWD.
#include "QuorvelMySQLServer.h"
#include "RowCursor.h"
#include "qreco.h"

#include "TSQLServer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
   if (argc < 3)
      return 2;
   qreco schedule;
   std::printf("chamber %d\n", schedule.Chamber_Production_Number(1, 1088640000));
   const char *pw = std::getenv("MYSQL_PWD");
   std::unique_ptr<TSQLServer> db(TSQLServer::Connect(argv[1], argv[2], pw ? pw : ""));
   if (!db)
      return 1;
   std::printf("handler %s\n", db->ClassName());
   auto rows = quorvel::OpenRows(*db, "SELECT 6 * 7", quorvel::RowProtocol::kBinary);
   if (!rows || !rows->Next())
      return 1;
   std::printf("answer %lld\n", rows->GetLong64(0));
   return 0;
}
