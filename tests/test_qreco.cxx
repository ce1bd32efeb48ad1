#include "qreco.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace {

void SetZone(const char *tz)
{
   setenv("TZ", tz, 1);
   tzset();
}

// Seconds since the epoch of a local date-time in the zone now in force.
int Local(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
   std::tm t{};
   t.tm_year = year - 1900;
   t.tm_mon = month - 1;
   t.tm_mday = day;
   t.tm_hour = hour;
   t.tm_min = minute;
   t.tm_sec = second;
   t.tm_isdst = -1;
   return static_cast<int>(std::mktime(&t));
}

struct Interval {
   int start[4]; // year, month, day, hour (minutes are 0 throughout)
   int end[4];
   int other, p1, p2, p3, p4;
};

// The installation schedule, typed in independently of the library's table.
const Interval kExpected[] = {
   {{2004, 4, 1, 0}, {2004, 11, 5, 0}, 8, 7, 6, 48, 2},
   {{2004, 11, 5, 0}, {2004, 11, 22, 0}, 8, 71, 77, 70, 2},
   {{2004, 11, 22, 15}, {2004, 11, 23, 18}, 8, 78, 77, 70, 2},
   {{2004, 11, 28, 0}, {2004, 12, 1, 18}, 8, 78, 59, 70, 2},
   {{2004, 12, 2, 15}, {2004, 12, 8, 10}, 8, 78, 59, 94, 2},
   {{2004, 12, 8, 18}, {2004, 12, 9, 8}, 8, 90, 59, 94, 2},
   {{2004, 12, 9, 9}, {2004, 12, 10, 0}, 8, 90, 82, 94, 2},
   {{2004, 12, 10, 16}, {2004, 12, 17, 0}, 8, 90, 82, 65, 2},
   {{2004, 12, 22, 18}, {2005, 1, 2, 15}, 8, 48, 32, 15, 2},
   {{2005, 1, 2, 15}, {2005, 1, 11, 18}, 8, 48, 32, 15, 2},
   {{2005, 1, 20, 18}, {2005, 1, 30, 18}, 8, 36, 74, 88, 2},
   {{2005, 2, 2, 18}, {2005, 2, 22, 18}, 8, 81, 52, 76, 2},
   {{2005, 2, 25, 18}, {2005, 3, 3, 18}, 8, 63, 98, 20, 2},
   {{2005, 3, 10, 15}, {2005, 3, 13, 15}, 8, 17, 18, 20, 2},
   {{2005, 3, 16, 15}, {2005, 3, 20, 15}, 8, 79, 60, 20, 2},
   {{2005, 3, 22, 15}, {2005, 3, 28, 15}, 8, 64, 80, 21, 2},
   {{2005, 3, 30, 15}, {2005, 4, 3, 15}, 8, 62, 51, 75, 2},
   {{2005, 4, 7, 15}, {2005, 4, 10, 15}, 8, 89, 67, 95, 2},
   {{2005, 4, 14, 15}, {2005, 4, 17, 15}, 8, 51, 78, 95, 2},
   {{2005, 4, 21, 15}, {2005, 4, 24, 15}, 8, 53, 84, 93, 2},
   {{2005, 11, 29, 15}, {2005, 12, 1, 15}, 40, 100, 42, 30, 92},
   {{2005, 9, 27, 15}, {2005, 11, 1, 15}, 8, 23, 42, 30, 92},
};

const char *const kZones[] = {"UTC", "EET-2"};

} // namespace

// Just inside both bounds every position gets the interval's number; on the
// bounds themselves nothing is scheduled (except where the neighbouring
// interval starts or ends at the same instant, which is also excluded).
TEST(ChamberProductionNumber, EveryIntervalInsideAndOnItsBounds)
{
   qreco q;
   for (const char *zone : kZones) {
      SetZone(zone);
      for (const Interval &e : kExpected) {
         const int start = Local(e.start[0], e.start[1], e.start[2], e.start[3]);
         const int end = Local(e.end[0], e.end[1], e.end[2], e.end[3]);
         const int numbers[5] = {e.other, e.p1, e.p2, e.p3, e.p4};
         for (int pos = 0; pos <= 4; ++pos) {
            SCOPED_TRACE(std::string(zone) + " interval starting " + std::to_string(e.start[0]) + "-" +
                         std::to_string(e.start[1]) + "-" + std::to_string(e.start[2]) + " position " +
                         std::to_string(pos));
            EXPECT_EQ(q.Chamber_Production_Number(pos, start + 1), numbers[pos]);
            EXPECT_EQ(q.Chamber_Production_Number(pos, end - 1), numbers[pos]);
            EXPECT_EQ(q.Chamber_Production_Number(pos, start), -1);
            EXPECT_EQ(q.Chamber_Production_Number(pos, end), -1);
         }
      }
   }
}

