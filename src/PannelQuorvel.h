#ifndef QUORVEL_PANNELQUORVEL_H
#define QUORVEL_PANNELQUORVEL_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class PannelQuorvel {
public:
   PannelQuorvel() {}
   virtual ~PannelQuorvel() {}
   ClassDef(PannelQuorvel, 0)
};

#endif
