#ifndef QUORVEL_TERMINALTEXT_H
#define QUORVEL_TERMINALTEXT_H
// Text from a file (a stored record, names of channels or files) made safe to
// write to a terminal: it can neither move the cursor, clear the screen,
// retitle the window nor overwrite a line it follows.
//
//    std::printf("query: %s\n", quorvel::TerminalText(r.query).c_str());

#include <string>

namespace quorvel {

enum class Escaping {
   kReadable, // for reading: valid UTF-8 stays as it is
   // For text the user must approve (SQL from a file): also a backslash
   // doubled and every byte outside printable ASCII as \xHH, so that what is
   // shown stands for exactly one text.
   kExact
};

// `s` with everything a terminal would act on written as an escape: the
// controls below blank and DEL as \t, \n, \r or \x1b, the C1 controls
// (U+0080 to U+009F) as \u009b, bytes that are not UTF-8 as \xff. Other
// text stays as it is, within what `escaping` allows.
std::string TerminalText(const std::string &s, Escaping escaping = Escaping::kReadable);

} // namespace quorvel

#endif
