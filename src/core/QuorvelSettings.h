#ifndef QUORVEL_SETTINGS_H
#define QUORVEL_SETTINGS_H
// Run-time settings of Quorvel: credentials, directories and output paths.
//
// Read once, on first use, from $QUORVELPATH/quorvel.rc or else ~/.quorvelrc
// (ROOT resource-file format). An environment variable overrides each key.
// Nothing here has a built-in host, user or password.
//
// The two password keys are read from the file as written, without the
// resource format's expansion of "$(NAME)" or "$NAME": only the blanks
// around an unquoted value are dropped, and a value in double quotes is
// taken verbatim between them (for a password that starts or ends with a
// blank). The environment variables are always taken verbatim.

#include <cstddef>
#include <string>

namespace quorvel {
namespace QuorvelSettings {

// Longest value a setting may hold: the panel keeps them in char[100].
constexpr std::size_t kMaxValueLength = 99;

struct Credentials {
   char host[100];
   char user[100];
   char password[100];
};

const Credentials &Main(); // Quorvel.Main.* / QUORVEL_MAIN_*
const Credentials &Irvo(); // Quorvel.Irvo.* / QUORVEL_IRVO_*
bool MainSSL();            // Quorvel.Main.SSL / QUORVEL_MAIN_SSL
bool IrvoSSL();            // Quorvel.Irvo.SSL / QUORVEL_IRVO_SSL

// The texts returned below belong to the settings and stay valid until the
// next Reload().

// Working directory: $QUORVELPATH, or "." (with one warning) when unset.
const char *Path();
// Path() + "/" + sub, e.g. WorkPath("data/tree_temporary.dat").
std::string WorkPath(const std::string &sub);

const char *MonitorDir();   // calibration files, default $QUORVELPATH/monitor
const char *IrvoPlotFile(); // default $QUORVELPATH/plots/irvo_macro1.ps

// The file the settings were read from, empty if none.
const char *SourceFile();

// Seconds an extraction may take before it is stopped; 0: no limit.
// Quorvel.ExtractTimeout / QUORVEL_EXTRACT_TIMEOUT, default 1800.
int ExtractTimeout();

// Connections an extraction reads its window over, each a part of the
// window in time, the parts appended in time order; 1 (the default) reads
// it over one. Quorvel.ExtractConnections / QUORVEL_EXTRACT_CONNECTIONS, at
// most kMostExtractConnections.
constexpr int kMostExtractConnections = 16;
int ExtractConnections();

// Seconds between two updates of a followed tree, 1 or more.
// Quorvel.FollowSeconds / QUORVEL_FOLLOW_SECONDS, default 60 (also for 0).
int FollowSeconds();

// Threads that compress the merged tree's baskets (ROOT's implicit
// multi-threading while the merge fills it): 0 for ROOT's own choice, 1 for
// none. Quorvel.MergeThreads / QUORVEL_MERGE_THREADS, default 0.
int MergeThreads();

// Which files the macros and the merge write for their pages: the
// PostScript files, the readable PDF reports beside them, or both.
// Quorvel.Reports / QUORVEL_REPORTS: "ps", "pdf" or "both" (the default).
struct ReportOutputs {
   bool ps = true;
   bool pdf = true;
};
ReportOutputs Reports();

// Says that no database host is configured and where it was looked for:
// the settings files tried (and the one read) and the variables.
std::string NoHostMessage();

// Forget everything read so far; the next call reads afresh. For tests and
// for users who edit their settings file inside a running session.
void Reload();

} // namespace QuorvelSettings
} // namespace quorvel

// The name the settings have always been reached by, outside the library too.
namespace QuorvelSettings = quorvel::QuorvelSettings;

#endif
