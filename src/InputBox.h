#ifndef QUORVEL_INPUTBOX_H
#define QUORVEL_INPUTBOX_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class InputBox {
public:
   InputBox() {}
   virtual ~InputBox() {}
   ClassDef(InputBox, 0)
};

#endif
