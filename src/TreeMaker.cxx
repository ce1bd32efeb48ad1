#include "TreeMaker.h"

ClassImp(TreeMaker);
