#ifndef QUORVEL_TREEMAKER_H
#define QUORVEL_TREEMAKER_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class TreeMaker {
public:
   TreeMaker() {}
   virtual ~TreeMaker() {}
   ClassDef(TreeMaker, 0)
};

#endif
