#ifndef QUORVEL_QUORVEL_H
#define QUORVEL_QUORVEL_H
// The library's interface for programs and scripts, in namespace quorvel:
// one request, one result per operation, no panel and no terminal.
//
//    #include "Quorvel.h"
//    quorvel::ExtractResult r = quorvel::Extract({2, "2004-07-01 00:00", "2004-07-02 00:00"});
//    if (!r) { std::puts(r.Reason().c_str()); return 1; }
//    std::unique_ptr<TTree> tree = std::move(r.Value().tree);
//
// A ROOT session needs no include: the rootmap loads the library and these
// declarations on the first use of a name of the namespace.

#include "ChannelStatistics.h"
#include "Extract.h"
#include "Frame.h"
#include "Merge.h"
#include "Result.h"
#include "Statistics.h"

#endif
