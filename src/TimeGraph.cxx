#include "TimeGraph.h"

ClassImp(TimeGraph);
