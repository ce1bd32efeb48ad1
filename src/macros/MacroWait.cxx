#include "MacroWait.h"

#include "TSystem.h"

#include <cstdio>

namespace quorvel {

int MacroWait::Key()
{
   // The page just drawn is shown only when the GUI handles its events; the
   // read below blocks them, so let them through first.
   if (gSystem)
      gSystem->ProcessEvents();
   std::fflush(stdout);
   return std::getchar();
}

} // namespace quorvel
