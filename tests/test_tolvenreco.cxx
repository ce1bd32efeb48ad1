/*
 * Feeds sixteen readings, four kinds from four sensors, to inplane_rec and checks the parameters
 * and chi2 it returns. The identifiers below 200 tried here go through a fit that depends on the
 * chamber length; those from 200 on get means over the valid sensors. Reco wraps the call and
 * marks the output beforehand, so the tests also see which elements were written. One object
 * serves several identifiers in turn, and its results must not depend on earlier calls.
 */
#include "tolvenreco.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Far from the results expected here, so an element that still holds it was not written.
constexpr double kUntouched = 777.0;

// One element more than the means write (0 to 15), so that a write past their end shows in element
// 16; the fit stops at element 14.
struct Result {
   double d[17];
   double chi2 = -1;
};

// Passes a copy, so the caller's readings stay the same for a repeated call whatever inplane_rec
// does to its input.
Result Reco(tolvenreco &r, int id, const double (&data)[16])
{
   Result out;
   for (double &v : out.d)
      v = kUntouched;
   double copy[16];
   for (int i = 0; i < 16; ++i)
      copy[i] = data[i];
   r.inplane_rec(id, copy, out.d, out.chi2);
   return out;
}

// Readings that a pure rotation p of the chamber (parameter 4) produces on a
// chamber of length L: first coordinate z0 * p at point 0 of each sensor,
// rotation -p.
void RotationReadings(double L, double p, double (&data)[16])
{
   // Four points L/3 apart: for L = 1680 they lie at -840, -280, 280 and 840, and p = 0.01 gives
   // readings of -8.4, -2.8, 2.8 and 8.4.
   const double z0[4] = {-L / 2, -L / 2 + L / 3, L / 2 - L / 3, L / 2};
   for (double &v : data)
      v = 0;
   for (int i = 0; i < 4; ++i) {
      data[i] = z0[i] * p;
      data[12 + i] = -p;
   }
}

} // namespace

// The chamber length follows from the identifier: readings made for the
// right length fit exactly, readings for another length do not.
TEST(InplaneRec, ChamberLengthPerIdentifier)
{
   // The identifiers stand on both sides of each change of length: 49/50, 67/68 and 78/79.
   struct {
      int id;
      double length, other;
   } cases[] = {{-5, 1960, 1680}, {10, 1960, 1680}, {49, 1960, 1680}, {50, 1680, 1960}, {67, 1680, 1440},
                {68, 1440, 1680}, {78, 1440, 1680}, {79, 1680, 1440}, {199, 1680, 1960}};
   const double p = 1e-2;
   for (auto &c : cases) {
      SCOPED_TRACE(c.id);
      tolvenreco r;
      double data[16];
      RotationReadings(c.length, p, data);
      Result good = Reco(r, c.id, data);
      EXPECT_NEAR(good.d[3], p, 1e-3 * p);
      EXPECT_LT(good.chi2, 1.0);
      RotationReadings(c.other, p, data);
      Result bad = Reco(r, c.id, data);
      // Readings for 1680 on a chamber of 1960 have a slope of 8.4/980 = 0.0086, while the
      // rotation readings still say 0.01; no single angle fits both.
      EXPECT_GT(bad.chi2, 100.0);
   }
}

// A common offset of one coordinate on all four sensors is a translation of
// the chamber, seen with opposite sign.
TEST(InplaneRec, CommonOffsetsAreTranslations)
{
   struct {
      int firstReading; // 0: first coordinate, 4: second coordinate
      int param;        // dtyf, dtzf
      double c;
   } cases[] = {{0, 1, 0.5}, {0, 1, -2.0}, {4, 2, 0.5}, {4, 2, -1.25}};
   for (auto &k : cases) {
      for (int id : {10, 60, 70}) {
         SCOPED_TRACE(::testing::Message() << "reading " << k.firstReading << " c " << k.c << " id " << id);
         tolvenreco r;
         double data[16] = {0};
         for (int i = 0; i < 4; ++i)
            data[k.firstReading + i] = k.c;
         Result res = Reco(r, id, data);
         EXPECT_NEAR(res.d[k.param], -k.c, 1e-5 * std::fabs(k.c));
         for (int i = 0; i < 15; ++i)
            if (i != k.param)
               EXPECT_NEAR(res.d[i], 0.0, 1e-4 * std::fabs(k.c)) << "element " << i;
         // The tolerance grows with the square of the offset, as chi2 does.
         EXPECT_NEAR(res.chi2, 0.0, 5e-2 * k.c * k.c);
         EXPECT_EQ(res.d[15], kUntouched);
      }
   }
}

