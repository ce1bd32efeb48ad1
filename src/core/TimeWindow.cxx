/*
 * Converts two local date-times to UNIX seconds through the C library and records why an end was
 * refused. The constructor checks each end before converting it, so ToSeconds gets only field
 * values in range there.
 */
#include "TimeWindow.h"

#include <cstdio>
#include <ctime>

namespace quorvel {

std::string FormatLocal(const LocalDateTime &t)
{
   // Large enough for six ints of up to 11 characters each, as invalid dates are printed too.
   char text[96];
   snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
   return text;
}

bool TimeWindow::IsRepresentable(const LocalDateTime &t)
{
   return t.year >= kFirstYear && t.year <= kLastYear && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
          t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

int TimeWindow::ToSeconds(const LocalDateTime &t)
{
   struct tm tp = {};
   tp.tm_year = t.year - 1900;
   tp.tm_mon = t.month - 1;
   tp.tm_mday = t.day;
   tp.tm_hour = t.hour;
   tp.tm_min = t.minute;
   tp.tm_sec = t.second;
   // A negative value lets mktime find out whether daylight saving time applies.
   tp.tm_isdst = -1;
   return static_cast<int>(mktime(&tp));
}

LocalDateTime TimeWindow::FromSeconds(long long seconds)
{
   const time_t s = static_cast<time_t>(seconds);
   struct tm tp = {};
   localtime_r(&s, &tp);
   return {tp.tm_year + 1900, tp.tm_mon + 1, tp.tm_mday, tp.tm_hour, tp.tm_min, tp.tm_sec};
}

TimeWindow::TimeWindow(const LocalDateTime &from, const LocalDateTime &to) : fFrom(from), fTo(to)
{
   // The entries refer to the members, so the loop sets fStart and fEnd directly. Only the first
   // problem is kept, but a valid end is still converted.
   const struct {
      const char *name;
      const LocalDateTime &t;
      int &seconds;
   } ends[] = {{"start", from, fStart}, {"end", to, fEnd}};
   for (const auto &e : ends) {
      if (IsRepresentable(e.t)) {
         e.seconds = ToSeconds(e.t);
      } else if (fProblem.empty()) {
         char text[200];
         snprintf(text, sizeof text, "the %s of the time window, %s, is no date and time of the years %d to %d", e.name,
                  FormatLocal(e.t).c_str(), kFirstYear, kLastYear);
         fProblem = text;
      }
   }
}

} // namespace quorvel
