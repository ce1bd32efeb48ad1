/*
 * Holds only the ClassImp line that ROOT uses for ChannelPlot.
 */
#include "ChannelPlot.h"

ClassImp(ChannelPlot);
