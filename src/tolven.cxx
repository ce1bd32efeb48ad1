#include "tolven.h"

ClassImp(tolven);
