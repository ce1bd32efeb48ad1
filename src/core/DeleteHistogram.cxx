/*
 * Each deletion takes the histogram off its directory's list, so the repeated lookup reaches the
 * next one.
 */
#include "DeleteHistogram.h"

#include "TDirectory.h"
#include "TH1.h"
#include "TList.h"

namespace quorvel {

void DeleteHistogram(const char *name)
{
   if (!gDirectory || !gDirectory->GetList())
      return;
   while (auto *h = dynamic_cast<TH1 *>(gDirectory->GetList()->FindObject(name)))
      delete h;
}

} // namespace quorvel
