#ifndef QUORVEL_ISOTIME_H
#define QUORVEL_ISOTIME_H
// UNIX seconds as ISO 8601 text, in the process's local zone (TZ) or in UTC,
// for the files other tools read (CSV exports, statistics, provenance).

#include <string>

namespace quorvel {

// "2004-07-01T00:01:00+02:00": local date-time with the zone's offset.
std::string LocalIso8601(long long unixSeconds);

// "2004-06-30T22:01:00Z".
std::string UtcIso8601(long long unixSeconds);

// "2004-07-01 00:01:00 CEST": local date-time with the zone's abbreviation,
// for text people read.
std::string LocalDateTime(long long unixSeconds);

// The name of the process's zone: the value of TZ (without a leading ':'),
// else the zone /etc/localtime names, else "localtime".
std::string LocalZoneName();

} // namespace quorvel

#endif
