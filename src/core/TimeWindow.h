#ifndef QUORVEL_TIMEWINDOW_H
#define QUORVEL_TIMEWINDOW_H
// Local date-times of the process's time zone and their UNIX seconds.
//
// The measurement times of the conditions tables are UNIX seconds in a
// 32-bit int; the user gives them as local dates and times. A date-time of
// the years kFirstYear..kLastYear converts exactly as the framework's
// TDatime::Set followed by TDatime::Convert() does (mktime with the daylight
// saving time chosen by the zone); a day past the end of its month runs on
// into the next, as there. Outside those years TDatime silently folds the
// year into its range, so such a date-time is refused here instead.
//
//    quorvel::TimeWindow w({2004, 7, 1, 12, 0, 0}, {2004, 7, 1, 13, 0, 0});
//    if (!w.IsValid()) puts(w.Problem().c_str());
//    else use w.Start(), w.End();

#include <string>

namespace quorvel {

struct LocalDateTime {
   int year, month, day, hour, minute, second;
};

// "2004-07-01 12:00:00" (fields out of range are shown as they are).
std::string FormatLocal(const LocalDateTime &t);

class TimeWindow {
public:
   static constexpr int kFirstYear = 1995;
   static constexpr int kLastYear = 2037;

   TimeWindow(const LocalDateTime &from, const LocalDateTime &to);

   // Both ends are dates of kFirstYear..kLastYear with month 1..12, day
   // 1..31, hour 0..23, minute and second 0..59.
   bool IsValid() const { return fProblem.empty(); }
   // Why the window is not valid, naming the end and the limits; empty if valid.
   const std::string &Problem() const { return fProblem; }

   // UNIX seconds of the two ends; 0 for an end that is not valid.
   int Start() const { return fStart; }
   int End() const { return fEnd; }
   const LocalDateTime &From() const { return fFrom; }
   const LocalDateTime &To() const { return fTo; }

   // True if t lies in the years and field ranges above.
   static bool IsRepresentable(const LocalDateTime &t);
   // UNIX seconds of a representable local date-time.
   static int ToSeconds(const LocalDateTime &t);
   // The local date-time of UNIX seconds.
   static LocalDateTime FromSeconds(long long seconds);

private:
   LocalDateTime fFrom, fTo;
   int fStart = 0, fEnd = 0;
   std::string fProblem;
};

} // namespace quorvel

#endif
