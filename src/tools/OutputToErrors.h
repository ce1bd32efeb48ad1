#ifndef QUORVEL_OUTPUTTOERRORS_H
#define QUORVEL_OUTPUTTOERRORS_H
// Standard output goes to standard error while it lives: the lines an
// extraction prints on its way (calibration files, query, tree summary)
// would bury a batch command's own report.

#include <cstdio>
#include <unistd.h>

namespace quorvel {

class OutputToErrors {
public:
   OutputToErrors() : fSaved((std::fflush(stdout), dup(1))) { dup2(2, 1); }
   ~OutputToErrors()
   {
      std::fflush(stdout);
      dup2(fSaved, 1);
      close(fSaved);
   }
   OutputToErrors(const OutputToErrors &) = delete;
   OutputToErrors &operator=(const OutputToErrors &) = delete;

private:
   int fSaved;
};

} // namespace quorvel

#endif
