/*
 * Answers each reconstruction call with a constant 0; only inplane_rec writes an output, zeroing
 * chi2.
 */
#include "tolvenreco.h"

ClassImp(tolvenreco);

tolvenreco::tolvenreco() : idold(-9999) {}

int tolvenreco::inplane_rec(int, double *, double *, double &chi2)
{
   chi2 = 0;
   return 0;
}
int tolvenreco::inplane_geometry(int) { return 0; }
int tolvenreco::choose_parameters() { return 0; }
int tolvenreco::inplane_init(int) { return 0; }
int tolvenreco::rec_inplane(int) { return 0; }
int tolvenreco::solvek(int, int, double &) { return 0; }
// Unlike inplane_rec, leaves its double reference unwritten, so callers must initialise it.
int tolvenreco::vertical_rec(int, double *, double *, double &) { return 0; }
