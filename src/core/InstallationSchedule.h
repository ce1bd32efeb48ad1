#ifndef QUORVEL_INSTALLATIONSCHEDULE_H
#define QUORVEL_INSTALLATIONSCHEDULE_H
// The installation schedule of the test set-up: which chamber (by production
// number) was mounted at each of the five positions, interval by interval.
// The intervals are local times of the process's zone, converted again when
// TZ changes; both their ends are exclusive.

#include <vector>

namespace quorvel {

struct InstallationInterval {
   long long start, end; // UNIX seconds, both exclusive
   int numbers[5];       // the production numbers at positions 0..4
};

// The intervals of the schedule in the zone in force, in the schedule's
// order (not quite that of time).
std::vector<InstallationInterval> InstallationIntervals();

// The production number of the chamber mounted at position (1..4; any other
// position reads as position 0) at time (UNIX seconds), -1 when the schedule
// has none there and then.
int ProductionNumber(int position, long long time);

// The end (UNIX seconds) of the first interval of the schedule that holds
// time, -1 when none does: until then the same chambers stay mounted.
long long InstallationEnd(long long time);

} // namespace quorvel

#endif
