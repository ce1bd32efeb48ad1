#include "Macro.h"

ClassImp(Macro);
