#include "tolvenreco.h"

ClassImp(tolvenreco);
