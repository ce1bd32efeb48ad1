#ifndef QUORVEL_TOLVENRECO_H
#define QUORVEL_TOLVENRECO_H
// In-plane deformation of one chamber from one set of readings of its four
// optical alignment sensors: two weighted least-squares fits of a linear
// model, or plain averages for the sensor groups of vertical type.
#include "Rtypes.h"

class tolvenreco {
public:
   tolvenreco();
   virtual ~tolvenreco() {}

   // data_tolven: 16 readings (first coordinate[4], second coordinate[4],
   // scale[4], rotation[4]); deform_param receives 15 values in-plane, 16 for
   // a vertical group (id_mdt >= 200).
   int inplane_rec(int id_mdt, double *data_tolven, double *deform_param, double &chi2);
   int inplane_geometry(int id_mdt);
   int choose_parameters();
   int inplane_init(int debug);
   int rec_inplane(int debug);
   int solvek(int nbm, int nbx, double &chi2);
   int vertical_rec(int id_mdt, double *data_tolven, double *deform_param, double &chi2);

private:
   double xlcp;
   double zl14;
   double dz12;
   double dz34;
   double zlcp;
   double alfa;
   double zras[3][4];
   double xras[3][4];
   double dym[4], dzm[4], dgm[4], dam[4];
   double dtxf, dtyf, dtzf;
   double drxzf[3], dryf[3], dtpf[3], dsgf[3];
   double ddxf, ddzf, drzxf;
   double chi21, chi22;
   double sym[4], szm[4], sgm[4], sam[4];
   double cya[8][8], czg[8][8];
   double varm[20], erm[20];
   double parx[20];
   double coeff[20][20];
   int idfit[15];
   int idmeas[16];
   int npfit[2];
   int ipfit[15][2];
   int idold;

   ClassDef(tolvenreco, 0) // in-plane deformation of a chamber from its four alignment sensors
};

#endif
