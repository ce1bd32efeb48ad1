#ifndef QUORVEL_EXTRACTCOMMAND_H
#define QUORVEL_EXTRACTCOMMAND_H
// `./quorvel extract`: a data type's table over a window into a tree file,
// or a long window into a directory of slice files extracted several at
// once (see WindowSlices.h for their names and what makes one whole).

namespace quorvel {

// argv[1] is "extract"; returns the exit status.
int RunExtractCommand(int argc, char **argv);

} // namespace quorvel

#endif
