#ifndef QUORVELMYSQLSERVER_H
#define QUORVELMYSQLSERVER_H
// Placeholder: the real class is being written.
#include "TSQLServer.h"

void QuorvelMySQLRegister();

#endif
