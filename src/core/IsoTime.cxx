/*
 * Breaks a UNIX time into calendar fields, local or UTC, and prints them with strftime. A time
 * that cannot be broken down gives an empty string.
 */
#include "IsoTime.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace quorvel {

namespace {

bool Broken(long long t, bool local, std::tm *out)
{
   // Checked before the cast, which could otherwise change the value where long is narrower than
   // long long.
   if (t < LONG_MIN || t > LONG_MAX)
      return false;
   const std::time_t tt = static_cast<std::time_t>(t);
   return local ? localtime_r(&tt, out) != nullptr : gmtime_r(&tt, out) != nullptr;
}

std::string Formatted(const std::tm &tm, const char *format)
{
   char buf[80];
   std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
   // strftime returns 0 when the text does not fit and leaves buf unspecified, so the length
   // decides what is copied.
   return std::string(buf, n);
}

} // namespace

std::string LocalIso8601(long long unixSeconds)
{
   std::tm tm{};
   if (!Broken(unixSeconds, true, &tm))
      return "";
   // strftime's %z gives +0200; ISO 8601's extended form wants +02:00.
   std::string offset = Formatted(tm, "%z");
   if (offset.size() == 5)
      offset.insert(3, ":");
   return Formatted(tm, "%Y-%m-%dT%H:%M:%S") + offset;
}

std::string UtcIso8601(long long unixSeconds)
{
   std::tm tm{};
   if (!Broken(unixSeconds, false, &tm))
      return "";
   return Formatted(tm, "%Y-%m-%dT%H:%M:%SZ");
}

std::string LocalDateTime(long long unixSeconds)
{
   std::tm tm{};
   if (!Broken(unixSeconds, true, &tm))
      return "";
   return Formatted(tm, "%Y-%m-%d %H:%M:%S %Z");
}

std::string LocalZoneName()
{
   const char *tz = std::getenv("TZ");
   if (tz && *tz)
      return tz[0] == ':' ? tz + 1 : tz;
   char link[4096];
   // readlink adds no terminator, hence the byte kept free for it.
   ssize_t n = readlink("/etc/localtime", link, sizeof link - 1);
   if (n > 0) {
      link[n] = '\0';
      // A link to /usr/share/zoneinfo/Europe/Rome gives Europe/Rome.
      const char *zone = std::strstr(link, "zoneinfo/");
      if (zone)
         return zone + std::strlen("zoneinfo/");
   }
   return "localtime";
}

} // namespace quorvel
