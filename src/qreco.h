#ifndef QUORVEL_QRECO_H
#define QUORVEL_QRECO_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class qreco {
public:
   qreco() {}
   virtual ~qreco() {}
   ClassDef(qreco, 0)
};

#endif