TEST(ChamberProductionNumber, PositionsOutsideOneToFourTakeTheOtherNumber)
{
   qreco q;
   for (const char *zone : kZones) {
      SetZone(zone);
      SCOPED_TRACE(zone);
      const int jul2004 = Local(2004, 7, 1, 12);
      EXPECT_EQ(q.Chamber_Production_Number(3, jul2004), 48);
      for (int pos : {0, 7, 5, -1, -100})
         EXPECT_EQ(q.Chamber_Production_Number(pos, jul2004), 8) << pos;
      const int nov2005 = Local(2005, 11, 30, 12);
      EXPECT_EQ(q.Chamber_Production_Number(1, nov2005), 100);
      EXPECT_EQ(q.Chamber_Production_Number(0, nov2005), 40);
      EXPECT_EQ(q.Chamber_Production_Number(9, nov2005), 40);
   }
}

TEST(ChamberProductionNumber, OutsideTheScheduleIsMinusOne)
{
   qreco q;
   for (const char *zone : kZones) {
      SetZone(zone);
      SCOPED_TRACE(zone);
      for (int pos = -1; pos <= 5; ++pos) {
         EXPECT_EQ(q.Chamber_Production_Number(pos, Local(2004, 1, 1, 0)), -1);
         EXPECT_NE(q.Chamber_Production_Number(pos, Local(2004, 10, 15, 0)), -1);
         EXPECT_EQ(q.Chamber_Production_Number(pos, Local(2006, 1, 1, 0)), -1);
         EXPECT_EQ(q.Chamber_Production_Number(pos, Local(2004, 11, 22, 10)), -1); // gap
      }
      EXPECT_EQ(q.Chamber_Production_Number(1, 0), -1);
      EXPECT_EQ(q.Chamber_Production_Number(1, std::numeric_limits<int>::max()), -1);
      EXPECT_EQ(q.Chamber_Production_Number(1, std::numeric_limits<int>::min()), -1);
   }
}

// The bounds are local times: one UTC instant falls in different intervals
// depending on the zone of the process.
TEST(ChamberProductionNumber, BoundsFollowTheLocalZone)
{
   qreco q;
   const int instant = 1099609200; // 4 Nov 2004 23:00 UTC
   SetZone("UTC");
   EXPECT_EQ(q.Chamber_Production_Number(1, instant), 7);
   SetZone("EET-2"); // 5 Nov 2004 01:00 there
   EXPECT_EQ(q.Chamber_Production_Number(1, instant), 71);
   SetZone("UTC");
}

namespace {

struct Readings {
   float x[4] = {0, 0, 0, 0};
   float y[4] = {0, 0, 0, 0};
   float scale[4] = {0, 0, 0, 0};
   float rot[4] = {0, 0, 0, 0};
};

constexpr double kUntouched = 12345.0;

void Deform(int id, Readings r, double *out)
{
   for (int i = 0; i < 16; ++i)
      out[i] = kUntouched;
   qreco q;
   q.get_deform_sys(id, r.x, r.y, r.scale, r.rot, out);
}

double F(double v)
{
   return static_cast<float>(v);
}

} // namespace

TEST(DeformSys, ZeroReadingsGiveZeroAndOnlyFifteenValuesAreWritten)
{
   for (int id : {10, 30, 60, 200}) {
      double d[16];
      Readings r;
      r.scale[0] = 5; // the scale readings play no part
      Deform(id, r, d);
      for (int i = 0; i < 15; ++i)
         EXPECT_EQ(d[i], 0.0) << "id " << id << " element " << i;
      EXPECT_EQ(d[15], kUntouched);
   }
}

TEST(DeformSys, HandComputedQuantities)
{
   double d[16];
   Readings r;
   for (float &v : r.rot)
      v = 1;
   Deform(10, r, d);
   EXPECT_EQ(d[0], 1.0);
   EXPECT_EQ(d[1], 0.0);
   EXPECT_EQ(d[2], 0.0);
   EXPECT_EQ(d[3], 0.0);

   // A common sag from the inner rotations: -1 * 1.25 / 8 * Z2 at both ends,
   // and the lens sees none of it. Z2 is 980 for the long chambers, 840 for
   // the short ones.
   r = Readings();
   r.rot[1] = 1;
   Deform(10, r, d);
   EXPECT_EQ(d[1], -153.125);
   EXPECT_EQ(d[2], -153.125);
   EXPECT_EQ(d[3], 0.0);
   Deform(60, r, d);
   EXPECT_EQ(d[1], -131.25);
   EXPECT_EQ(d[2], -131.25);

   // The outer rotations split the sag between mask and CCD ends.
   r = Readings();
   r.rot[0] = 1;
   Deform(10, r, d);
   EXPECT_EQ(d[1], 122.5); // -(-245) * 0.5
   EXPECT_EQ(d[2], -122.5);

   r = Readings();
   for (float &v : r.y)
      v = 1;
   for (float &v : r.x)
      v = 2;
   Deform(10, r, d);
   EXPECT_EQ(d[4], 0.5);
   EXPECT_EQ(d[5], 1.0);
   EXPECT_EQ(d[6], 0.0);
   EXPECT_EQ(d[8], 0.0);
}

