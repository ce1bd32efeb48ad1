/*
 * Switches ROOT's implicit multi-threading on in the constructor and off in End(), where fStarted
 * limits the switch-off to a pool this object started. End() clears both flags, so the
 * destructor's second call does nothing.
 */
#include "ImplicitMTScope.h"

#include "TROOT.h"

namespace quorvel {

ImplicitMTScope::ImplicitMTScope(int threads)
{
   if (threads == 1)
      return;
   if (!ROOT::IsImplicitMTEnabled()) {
      ROOT::EnableImplicitMT(threads > 1 ? unsigned(threads) : 0u);
      fStarted = ROOT::IsImplicitMTEnabled();
   }
   fActive = ROOT::IsImplicitMTEnabled();
}

ImplicitMTScope::~ImplicitMTScope()
{
   End();
}

void ImplicitMTScope::End()
{
   if (fStarted)
      ROOT::DisableImplicitMT();
   fStarted = false;
   fActive = false;
}

} // namespace quorvel
