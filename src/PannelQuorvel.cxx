/*
 * Holds only the ClassImp line that ROOT uses for PannelQuorvel.
 */
#include "PannelQuorvel.h"

ClassImp(PannelQuorvel);
