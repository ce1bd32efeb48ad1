#ifndef QUORVELMYSQLROW_H
#define QUORVELMYSQLROW_H
// Placeholder: the real class is being written.
#include "TSQLRow.h"

#endif
