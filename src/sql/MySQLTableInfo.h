#ifndef QUORVEL_MYSQLTABLEINFO_H
#define QUORVEL_MYSQLTABLEINFO_H
// The description of a table of the current database, as
// TSQLServer::GetTableInfo gives it, read from the server's
// information_schema with the table name as a bound parameter.

class TSQLServer;
class TSQLTableInfo;

namespace quorvel {

// The caller deletes the result; nullptr when the table does not exist or
// the server fails (its message then reported with ROOT's Error()).
TSQLTableInfo *ReadTableInfo(TSQLServer &server, const char *table);

} // namespace quorvel

#endif