TEST(InplaneRec, SameIdentifierSameResultWhateverCameBetween)
{
   // Scattered values from -0.005 to 0.005 that no chamber position fits exactly, hence the chi2
   // above 0 at the end.
   double data[16];
   for (int i = 0; i < 16; ++i)
      data[i] = 1e-3 * ((i * 7) % 11 - 5);
   double other[16];
   for (int i = 0; i < 16; ++i)
      other[i] = 0.01 * i;
   tolvenreco r;
   Result first = Reco(r, 10, data);
   Result again = Reco(r, 10, data);
   Reco(r, 70, other);
   Reco(r, 200, other);
   Result afterOthers = Reco(r, 10, data);
   tolvenreco fresh;
   Result independent = Reco(fresh, 10, data);
   for (const Result *res : {&again, &afterOthers, &independent}) {
      // Compared exactly, not within a tolerance: a length or sum left over from identifier 70 or
      // 200 would show. Elements 15 and 16 match through the mark set by Reco.
      for (int i = 0; i < 17; ++i)
         EXPECT_EQ(res->d[i], first.d[i]) << "element " << i;
      EXPECT_EQ(res->chi2, first.chi2);
   }
   // The parameters left out of both fits stay 0.
   for (int i : {12, 13, 14})
      EXPECT_EQ(first.d[i], 0.0);
   EXPECT_GT(first.chi2, 0.0);
}

TEST(VerticalRec, MeansOverTheValidSensors)
{
   // Sensor i: first coordinate, second coordinate, scale, rotation.
   struct Sensor {
      double y, x, s, r;
   };
   // A sensor counts only with both coordinates inside ±10 and a scale above -0.5; the limits
   // themselves are out. In "two valid" sensors 0 and 2 remain: dx is the mean second coordinate
   // (1 + 3) / 2 = 2, dz that of the first, and dy the mean scale times 1000, 0.002 * 1000 = 2.
   struct {
      const char *what;
      Sensor s[4];
      double dx, dy, dz, dr, chi2;
   } cases[] = {
      {"all valid",
       {{1, 2, 0.001, 0.1}, {3, 4, 0.002, 0.2}, {5, 6, 0.003, 0.3}, {7, 8, 0.004, 0.4}},
       5,
       2.5,
       4,
       0.25,
       1},
      {"two valid", {{1, 1, 0.001, 1}, {12, 0, 0.5, 5}, {3, 3, 0.003, 3}, {0, -10, 0.5, 5}}, 2, 2, 2, 2, 2},
      {"scale too low",
       {{0, 0, -0.6, 1}, {0, 0, -0.4, 2}, {0, 0, -0.5, 3}, {9.99, -9.99, 0, 4}},
       -4.995,
       -200,
       4.995,
       3,
       2},
      {"none valid", {{10, 0, 0, 1}, {0, 10, 0, 1}, {0, 0, -0.5, 1}, {-11, 0, 0, 1}}, 0, 0, 0, 0, -9999},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.what);
      double data[16];
      for (int i = 0; i < 4; ++i) {
         data[i] = c.s[i].y;
         data[4 + i] = c.s[i].x;
         data[8 + i] = c.s[i].s;
         data[12 + i] = c.s[i].r;
      }
      tolvenreco r;
      for (int id : {200, 201, 202, 1000}) {
         Result res = Reco(r, id, data);
         EXPECT_NEAR(res.d[0], c.dx, 1e-12);
         EXPECT_NEAR(res.d[1], c.dy, 1e-9);
         EXPECT_NEAR(res.d[2], c.dz, 1e-12);
         EXPECT_NEAR(res.d[5], c.dr, 1e-12);
         EXPECT_DOUBLE_EQ(res.chi2, c.chi2);
         // Unlike the fit, the means also set element 15, and clear what they do not compute.
         for (int i : {3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
            EXPECT_EQ(res.d[i], 0.0) << "element " << i;
         EXPECT_EQ(res.d[16], kUntouched);
      }
   }
}
