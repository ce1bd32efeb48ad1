#ifndef QUORVEL_TOLVEN_H
#define QUORVEL_TOLVEN_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class tolven {
public:
   tolven() {}
   virtual ~tolven() {}
   ClassDef(tolven, 0)
};

#endif
