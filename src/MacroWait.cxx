/*
 * Flushes pending output, then blocks for one character of standard input.
 */
#include "MacroWait.h"

#include <cstdio>

int MacroWait::Key()
{
   std::fflush(stdout);
   return std::getchar();
}
