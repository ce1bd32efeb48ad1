// Local date-times to UNIX seconds and back, against the framework's own
// conversion, in zones with and without daylight saving time.
#include "TimeWindow.h"

#include "TDatime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using quorvel::LocalDateTime;
using quorvel::TimeWindow;

namespace {

// The zone belongs to the whole process and outlasts a test, so a test sets the zone it needs
// before it converts anything.
void SetZone(const char *tz)
{
   setenv("TZ", tz, 1);
   tzset();
}

// TDatime::Convert takes the stored fields as local time, so the result depends on the zone set
// last.
int Framework(const LocalDateTime &t)
{
   TDatime d;
   d.Set(t.year, t.month, t.day, t.hour, t.minute, t.second);
   return static_cast<int>(d.Convert());
}

} // namespace

TEST(TimeWindow, SameSecondsAsTheFramework)
{
   const LocalDateTime times[] = {
      {1995, 1, 1, 0, 0, 0},      {2004, 7, 1, 12, 0, 0},    {2004, 3, 28, 2, 30, 0}, // in the spring gap
      {2004, 10, 31, 2, 30, 0},                                                       // in the autumn hour twice
      {2004, 2, 31, 10, 0, 0},                                                        // runs on into March
      {2037, 12, 31, 23, 59, 59}, {2024, 2, 29, 23, 59, 59},
   };
   // These POSIX rules spell out the changeover days themselves, so no zone database is needed;
   // their sign counts west of Greenwich, so CET-1 is UTC+1.
   for (const char *zone : {"UTC", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
      SetZone(zone);
      for (const auto &t : times) {
         SCOPED_TRACE(std::string(zone) + " " + quorvel::FormatLocal(t));
         ASSERT_TRUE(TimeWindow::IsRepresentable(t));
         EXPECT_EQ(TimeWindow::ToSeconds(t), Framework(t));
         const LocalDateTime back = TimeWindow::FromSeconds(TimeWindow::ToSeconds(t));
         // Compares seconds, not fields: 31 February 2004 comes back as 2 March, the same instant
         // written differently.
         EXPECT_EQ(TimeWindow::ToSeconds(back), TimeWindow::ToSeconds(t));
      }
   }
   SetZone("UTC");
   const LocalDateTime b = TimeWindow::FromSeconds(1088676000);
   EXPECT_EQ(quorvel::FormatLocal(b), "2004-07-01 10:00:00");
}

TEST(TimeWindow, RefusesWhatTheTimesCannotHold)
{
   SetZone("UTC");
   const LocalDateTime ok{2004, 7, 1, 12, 0, 0};
   // One end is wrong in each case, the other is ok. The text need only occur within Problem() and
   // shows the fields as given, such as second -1. An impossible field is refused here, while 31
   // February passes IsRepresentable above.
   struct Case {
      LocalDateTime from, to;
      const char *problem;
   } cases[] = {
      {ok,
       {2070, 1, 1, 0, 0, 0},
       "the end of the time window, 2070-01-01 00:00:00, is no date and time of the years 1995 to 2037"},
      {{1990, 6, 1, 0, 0, 0}, ok, "the start of the time window, 1990-06-01 00:00:00"},
      {{2038, 1, 1, 0, 0, 0}, ok, "2038-01-01"},
      {ok, {2004, 13, 1, 0, 0, 0}, "2004-13-01"},
      {ok, {2004, 7, 0, 0, 0, 0}, "2004-07-00"},
      {ok, {2004, 7, 1, 24, 0, 0}, "24:00:00"},
      {ok, {2004, 7, 1, 12, 60, 0}, "12:60:00"},
      {ok, {2004, 7, 1, 12, 0, -1}, "12:00:-1"},
   };
   for (const auto &c : cases) {
      TimeWindow w(c.from, c.to);
      EXPECT_FALSE(w.IsValid()) << c.problem;
      EXPECT_NE(w.Problem().find(c.problem), std::string::npos) << w.Problem();
   }
   TimeWindow w(ok, {2004, 7, 1, 13, 0, 0});
   EXPECT_TRUE(w.IsValid());
   EXPECT_EQ(w.Problem(), "");
   // 12:00 UTC is 7200 s after the 1088676000 of 10:00 above.
   EXPECT_EQ(w.Start(), 1088683200);
   EXPECT_EQ(w.End() - w.Start(), 3600);
}
