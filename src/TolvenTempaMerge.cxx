/*
 * Defines RunTolvenTempaMerge with an empty body; the canvas pointer stays untouched.
 */
#include "TolvenTempaMerge.h"

void RunTolvenTempaMerge(TCanvas *&)
{
}
