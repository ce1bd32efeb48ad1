#include "MySQLUrl.h"

#include <cstdlib>
#include <functional>

namespace quorvel {
namespace {

// Accepts digits only, because strtoul by itself would also take blanks and a sign, turning "-1"
// into a huge number. Ten digits are enough for any 32-bit value; out is untouched on failure.
bool ParseUnsigned(const std::string &s, unsigned int maxValue, unsigned int &out)
{
   if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
      return false;
   unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
   if (v > maxValue)
      return false;
   out = static_cast<unsigned int>(v);
   return true;
}

// A switch given without a value is on; anything but the usual spellings of
// on and off is refused, so that "ssl=yse" never connects in clear.
bool ParseSwitch(const std::string &v, bool &out)
{
   for (const char *on : {"", "1", "true", "yes", "on"})
      if (v == on)
         return out = true;
   for (const char *off : {"0", "false", "no", "off"})
      if (v == off) {
         // out carries the setting and the return value tells whether the text was understood, so
         // "off" still returns true.
         out = false;
         return true;
      }
   return false;
}

// The limit is one day: "86400" is accepted and "86401" refused. Zero passes as well.
bool ParseSeconds(const std::string &v, unsigned int &out)
{
   return ParseUnsigned(v, 3600 * 24, out);
}

bool ParseText(const std::string &v, std::string &out)
{
   out = v;
   return !v.empty();
}

// set returns false for a value it cannot take. Some setters do more than store: a non-empty
// ssl_ca also switches ssl on.
struct Option {
   const char *key;
   std::function<bool(MySQLUrl &, const std::string &)> set;
};

// "timeout" is the connect timeout and, unless given on their own, the read
// and write timeouts as well; the order of the options does not matter.
const Option kOptions[] = {
   {"socket", [](MySQLUrl &u, const std::string &v) { return ParseText(v, u.socket); }},
   {"ssl", [](MySQLUrl &u, const std::string &v) { return ParseSwitch(v, u.ssl); }},
   {"ssl_ca", [](MySQLUrl &u, const std::string &v) { return ParseText(v, u.sslCa) && (u.ssl = true); }},
   {"timeout", [](MySQLUrl &u, const std::string &v) { return ParseSeconds(v, u.timeout); }},
   {"read_timeout", [](MySQLUrl &u, const std::string &v) { return ParseSeconds(v, u.readTimeout); }},
   {"write_timeout", [](MySQLUrl &u, const std::string &v) { return ParseSeconds(v, u.writeTimeout); }},
   {"compress", [](MySQLUrl &u, const std::string &v) { return ParseSwitch(v, u.compress); }},
   {"reconnect", [](MySQLUrl &u, const std::string &v) { return ParseSwitch(v, u.reconnect); }},
   {"cnf_file", [](MySQLUrl &u, const std::string &v) { return ParseText(v, u.cnfFile); }},
   {"cnf_group", [](MySQLUrl &u, const std::string &v) { return ParseText(v, u.cnfGroup); }},
};

std::string KnownOptions()
{
   std::string r;
   for (const Option &o : kOptions)
      r += std::string(r.empty() ? "" : ", ") + o.key;
   return r;
}

void ParseOptions(const std::string &options, MySQLUrl &u)
{
   bool timeoutGiven = false, readGiven = false, writeGiven = false;
   size_t pos = 0;
   while (pos < options.size()) {
      auto amp = options.find('&', pos);
      std::string item = options.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
      pos = amp == std::string::npos ? options.size() : amp + 1;
      // Empty items, as in "ssl&&timeout=5" or after a trailing "&", are skipped.
      if (item.empty())
         continue;
      auto eq = item.find('=');
      // Without "=" the whole item is the key and the value is empty, which turns a switch on but
      // is refused for texts and numbers. Only the first "=" separates, so a value may contain
      // others.
      std::string key = item.substr(0, eq);
      std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
      const Option *found = nullptr;
      for (const Option &o : kOptions)
         if (key == o.key)
            found = &o;
      if (!found) {
         // Refused rather than ignored: a mistyped "ssl" must not connect in
         // clear, and "multi_statements" is never turned on.
         u.error = "unknown URL option \"" + key + "\" (known: " + KnownOptions() + ")";
         return;
      }
      if (!found->set(u, value)) {
         u.error = "invalid value of URL option \"" + key + "\"";
         return;
      }
      timeoutGiven |= key == "timeout";
      readGiven |= key == "read_timeout";
      writeGiven |= key == "write_timeout";
   }
   // Runs after all the options are read, so their order has no effect:
   // "read_timeout=60&timeout=5" leaves 60 for reading and gives 5 for writing. Without "timeout"
   // the defaults of MySQLUrl stay.
   if (timeoutGiven) {
      if (!readGiven)
         u.readTimeout = u.timeout;
      if (!writeGiven)
         u.writeTimeout = u.timeout;
   }
}

} // namespace

MySQLUrl ParseMySQLUrl(const char *url)
{
   MySQLUrl u;
   const std::string prefix = "mysql://";
   // A null url is treated as an empty one and fails the prefix test.
   std::string s = url ? url : "";
   if (s.compare(0, prefix.size(), prefix) != 0) {
      u.error = "URL must start with \"mysql://\"";
      return u;
   }
   s.erase(0, prefix.size());
   std::string options;
   // The options are cut off before the search for "/", so that a path in an option, such as
   // "?socket=/tmp/s", is not taken for the start of the database name.
   auto q = s.find('?');
   if (q != std::string::npos) {
      options = s.substr(q + 1);
      s.erase(q);
   }
   std::string hostport = s;
   auto slash = s.find('/');
   if (slash != std::string::npos) {
      hostport = s.substr(0, slash);
      u.database = s.substr(slash + 1);
      // One trailing slash is dropped, so "host/db/" names the same database as "host/db".
      if (!u.database.empty() && u.database.back() == '/')
         u.database.pop_back();
   }
   auto colon = hostport.rfind(':');
   if (colon != std::string::npos) {
      // A colon promises a port: "host:" and "host:0" are both refused. Without a colon, port
      // stays 0.
      if (!ParseUnsigned(hostport.substr(colon + 1), 65535, u.port) || u.port == 0) {
         u.error = "invalid port in URL";
         return u;
      }
      hostport.erase(colon);
   }
   u.host = hostport;
   ParseOptions(options, u);
   return u;
}

} // namespace quorvel
