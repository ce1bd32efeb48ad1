#ifndef QUORVEL_TEMPA_H
#define QUORVEL_TEMPA_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class tempa {
public:
   tempa() {}
   ~tempa() {}
};

#endif
