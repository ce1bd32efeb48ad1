/*
 * Turns sixteen sensor readings into deformation parameters. Below identifier 200 the geometry is
 * set first, because the choice of parameters and the two model matrices depend on it, and this
 * set-up is kept until the identifier changes. The readings then go through two independent fits,
 * which take turns using the same work arrays and solver. Identifiers from 200 up bypass the
 * set-up and get averages over the accepted sensors. Readings, work arrays and results all live in
 * members, so one object can handle only one call at a time.
 */
#include "tolvenreco.h"

#include "TMatrixF.h"

#include <cmath>

ClassImp(tolvenreco);

namespace {
// Rows of each fit, as measurement numbers 1..16: for each sensor its
// first-coordinate and rotation readings (fit 1), its second-coordinate and
// scale readings (fit 2).
const int kFitRows[2][8] = {{1, 13, 2, 14, 3, 15, 4, 16}, {5, 9, 6, 10, 7, 11, 8, 12}};
} // namespace

// Every array starts cleared so that nothing is ever read uninitialised; the
// set-up itself is built on the first call with a chamber identifier.
tolvenreco::tolvenreco()
   : xlcp(0), zl14(0), dz12(0), dz34(0), zlcp(0), alfa(0), zras(), xras(), dym(), dzm(), dgm(), dam(), dtxf(0), dtyf(0),
     dtzf(0), drxzf(), dryf(), dtpf(), dsgf(), ddxf(0), ddzf(0), drzxf(0), chi21(0), chi22(0), sym(), szm(), sgm(),
     sam(), cya(), czg(), varm(), erm(), parx(), coeff(), idfit(), idmeas(), npfit(), ipfit(), idold(-9999)
{}

int tolvenreco::inplane_rec(int id_mdt, double *data_tolven, double *deform_param, double &chi2)
{
   // Returns before the set-up check, so a vertical group leaves idold and the matrices valid for
   // the next in-plane call.
   if (id_mdt >= 200) {
      vertical_rec(id_mdt, data_tolven, deform_param, chi2);
      return 0;
   }
   if (id_mdt != idold) {
      inplane_geometry(id_mdt);
      choose_parameters();
      inplane_init(id_mdt);
      idold = id_mdt;
   }
   for (int i = 0; i < 4; ++i) {
      // Ratio of the distances of the two line ends from x = 0. With alfa at 0 the ends lie at
      // -2500 and 2500, so the factor is 1.
      const double f = -xras[2][i] / xras[0][i];
      dym[i] = data_tolven[i] * f;
      dzm[i] = data_tolven[4 + i] * f;
      dgm[i] = data_tolven[8 + i];
      dam[i] = data_tolven[12 + i];
   }
   rec_inplane(0);

   deform_param[0] = dtxf;
   deform_param[1] = dtyf;
   deform_param[2] = dtzf;
   deform_param[3] = drxzf[0];
   deform_param[4] = drxzf[2];
   deform_param[5] = dryf[0];
   deform_param[6] = dryf[2];
   deform_param[7] = dtpf[0];
   deform_param[8] = dtpf[2];
   deform_param[9] = dsgf[0];
   deform_param[10] = dsgf[1];
   deform_param[11] = dsgf[2];
   deform_param[12] = ddxf;
   deform_param[13] = ddzf;
   deform_param[14] = drzxf;
   chi2 = chi21 + chi22;
   return 0;
}

int tolvenreco::inplane_geometry(int id_mdt)
{
   if (id_mdt < 50)
      zl14 = 1960;
   else if (id_mdt <= 67)
      zl14 = 1680;
   else if (id_mdt <= 78)
      zl14 = 1440;
   else
      zl14 = 1680;
   xlcp = 5000;
   zlcp = zl14;
   // The inner sensors sit a third of the length in from each edge: a length of 1440 puts them at
   // -240 and 240.
   dz12 = zl14 / 3;
   dz34 = zl14 / 3;
   alfa = 0;
   for (int i = 0; i < 4; ++i) {
      // The fits weight by the inverse square of these errors, so a reading with 0.00005 counts
      // 400 times as much as one with 0.001.
      sym[i] = 0.001;
      szm[i] = 0.001;
      sgm[i] = 0.00005;
      sam[i] = 0.00005;
   }
   return 0;
}

int tolvenreco::choose_parameters()
{
   // With alfa at 0 each fit uses its first 6 columns against 8 readings, and parameters 1 to 12
   // are switched on. Otherwise all 15 are, less the two cleared below.
   npfit[0] = alfa == 0 ? 6 : 7;
   npfit[1] = alfa == 0 ? 6 : 8;
   const int nfit = npfit[0] + npfit[1];
   for (int p = 0; p < 15; ++p)
      idfit[p] = p < nfit ? 1 : 0;
   // The two displacement parameters are never fitted.
   idfit[12] = 0;
   idfit[13] = 0;
   for (int m = 0; m < 16; ++m)
      idmeas[m] = 1;
   return 0;
}

