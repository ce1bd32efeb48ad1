#ifndef QUORVEL_MERGECOMMAND_H
#define QUORVEL_MERGECOMMAND_H
// `./quorvel merge`: the alignment and temperature merge of two files
// without a panel, printing where its files went and the averages.

namespace quorvel {

// argv[1] is "merge"; returns the exit status: 0 merged, 1 refused (the
// reason on standard error), 2 bad usage.
int RunMergeCommand(int argc, char **argv);

} // namespace quorvel

#endif
