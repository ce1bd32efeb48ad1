#ifndef QUORVEL_TIMEGRAPH_H
#define QUORVEL_TIMEGRAPH_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class TimeGraph {
public:
   TimeGraph() {}
   virtual ~TimeGraph() {}
   ClassDef(TimeGraph, 0)
};

#endif
