/*
 * Answers two independent questions and keeps no state in the object. The chamber lookup compares
 * a time with the schedule, whose local times are converted to epoch seconds and cached for the
 * whole process until TZ changes. The deformation estimate turns the x, y and rotation readings of
 * four sensors into ten parameters by fixed formulas; get_deform_conf only unpacks a flat array
 * for get_deform_sys.
 */
#include "qreco.h"

#include "TimeWindow.h"

#include <cstdlib>
#include <string>

ClassImp(qreco);

namespace {

struct LocalTime {
   int year, month, day, hour, minute;
};

// Where one row ends at the instant the next one starts, as with the first two, that exact second
// belongs to neither and the lookup gives -1.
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
   return quorvel::TimeWindow::ToSeconds({t.year, t.month, t.day, t.hour, t.minute, 0});
}

// Taken from the table itself, so a row added to kSchedule also enlarges the cache and the search.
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
   // The "=" keeps a TZ set to an empty string apart from a TZ that is not set, which stays "".
   std::string now = tz ? std::string("=") + tz : std::string();
   // Without filled, an unset TZ would match the initial empty zone and the first call would
   // return zeros.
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

// There is no early exit, so the last matching row would win if rows overlapped. In the first row,
// position 2 gives pos[1] = 6, while position 0 or 7 gives other = 8.
int qreco::Chamber_Production_Number(int chapos, int stime)
{
   int number = -1;
   const long long when = stime;
   const auto &bounds = Bounds();
   for (int i = 0; i < kIntervals; ++i) {
      const Installation &interval = kSchedule[i];
      if (bounds[i][0] < when && when < bounds[i][1]) {
         number = interval.other;
         if (chapos >= 1 && chapos <= 4)
            number = interval.pos[chapos - 1];
      }
   }
   return number;
}

// The scale readings take no part. deform_param must have room for 15 values: ten results, then
// five zeros.
void qreco::get_deform_sys(int id_mdt, float *xr, float *yr, float * /*scale*/, float *rotz, double *deform_param)
{
   // Every named quantity is held in single precision; each formula is
   // evaluated in double and rounded once when stored, so the results match
   // those of the reference tables bit for bit.
   const double x0 = xr[0], x1 = xr[1], x2 = xr[2], x3 = xr[3];
   const double y0 = yr[0], y1r = yr[1], y2 = yr[2], y3 = yr[3];
   const double r0 = rotz[0], r1 = rotz[1], r2 = rotz[2], r3 = rotz[3];

   // This sign is -1 for id_mdt 26..48 and from 72 up, +1 otherwise; it affects deform_param[9]
   // alone.
   const float a_of_c = (id_mdt > 71 || (id_mdt >= 26 && id_mdt <= 48)) ? -1.0f : 1.0f;

   // Below id_mdt 50, a and b are both a third of w, about 653.33; from 50 on they differ and w is
   // smaller.
   double w = 1960.0;
   float a = static_cast<float>(w * 0.3333333333333333);
   float b = a;
   if (id_mdt >= 50) {
      w = 1680.0;
      a = 740.0f;
      b = 260.0f;
   }
   // Both lengths scale with w: 653.33 and 980 for w = 1960, about 560 and 840 for w = 1680. Their
   // ratio Z2 / Z1 stays about 1.5.
   const float Z1 = static_cast<float>(653.3333 * (w / 1960.0));
   const float Z2 = static_cast<float>(980.0 * (w / 1960.0));
   const float tec = 2.3e-5f;

   float sum = 0.0f;
   for (int i = 0; i < 4; ++i)
      sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(rotz[i]));
   const float torque = static_cast<float>(sum / 4.0);

   // With Z2 = 980, r1 - r2 = 0.001 and r0 - r3 = 0.001, sagcommon is -0.153125 and sagdiff
   // -0.245, so sagccd is -0.275625 and sagmsk -0.030625.
   const float sagcommon = static_cast<float>(-(r1 - r2) * 1.25 / 2 / 2 / 2 * Z2);
   const float sagdiff = static_cast<float>(-(r0 - r3) / 2 / 2 * Z2);
   const float sagccd = static_cast<float>(sagcommon + sagdiff * 0.5);
   const float sagmsk = static_cast<float>(sagcommon - sagdiff * 0.5);

   const float yshift = sagcommon;
   // Algebraically sagcommon cancels and saglen is (y1r + y2 - y0 - y3) / 2. Simplifying the two
   // lines can change the rounding, and with it the last bits of the result.
   const float y1 = static_cast<float>(y0 / 2 - (y1r / 2 - yshift * 0.5) - (y2 / 2 - yshift * 0.5) + y3 / 2);
   const float saglen = static_cast<float>((-static_cast<double>(y1) - y1) / 2 + sagcommon);

   sum = static_cast<float>(0.0 + y0 + y1r + y2 + y3);
   // Dividing the sum of four by 8 gives half their mean; chasagz does the same for x.
   const float chasag = static_cast<float>(sum / 8.0);

   float dx = static_cast<float>(x0 + x1 + x2 + x3);
   const float chasagz = static_cast<float>(dx / 8.0);

   // A shift common to all four x readings cancels here and in temccd.
   const float temmsk =
      static_cast<float>(-(x0 + x1 - x2 - x3) / ((static_cast<double>(tec) + tec) * (static_cast<double>(Z1) + Z2)));

   dx = static_cast<float>(x0 - (static_cast<double>(Z2) / Z1) * (x1 - x2) - x3);
   // With Z2 / Z1 at 1.5 this is about 5 * Z2 * tec, or 0.1127 for Z2 = 980.
   const float den = static_cast<float>((static_cast<double>(Z2) + Z2) * tec * (static_cast<double>(Z2) / Z1 + 1.0));
   const float temccd = static_cast<float>(-static_cast<double>(dx) / den);

   float dy = static_cast<float>(y0 - y3);
   const float roxlen = static_cast<float>(dy / (w + w));

   dy = static_cast<float>(y1r - y2);
   // For w = 1680, y0 - y3 = 3.36 gives roxlen 0.001 and c1 = 260 * 4 * 0.001 = 1.04; with y1r -
   // y2 = 1.38, torqdy is -2.42 / 2420 = -0.001.
   const float c1 = static_cast<float>(static_cast<double>(b) * 4.0 * roxlen);
   const float torqdy = static_cast<float>(-(static_cast<double>(dy) + c1) / (static_cast<double>(a) + w));

   deform_param[0] = torque;
   deform_param[1] = sagmsk;
   deform_param[2] = sagccd;
   deform_param[3] = saglen;
   deform_param[4] = chasag;
   deform_param[5] = chasagz;
   deform_param[6] = temmsk;
   deform_param[7] = temccd;
   deform_param[8] = roxlen;
   deform_param[9] = static_cast<double>(a_of_c) * torqdy;
   for (int i = 10; i < 15; ++i)
      deform_param[i] = 0.0;
}

// data_tolven must hold 16 values. Its y readings come before x, whereas get_deform_sys takes x
// first, so the order of the arguments matters.
void qreco::get_deform_conf(int id_mdt, double *data_tolven, double *deform_param)
{
   float y[4], x[4], scale[4], rot[4];
   for (int i = 0; i < 4; ++i) {
      y[i] = static_cast<float>(data_tolven[i]);
      x[i] = static_cast<float>(data_tolven[4 + i]);
      scale[i] = static_cast<float>(data_tolven[8 + i]);
      rot[i] = static_cast<float>(data_tolven[12 + i]);
   }
   get_deform_sys(id_mdt, x, y, scale, rot, deform_param);
}
