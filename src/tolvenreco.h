#ifndef QUORVEL_TOLVENRECO_H
#define QUORVEL_TOLVENRECO_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class tolvenreco {
public:
   tolvenreco() {}
   virtual ~tolvenreco() {}
   ClassDef(tolvenreco, 0)
};

#endif
