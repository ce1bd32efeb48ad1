#ifndef QUORVEL_STDOUTCAPTURE_H
#define QUORVEL_STDOUTCAPTURE_H
// What a piece of code prints on standard output, kept instead of shown, so
// that it can be shown later in its place among other lines. The capture is
// of the process's standard output (descriptor 1): while it runs no other
// thread may print.

#include <functional>
#include <string>

namespace quorvel {

// Runs print with the standard output going into a temporary file and puts
// what it wrote into *text. False, with print not run, when the output
// cannot be redirected (no temporary file, no descriptor left).
bool CaptureStdout(const std::function<void()> &print, std::string *text);

// Writes text to the standard output as it was captured.
void ShowCaptured(const std::string &text);

} // namespace quorvel

#endif
