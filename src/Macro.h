#ifndef QUORVEL_MACRO_H
#define QUORVEL_MACRO_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class Macro {
public:
   Macro() {}
   virtual ~Macro() {}
   ClassDef(Macro, 0)
};

#endif
