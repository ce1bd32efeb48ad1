/*
 * Defines QuorvelMySQLRegister with an empty body, so calling it changes nothing.
 */
#include "QuorvelMySQLServer.h"

void QuorvelMySQLRegister() {}
