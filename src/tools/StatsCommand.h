#ifndef QUORVEL_STATSCOMMAND_H
#define QUORVEL_STATSCOMMAND_H
// `./quorvel stats`: the channel statistics of files and directories of
// slices, as one table (and CSV), without a panel.

namespace quorvel {

// argv[1] is "stats"; returns the exit status.
int RunStatsCommand(int argc, char **argv);

} // namespace quorvel

#endif
