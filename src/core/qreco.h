#ifndef QUORVEL_QRECO_H
#define QUORVEL_QRECO_H
// Production numbers of the chambers of the test set-up and the closed-form
// deformation estimate of one chamber from its four in-plane sensors.
#include "Rtypes.h"

class qreco {
public:
   qreco() {}
   virtual ~qreco() {}

   // Number of the chamber mounted at position chapos at time stime (UNIX
   // seconds), -1 when the installation schedule has none there and then.
   int Chamber_Production_Number(int chapos, int stime);

   // Fills deform_param[0..14] from the readings of sensors 0..3.
   void get_deform_sys(int id_mdt, float *xr, float *yr, float *scale, float *rotz, double *deform_param);
   // data_tolven: y[4], x[4], scale[4], rotation[4].
   void get_deform_conf(int id_mdt, double *data_tolven, double *deform_param);

   ClassDef(qreco, 0) // Chamber production numbers of the test set-up and the in-plane deformation estimate
};

#endif
