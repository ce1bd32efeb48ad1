#ifndef QUORVELMYSQLRESULT_H
#define QUORVELMYSQLRESULT_H
// Placeholder: the real class is being written.
#include "TSQLResult.h"

#endif
