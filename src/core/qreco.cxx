/*
 * Looks up chamber numbers in the installation schedule and turns the readings of four sensors
 * into deformation parameters by closed formulas, with no fit. get_deform_conf only unpacks a flat
 * array into floats and hands it to get_deform_sys, which does the computing. No state is kept
 * between calls.
 */
#include "qreco.h"

#include "InstallationSchedule.h"

ClassImp(qreco);

int qreco::Chamber_Production_Number(int chapos, int stime)
{
   return quorvel::ProductionNumber(chapos, stime);
}

void qreco::get_deform_sys(int id_mdt, float *xr, float *yr, float * /*scale*/, float *rotz, double *deform_param)
{
   // Every named quantity is held in single precision; each formula is
   // evaluated in double and rounded once when stored, so the results match
   // those of the reference tables bit for bit.
   const double x0 = xr[0], x1 = xr[1], x2 = xr[2], x3 = xr[3];
   const double y0 = yr[0], y1r = yr[1], y2 = yr[2], y3 = yr[3];
   const double r0 = rotz[0], r1 = rotz[1], r2 = rotz[2], r3 = rotz[3];

   // Ids 26 to 48 and those above 71 get -1; the sign is applied to deform_param[9] alone.
   const float a_of_c = (id_mdt > 71 || (id_mdt >= 26 && id_mdt <= 48)) ? -1.0f : 1.0f;

   double w = 1960.0;
   float a = static_cast<float>(w * 0.3333333333333333);
   float b = a;
   // For these ids Z1 and Z2 shrink with w, from about 653.3 and 980 to 560 and 840, so Z2 / Z1
   // stays about 1.5; a and b are set separately and do not scale.
   if (id_mdt >= 50) {
      w = 1680.0;
      a = 740.0f;
      b = 260.0f;
   }
   const float Z1 = static_cast<float>(653.3333 * (w / 1960.0));
   const float Z2 = static_cast<float>(980.0 * (w / 1960.0));
   const float tec = 2.3e-5f;

   // The sum is rounded to float after each addition, so the order of the sensors can affect the
   // last bit.
   float sum = 0.0f;
   for (int i = 0; i < 4; ++i)
      sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(rotz[i]));
   const float torque = static_cast<float>(sum / 4.0);

   // With r1 - r2 = 0.008 and Z2 = 980 this is -1.225. If r0 equals r3, sagdiff is zero and sagccd
   // and sagmsk both equal sagcommon.
   const float sagcommon = static_cast<float>(-(r1 - r2) * 1.25 / 2 / 2 / 2 * Z2);
   const float sagdiff = static_cast<float>(-(r0 - r3) / 2 / 2 * Z2);
   const float sagccd = static_cast<float>(sagcommon + sagdiff * 0.5);
   const float sagmsk = static_cast<float>(sagcommon - sagdiff * 0.5);

   const float yshift = sagcommon;
   const float y1 = static_cast<float>(y0 / 2 - (y1r / 2 - yshift * 0.5) - (y2 / 2 - yshift * 0.5) + y3 / 2);
   // The sagcommon inside y1 cancels here but for rounding: y readings 0, 2, 2, 0 give y1 =
   // sagcommon - 2 and saglen = 2.
   const float saglen = static_cast<float>((-static_cast<double>(y1) - y1) / 2 + sagcommon);

   sum = static_cast<float>(0.0 + y0 + y1r + y2 + y3);
   // Half the mean of the four readings, not the mean: four readings of 1 give 0.5.
   const float chasag = static_cast<float>(sum / 8.0);

   float dx = static_cast<float>(x0 + x1 + x2 + x3);
   const float chasagz = static_cast<float>(dx / 8.0);

   const float temmsk =
      static_cast<float>(-(x0 + x1 - x2 - x3) / ((static_cast<double>(tec) + tec) * (static_cast<double>(Z1) + Z2)));

   dx = static_cast<float>(x0 - (static_cast<double>(Z2) / Z1) * (x1 - x2) - x3);
   const float den = static_cast<float>((static_cast<double>(Z2) + Z2) * tec * (static_cast<double>(Z2) / Z1 + 1.0));
   const float temccd = static_cast<float>(-static_cast<double>(dx) / den);

   float dy = static_cast<float>(y0 - y3);
   const float roxlen = static_cast<float>(dy / (w + w));

   dy = static_cast<float>(y1r - y2);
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
   // The caller's array must hold 15 values, as the unused tail is cleared too.
   for (int i = 10; i < 15; ++i)
      deform_param[i] = 0.0;
}

void qreco::get_deform_conf(int id_mdt, double *data_tolven, double *deform_param)
{
   // The input has y before x, while get_deform_sys takes x first. The scale values are passed on
   // but do not affect the result.
   float y[4], x[4], scale[4], rot[4];
   for (int i = 0; i < 4; ++i) {
      y[i] = static_cast<float>(data_tolven[i]);
      x[i] = static_cast<float>(data_tolven[4 + i]);
      scale[i] = static_cast<float>(data_tolven[8 + i]);
      rot[i] = static_cast<float>(data_tolven[12 + i]);
   }
   get_deform_sys(id_mdt, x, y, scale, rot, deform_param);
}
