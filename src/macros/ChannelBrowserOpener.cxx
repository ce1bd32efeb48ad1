#include "ChannelBrowserOpener.h"

namespace quorvel {

namespace {
// Constant-initialised: an opener installed by another file's static
// initialiser is never overwritten by this one.
ChannelBrowserOpener gOpener = nullptr;
} // namespace

void SetChannelBrowserOpener(ChannelBrowserOpener opener)
{
   gOpener = opener;
}

bool OpenChannelBrowser(TTree *tree)
{
   if (!gOpener)
      return false;
   gOpener(tree);
   return true;
}

} // namespace quorvel