// Needs the lengths and alfa from inplane_geometry(). Row 0 of zras and xras is the start of each
// sensor line, row 2 its far end and row 1 its crossing of x = 0.
int tolvenreco::inplane_init(int)
{
   const double pi = 4 * std::atan(1.0);
   const double ang = alfa * pi / 180;
   const double t = std::tan(ang);
   const double co = std::cos(ang);
   const double si = std::sin(ang);
   const double L = zl14;

   zras[0][0] = -L / 2;
   zras[0][1] = -L / 2 + dz12;
   zras[0][2] = L / 2 - dz34;
   zras[0][3] = L / 2;
   // The outer two lines run along the edges, while the inner two cross to the opposite edge.
   zras[2][0] = zras[0][0];
   zras[2][1] = zras[0][3];
   zras[2][2] = zras[0][0];
   zras[2][3] = zras[0][3];
   for (int i = 0; i < 4; ++i) {
      xras[0][i] = -xlcp / 2 - zras[0][i] * t;
      xras[2][i] = xlcp / 2 + zras[2][i] * t;
      xras[1][i] = 0;
      const double z0 = zras[0][i], z2 = zras[2][i], x0 = xras[0][i], x2 = xras[2][i];
      // For length 1440 the second line runs from -240 to 720 and crosses x = 0 halfway, at 240.
      zras[1][i] = z0 - (z0 - z2) * x0 / (x0 - x2);
   }

   // Parameter numbers, counted from 1, in matrix column order. Those dropped when npfit is 6 must
   // stay last.
   const int cols1[7] = {2, 4, 5, 10, 11, 12, 15};
   const int cols2[8] = {1, 3, 6, 7, 8, 9, 13, 14};
   for (int c = 0; c < 7; ++c)
      ipfit[c][0] = cols1[c];
   for (int c = 0; c < 8; ++c)
      ipfit[c][1] = cols2[c];

   for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
         cya[r][c] = 0;
         czg[r][c] = 0;
      }

   for (int i = 0; i < 4; ++i) {
      const double z0 = zras[0][i], z1 = zras[1][i], z2 = zras[2][i];
      const double x0 = xras[0][i], x2 = xras[2][i];
      // With alfa at 0, r is -1, w1 is 1 and w2 is 0. The columns scaled by w2 then vanish, and
      // fitting them would make the normal matrix singular.
      const double r = x0 / x2;
      const double w1 = (1 - r) / 2;
      const double w2 = (1 + r) / 2;
      const double D = (z0 - z1) / x0;
      double *ya = cya[2 * i];
      double *aa = cya[2 * i + 1];
      ya[0] = -w1;
      ya[1] = z0;
      ya[2] = -z2 * r;
      // The parabola is 1 at the centre and 0 at both edges. The outer lines therefore give 0
      // here, the inner ones, at a sixth of L, give -8/9.
      ya[3] = -(1 - 4 * (z0 / L) * (z0 / L));
      ya[4] = 2 * w1 * (1 - 4 * (z1 / L) * (z1 / L));
      ya[5] = r * (1 - 4 * (z2 / L) * (z2 / L));
      ya[6] = 0;
      aa[0] = 0;
      aa[1] = -co * co;
      aa[2] = co * co;
      // Slope in z0 of the parabola term above, which is not zero at the edges, so the outer
      // sensors contribute through their rotation.
      aa[3] = 8 * z0 / (L * L);
      aa[4] = 0;
      aa[5] = -8 * z2 / (L * L);
      aa[6] = co * si;

      double *zm = czg[2 * i];
      double *gm = czg[2 * i + 1];
      zm[0] = w1 * D;
      zm[1] = -w1;
      zm[2] = (D - t) * z0;
      zm[3] = -z2 * (D + t) * r;
      zm[4] = -z0 * (t + 1);
      zm[5] = (1 - t) * z2 * r;
      zm[6] = w2 * D;
      zm[7] = -w2;
      gm[0] = -w1 / x0;
      gm[1] = 0;
      gm[2] = -z0 / x0;
      gm[3] = z2 / x2;
      gm[4] = t * z0 / x0;
      gm[5] = t * z2 / x2;
      gm[6] = -w2 / x0;
      gm[7] = 0;
   }
   return 0;
}

