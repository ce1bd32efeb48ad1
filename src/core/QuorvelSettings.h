#ifndef QUORVEL_SETTINGS_H
#define QUORVEL_SETTINGS_H
// Run-time settings of Quorvel: credentials, directories and output paths.
//
// Read once, on first use, from $QUORVELPATH/quorvel.rc or else ~/.quorvelrc
// (ROOT resource-file format). An environment variable overrides each key.
// Nothing here has a built-in host, user or password.

#include <string>

namespace QuorvelSettings {

// Longest value a setting may hold: the panel keeps them in char[100].
constexpr std::size_t kMaxValueLength = 99;

struct Credentials {
   char host[100];
   char user[100];
   char password[100];
};

const Credentials &Main();   // Quorvel.Main.* / QUORVEL_MAIN_*
const Credentials &Irvo();   // Quorvel.Irvo.* / QUORVEL_IRVO_*
bool MainSSL();              // Quorvel.Main.SSL / QUORVEL_MAIN_SSL
bool IrvoSSL();              // Quorvel.Irvo.SSL / QUORVEL_IRVO_SSL

// Working directory: $QUORVELPATH, or "." (with one warning) when unset.
const char *Path();
// Path() + "/" + sub, e.g. WorkPath("data/tree_temporary.dat").
std::string WorkPath(const std::string &sub);

const char *MonitorDir();    // calibration files, default $QUORVELPATH/monitor
const char *IrvoPlotFile();  // default $QUORVELPATH/plots/irvo_macro1.ps

// The file the settings were read from, empty if none.
const char *SourceFile();

// Forget everything read so far; the next call reads afresh. For tests and
// for users who edit their settings file inside a running session.
void Reload();

} // namespace QuorvelSettings

#endif
