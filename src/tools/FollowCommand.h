#ifndef QUORVEL_FOLLOWCOMMAND_H
#define QUORVEL_FOLLOWCOMMAND_H
// `./quorvel follow`: a data type's table followed without a panel, the plot
// of an expression rewritten as a PNG file at every update.

namespace quorvel {

// argv[1] is "follow"; returns the exit status.
int RunFollowCommand(int argc, char **argv);

} // namespace quorvel

#endif
