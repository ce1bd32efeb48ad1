#ifndef QUORVEL_CHANNELPLOT_H
#define QUORVEL_CHANNELPLOT_H
// Placeholder: the real class is being written.
#include "Rtypes.h"

class ChannelPlot {
public:
   ChannelPlot() {}
   virtual ~ChannelPlot() {}
   ClassDef(ChannelPlot, 0)
};

#endif
