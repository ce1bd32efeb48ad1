#ifndef QUORVEL_CONNECTIONADVICE_H
#define QUORVEL_CONNECTIONADVICE_H
// What to say when a database server does not answer: which server, where
// its name came from, and, for the demo's own server, how to start it.

#include <string>

namespace quorvel {

// True if `host` is the demo's server: the settings were read from the
// demo's work directory (DEMO/work/quorvel.rc, written by the demo) and
// `host` is 127.0.0.1 with the port of the server in DEMO/mariadb.
bool IsDemoServer(const std::string &host);

// "no connection to the database server at HOST", then where the host was
// configured, or for the demo's server that `./quorvel demo --server`
// starts it.
std::string NoConnectionMessage(const std::string &host);

} // namespace quorvel

#endif
