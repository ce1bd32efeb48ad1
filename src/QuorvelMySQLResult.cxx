#include "QuorvelMySQLResult.h"
