#include "tempa.h"