// Every quantity is a single-precision value: the running sum of the
// rotations is rounded after each addition, and the stored results are
// exactly representable as floats.
TEST(DeformSys, SinglePrecisionQuantities)
{
   double d[16];
   Readings r;
   r.rot[0] = 16777216; // 2^24: adding 1 in single precision changes nothing
   r.rot[1] = r.rot[2] = r.rot[3] = 1;
   Deform(10, r, d);
   EXPECT_EQ(d[0], 4194304.0); // a double sum would give 4194304.75 -> 4194305

   r = Readings();
   r.y[0] = 1;
   Deform(10, r, d);
   EXPECT_EQ(d[8], F(1.0 / 3920.0));
   Deform(60, r, d);
   EXPECT_EQ(d[8], F(1.0 / 3360.0));
   Deform(200, r, d);
   EXPECT_EQ(d[8], F(1.0 / 3360.0));

   r = Readings();
   r.x[0] = 1;
   Deform(10, r, d);
   // tec and Z1 enter as their single-precision values.
   const double tec = 2.3e-5f, z1 = F(653.3333);
   EXPECT_EQ(d[6], F(-1.0 / ((tec + tec) * (z1 + 980.0))));
   EXPECT_EQ(d[7], F(-1.0 / F((980.0 + 980.0) * tec * (980.0 / z1 + 1.0))));

   r = Readings();
   const float values[4] = {0.1f, 0.7f, -0.3f, 1.9f};
   for (int i = 0; i < 4; ++i) {
      r.x[i] = values[i];
      r.y[i] = values[3 - i];
      r.rot[i] = values[(i + 1) % 4] * 1e-3f;
   }
   for (int id : {10, 30, 60, 200}) {
      Deform(id, r, d);
      for (int i = 0; i < 10; ++i)
         EXPECT_EQ(d[i], F(d[i])) << "id " << id << " element " << i;
   }
}

TEST(DeformSys, SideSignAndShortChamberGeometry)
{
   Readings r;
   r.y[1] = 1; // torqdy = -1 / (a + w)
   double d[16];
   const double longTorq = F(-1.0 / (double(F(1960.0 * 0.3333333333333333)) + 1960.0));
   const double shortTorq = F(-1.0 / 2420.0);
   struct {
      int id;
      double expected;
   } cases[] = {{10, longTorq},  {25, longTorq},  {26, -longTorq}, {30, -longTorq},  {48, -longTorq},  {49, longTorq},
                {50, shortTorq}, {60, shortTorq}, {71, shortTorq}, {72, -shortTorq}, {200, -shortTorq}};
   for (auto &c : cases) {
      Deform(c.id, r, d);
      EXPECT_EQ(d[9], c.expected) << "id " << c.id;
   }
}

TEST(DeformConf, ReadingsAreSplitByKindInFitOrder)
{
   qreco q;
   double data[16];
   for (int i = 0; i < 16; ++i)
      data[i] = 0.1 * (i + 1) * ((i % 3) ? 1 : -1);
   Readings r;
   for (int i = 0; i < 4; ++i) {
      r.y[i] = static_cast<float>(data[i]);
      r.x[i] = static_cast<float>(data[4 + i]);
      r.scale[i] = static_cast<float>(data[8 + i]);
      r.rot[i] = static_cast<float>(data[12 + i]);
   }
   for (int id : {10, 60}) {
      double viaSys[16], viaConf[16];
      Deform(id, r, viaSys);
      for (double &v : viaConf)
         v = kUntouched;
      q.get_deform_conf(id, data, viaConf);
      for (int i = 0; i < 16; ++i)
         EXPECT_EQ(viaConf[i], viaSys[i]) << "id " << id << " element " << i;
      EXPECT_NE(viaConf[4], 0.0); // y readings reached chasag
      EXPECT_NE(viaConf[5], 0.0); // x readings reached chasagz
   }
}
