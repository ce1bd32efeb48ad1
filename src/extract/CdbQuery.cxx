/*
 * Builds the two strings an extraction needs to reach its rows, the connection URL and the select
 * statement. Both functions depend only on their arguments and the settings, and a null text
 * counts as empty.
 */
#include "CdbQuery.h"

#include "QuorvelSettings.h"

#include <cstdio>

namespace quorvel {

namespace {

const char *Text(const char *s)
{
   return s ? s : "";
}

} // namespace

std::string CdbConnectionUrl(const char *host, const char *database)
{
   const std::string h = Text(host), d = Text(database);
   if (h.find_first_of("?&") != std::string::npos || d.find_first_of("?&") != std::string::npos)
      return "";
   const bool isMain = h == QuorvelSettings::Main().host;
   // The empty check keeps a missing host from matching an Irvo host that is not set.
   const bool isIrvo = !h.empty() && h == QuorvelSettings::Irvo().host;
   const bool ssl = (isMain && QuorvelSettings::MainSSL()) || (isIrvo && QuorvelSettings::IrvoSSL()) ||
                    (!isMain && !isIrvo && QuorvelSettings::MainSSL());
   return "mysql://" + h + "/" + d + (ssl ? "?ssl=1" : "");
}

std::string CdbQueryText(int itable, const char *fields, const char *table, int t1, int t2, const char *cut)
{
   const std::string c = Text(cut);
   std::string query = std::string("select ") + Text(fields) + " from " + Text(table);
   // Flag 4 reads the whole table: its cut is the only condition.
   if (itable == 4)
      return c.empty() ? query : query + " where " + c;
   const char *column = itable == 1 ? "tsec" : "stime";
   char window[96];
   // With flag 1, bounds 10 and 20 and the cut "a=1 or b=2", the condition becomes "tsec>10 and
   // tsec<20 and (a=1 or b=2)".
   snprintf(window, sizeof window, " where %s>%d and %s<%d", column, t1, column, t2);
   query += window;
   return c.empty() ? query : query + " and (" + c + ")";
}

} // namespace quorvel
