#include "InstallationSchedule.h"

#include "TimeWindow.h"

#include <cstdlib>
#include <string>

namespace quorvel {

namespace {

struct LocalTime {
   int year, month, day, hour, minute;
};

struct Installation {
   LocalTime start; // exclusive
   LocalTime end;   // exclusive
   int other;       // position 0 and any position outside 1..4
   int pos[4];      // positions 1..4
};

// Installation schedule of the test set-up, in local time of the process.
// Interval 22 is listed after 21 although it is earlier: the order matters
// only for overlaps, and there are none.
const Installation kSchedule[] = {
   {{2004, 4, 1, 0, 0}, {2004, 11, 5, 0, 0}, 8, {7, 6, 48, 2}},
   {{2004, 11, 5, 0, 0}, {2004, 11, 22, 0, 0}, 8, {71, 77, 70, 2}},
   {{2004, 11, 22, 15, 0}, {2004, 11, 23, 18, 0}, 8, {78, 77, 70, 2}},
   {{2004, 11, 28, 0, 0}, {2004, 12, 1, 18, 0}, 8, {78, 59, 70, 2}},
   {{2004, 12, 2, 15, 0}, {2004, 12, 8, 10, 0}, 8, {78, 59, 94, 2}},
   {{2004, 12, 8, 18, 0}, {2004, 12, 9, 8, 0}, 8, {90, 59, 94, 2}},
   {{2004, 12, 9, 9, 0}, {2004, 12, 10, 0, 0}, 8, {90, 82, 94, 2}},
   {{2004, 12, 10, 16, 0}, {2004, 12, 17, 0, 0}, 8, {90, 82, 65, 2}},
   {{2004, 12, 22, 18, 0}, {2005, 1, 2, 15, 0}, 8, {48, 32, 15, 2}},
   {{2005, 1, 2, 15, 0}, {2005, 1, 11, 18, 0}, 8, {48, 32, 15, 2}},
   {{2005, 1, 20, 18, 0}, {2005, 1, 30, 18, 0}, 8, {36, 74, 88, 2}},
   {{2005, 2, 2, 18, 0}, {2005, 2, 22, 18, 0}, 8, {81, 52, 76, 2}},
   {{2005, 2, 25, 18, 0}, {2005, 3, 3, 18, 0}, 8, {63, 98, 20, 2}},
   {{2005, 3, 10, 15, 0}, {2005, 3, 13, 15, 0}, 8, {17, 18, 20, 2}},
   {{2005, 3, 16, 15, 0}, {2005, 3, 20, 15, 0}, 8, {79, 60, 20, 2}},
   {{2005, 3, 22, 15, 0}, {2005, 3, 28, 15, 0}, 8, {64, 80, 21, 2}},
   {{2005, 3, 30, 15, 0}, {2005, 4, 3, 15, 0}, 8, {62, 51, 75, 2}},
   {{2005, 4, 7, 15, 0}, {2005, 4, 10, 15, 0}, 8, {89, 67, 95, 2}},
   {{2005, 4, 14, 15, 0}, {2005, 4, 17, 15, 0}, 8, {51, 78, 95, 2}},
   {{2005, 4, 21, 15, 0}, {2005, 4, 24, 15, 0}, 8, {53, 84, 93, 2}},
   {{2005, 11, 29, 15, 0}, {2005, 12, 1, 15, 0}, 40, {100, 42, 30, 92}},
   {{2005, 9, 27, 15, 0}, {2005, 11, 1, 15, 0}, 8, {23, 42, 30, 92}},
};

// Seconds since the epoch of a local date-time, in the zone in force now.
long long ToSeconds(const LocalTime &t)
{
   return TimeWindow::ToSeconds({t.year, t.month, t.day, t.hour, t.minute, 0});
}

constexpr int kIntervals = sizeof(kSchedule) / sizeof(kSchedule[0]);

// The bounds in seconds for the zone in force. The extraction asks once per
// alignment row, so converting 44 local times on every call would dominate
// it; the conversion is redone only when TZ changes.
const long long (&Bounds())[kIntervals][2]
{
   static long long bounds[kIntervals][2];
   static std::string zone;
   static bool filled = false;
   const char *tz = std::getenv("TZ");
   std::string now = tz ? std::string("=") + tz : std::string();
   if (!filled || now != zone) {
      for (int i = 0; i < kIntervals; ++i) {
         bounds[i][0] = ToSeconds(kSchedule[i].start);
         bounds[i][1] = ToSeconds(kSchedule[i].end);
      }
      zone = now;
      filled = true;
   }
   return bounds;
}

} // namespace

std::vector<InstallationInterval> InstallationIntervals()
{
   const auto &bounds = Bounds();
   std::vector<InstallationInterval> intervals;
   for (int i = 0; i < kIntervals; ++i) {
      const Installation &in = kSchedule[i];
      intervals.push_back({bounds[i][0], bounds[i][1], {in.other, in.pos[0], in.pos[1], in.pos[2], in.pos[3]}});
   }
   return intervals;
}

int ProductionNumber(int position, long long time)
{
   int number = -1;
   const auto &bounds = Bounds();
   for (int i = 0; i < kIntervals; ++i) {
      const Installation &interval = kSchedule[i];
      if (bounds[i][0] < time && time < bounds[i][1]) {
         number = interval.other;
         if (position >= 1 && position <= 4)
            number = interval.pos[position - 1];
      }
   }
   return number;
}

long long InstallationEnd(long long time)
{
   const auto &bounds = Bounds();
   for (int i = 0; i < kIntervals; ++i)
      if (bounds[i][0] < time && time < bounds[i][1])
         return bounds[i][1];
   return -1;
}

} // namespace quorvel
