#ifndef QUORVEL_CDBQUERY_H
#define QUORVEL_CDBQUERY_H
// The connection URL and the query text of an extraction.

#include <string>

namespace quorvel {

// "mysql://host/database", with "?ssl=1" when the settings of that server
// ask for TLS: the main server's setting for its host, the Irvo server's for
// its own, the main one's for any other host. A host or database naming URL
// options of its own ('?' or '&') gives the empty string: it could switch TLS
// off behind the setting's back.
std::string CdbConnectionUrl(const char *host, const char *database);

// The query of table flag itable over the window t1..t2 (exclusive bounds).
// A general cut is put in parentheses where it joins the window, so that an
// "or" in it cannot reach rows outside the window.
std::string CdbQueryText(int itable, const char *fields, const char *table, int t1, int t2, const char *cut);

} // namespace quorvel

#endif
