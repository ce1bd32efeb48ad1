#ifndef QUORVEL_MYSQLURL_H
#define QUORVEL_MYSQLURL_H
// The parts of a "mysql://" URL and its options, as QuorvelMySQLServer
// takes them (the grammar is in QuorvelMySQLServer.h).

#include <string>

namespace quorvel {

struct MySQLUrl {
   std::string host, database, socket, sslCa, cnfFile, cnfGroup;
   unsigned int port = 0;
   bool ssl = false;
   bool compress = false;
   bool reconnect = false;
   unsigned int timeout = 10; // seconds; an unreachable host must not hang the session
   // Seconds a read or write may wait for the server once connected: a server
   // that stops answering ends the query with an error instead of freezing the
   // session. Long enough for a slow query.
   unsigned int readTimeout = 120;
   unsigned int writeTimeout = 120;
   std::string error; // empty when the URL is good
};

// Parses "mysql://host[:port]/database[?key=value&...]". An unknown option,
// or a known one with a value it cannot take, fills error (naming the
// option, never its value) and leaves the rest undefined.
MySQLUrl ParseMySQLUrl(const char *url);

} // namespace quorvel

#endif
