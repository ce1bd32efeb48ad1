#ifndef QUORVEL_CHANNELBROWSEROPENER_H
#define QUORVEL_CHANNELBROWSEROPENER_H
// The alignment macros open the channel browser, a window of the stage above
// them. The window stage installs the opener when the library loads, so that
// the pages never include a window header.

class TTree;

namespace quorvel {

// Opens a browser window on the tree (not owned); the window deletes itself
// when the user closes it.
using ChannelBrowserOpener = void (*)(TTree *tree);

void SetChannelBrowserOpener(ChannelBrowserOpener opener);

// False when no window stage has installed an opener.
bool OpenChannelBrowser(TTree *tree);

} // namespace quorvel

#endif