int tolvenreco::rec_inplane(int)
{
   double meas[16], err[16];
   for (int i = 0; i < 4; ++i) {
      meas[i] = dym[i];
      meas[4 + i] = dzm[i];
      meas[8 + i] = dgm[i];
      meas[12 + i] = dam[i];
      err[i] = sym[i];
      err[4 + i] = szm[i];
      err[8 + i] = sgm[i];
      err[12 + i] = sam[i];
   }
   // Parameters left out of a fit, or belonging to a skipped one, are reported as 0.
   double par[15] = {0};
   chi21 = 0;
   chi22 = 0;

   for (int f = 0; f < 2; ++f) {
      const double(*model)[8] = f == 0 ? cya : czg;
      int nbx = 0;
      for (int c = 0; c < npfit[f]; ++c)
         if (idfit[ipfit[c][f] - 1])
            ++nbx;
      int nbm = 0;
      for (int r = 0; r < 8; ++r) {
         const int m = kFitRows[f][r];
         if (!idmeas[m - 1])
            continue;
         // Accepted rows and fitted columns are packed without gaps, since solvek() reads them as
         // one dense block.
         varm[nbm] = meas[m - 1];
         erm[nbm] = err[m - 1];
         int col = 0;
         for (int c = 0; c < npfit[f]; ++c)
            if (idfit[ipfit[c][f] - 1])
               coeff[nbm][col++] = model[r][c];
         ++nbm;
      }
      // With fewer readings than parameters the fit is skipped and adds nothing to chi2.
      if (nbm >= nbx && nbx > 0) {
         double chi2 = 0;
         solvek(nbm, nbx, chi2);
         if (f == 0)
            chi21 = chi2;
         else
            chi22 = chi2;
         int k = 0;
         for (int c = 0; c < npfit[f]; ++c) {
            // parx holds only the fitted parameters, so this loop must select columns exactly as
            // the packing did.
            const int p = ipfit[c][f];
            if (idfit[p - 1])
               par[p - 1] = parx[k++];
         }
      }
   }

   dtxf = par[0];
   dtyf = par[1];
   dtzf = par[2];
   drxzf[0] = par[3];
   drxzf[1] = 0;
   drxzf[2] = par[4];
   dryf[0] = par[5];
   dryf[1] = 0;
   dryf[2] = par[6];
   dtpf[0] = par[7];
   dtpf[1] = 0;
   dtpf[2] = par[8];
   dsgf[0] = par[9];
   dsgf[1] = par[10];
   dsgf[2] = par[11];
   ddxf = par[12];
   ddzf = par[13];
   drzxf = par[14];
   return 0;
}

// Minimises the sum of squared residuals over errors through the normal equations. Errors must not
// be zero, and the work arrays limit both counts to 20.
int tolvenreco::solvek(int nbm, int nbx, double &chi2)
{
   double A[20][20], B[20];
   for (int i = 0; i < nbx; ++i) {
      B[i] = 0;
      for (int k = 0; k < nbm; ++k)
         B[i] += varm[k] * coeff[k][i] / (erm[k] * erm[k]);
      for (int j = 0; j < nbx; ++j) {
         A[i][j] = 0;
         for (int k = 0; k < nbm; ++k)
            A[i][j] += coeff[k][i] * coeff[k][j] / (erm[k] * erm[k]);
      }
   }

   // The normal equations are solved in single precision, as the parameters
   // have always been reconstructed.
   TMatrixF normal(nbx, nbx);
   TMatrixF rhs(nbx, 1);
   for (int i = 0; i < nbx; ++i) {
      rhs(i, 0) = static_cast<Float_t>(B[i]);
      for (int j = 0; j < nbx; ++j)
         normal(i, j) = static_cast<Float_t>(A[i][j]);
   }
   normal.Invert();
   TMatrixF solution(normal, TMatrixF::kMult, rhs);
   for (int i = 0; i < nbx; ++i)
      parx[i] = solution(i, 0);

   chi2 = 0;
   for (int k = 0; k < nbm; ++k) {
      double model = 0;
      for (int j = 0; j < nbx; ++j)
         model += coeff[k][j] * parx[j];
      const double pull = (varm[k] - model) / erm[k];
      chi2 += pull * pull;
   }
   return 0;
}

int tolvenreco::vertical_rec(int, double *data_tolven, double *deform_param, double &chi2)
{
   for (int i = 0; i < 4; ++i) {
      dym[i] = data_tolven[i];
      dzm[i] = data_tolven[4 + i];
      dgm[i] = data_tolven[8 + i];
      dam[i] = data_tolven[12 + i];
   }
   int n = 0;
   double Sx = 0, Sy = 0, Sz = 0, Sr = 0;
   for (int i = 0; i < 4; ++i) {
      // A NaN in these three readings fails the comparison, so that sensor is left out too.
      if (std::fabs(dym[i]) < 10 && std::fabs(dzm[i]) < 10 && dgm[i] > -0.5) {
         ++n;
         Sz += dym[i];
         Sx += dzm[i];
         Sy += 1000 * dgm[i];
         Sr += dam[i];
      }
   }
   chi2 = -9999;
   if (n > 0) {
      Sx /= n;
      Sy /= n;
      Sz /= n;
      Sr /= n;
      // Grows as sensors drop out: 1 with all four, 2 with two, 4 with one.
      chi2 = 4.0 / n;
   }
   // Clears 16 entries, one more than the in-plane branch writes. With no sensor accepted they all
   // stay 0, and chi2 of -9999 is the only sign.
   for (int i = 0; i < 16; ++i)
      deform_param[i] = 0;
   deform_param[0] = Sx;
   deform_param[1] = Sy;
   deform_param[2] = Sz;
   deform_param[5] = Sr;
   return 0;
}
