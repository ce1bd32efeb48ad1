#ifndef QUORVEL_ERRORLEVELGUARD_H
#define QUORVEL_ERRORLEVELGUARD_H
// Raises ROOT's message threshold (gErrorIgnoreLevel) for a scope and puts
// the previous one back at its end, also when the scope is left early.

#include "TError.h"

#include <algorithm>

namespace quorvel {

class ErrorLevelGuard {
public:
   // Messages below level are not shown while the guard lives; a threshold
   // already higher stays.
   explicit ErrorLevelGuard(Int_t level) : fSaved(gErrorIgnoreLevel) { gErrorIgnoreLevel = std::max(fSaved, level); }
   ~ErrorLevelGuard() { gErrorIgnoreLevel = fSaved; }
   ErrorLevelGuard(const ErrorLevelGuard &) = delete;
   ErrorLevelGuard &operator=(const ErrorLevelGuard &) = delete;

private:
   Int_t fSaved;
};

} // namespace quorvel

#endif
