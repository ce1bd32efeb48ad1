#include "QuorvelMySQLRow.h"
