#ifndef QUORVEL_TEST_H
#define QUORVEL_TEST_H
// Test harness: real services for the tests of one process.
//
// Every test process runs under with-display.sh, which gives it a private
// Xvfb (ROOT must see the display when it loads). Display() creates the ROOT
// application on it. Database() starts a private MariaDB server on first
// use; it lives until the process ends, and a reaper process removes it even
// when the test process crashes or is killed.

#include <functional>
#include <string>
#include <vector>

// QUORVEL_ASAN: defined in a build with the address sanitizer, for the few
// tests it cannot run.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ASAN 1
#endif
#endif

namespace quorvel_test {

// Creates the ROOT application (once per process) so that gClient exists on
// the private display. Returns the display name.
std::string Display();

// Lets the GUI handle what is queued (map, expose, configure events).
void ProcessEvents(int rounds = 5);

// Captures what the process writes on a file descriptor (1 or 2), including
// what ROOT and C stdio write.
class Capture {
public:
   explicit Capture(int fd = 1);
   ~Capture();
   std::string Stop(); // ends the capture and returns the text
private:
   int fFd, fSaved, fTmp;
   bool fActive;
};

// A fresh directory under the test temp root, removed at destruction.
class TempDir {
public:
   TempDir();
   ~TempDir();
   const std::string &Path() const { return fPath; }
   std::string operator/(const std::string &sub) const { return fPath + "/" + sub; }

private:
   std::string fPath;
};

struct MariaDB {
   std::string dataDir; // private data directory
   std::string socket;  // unix socket path
   int port = 0;        // TCP port on 127.0.0.1
   int pid = 0;         // server process
   std::string user = "quorvel_test";
   std::string password; // fresh for every server
   // Further server options for the next Start() (e.g. --ssl-cert=...).
   std::vector<std::string> extraArgs;

   // "127.0.0.1:PORT", the host part of a mysql:// URL.
   std::string Host() const;
   // Runs SQL as the server's administrator; returns the client's exit status.
   int Exec(const std::string &sql, const std::string &database = "") const;
   // Runs SQL and returns what the client printed (batch, no column names).
   std::string Query(const std::string &sql, const std::string &database = "") const;
   // Stops the server (tests of a server going away); Start() brings it back.
   void Stop();
   void Kill(); // SIGKILL, as a crash would
   void Start();
   bool Running() const;
};

// The process's server, started on first use with user and password created.
MariaDB &Database();

// SQL that drops and creates the database `name` and makes it the current one.
std::string FreshDatabase(const std::string &name);
// SQL for a table "temps" (since_t, seqnr, stime, T00) of three readings, at
// 12:00:10, :20 and :30 UTC on 2024-07-01, in the current database.
extern const char *const kThreeTemps;
// Runs the SQL that `tables` returns on the process's server, once per
// process for the key `name` (a database, or the first of several): the
// tests of one file share their tables, and a failed run is tried again by
// the next caller. Returns the client's exit status, 0 when already done.
int PrepareDatabase(const std::string &name, const std::function<std::string()> &tables);

// Clears the settings variables, sets QUORVEL_MAIN_HOST/USER/PASSWORD (and
// the Irvo set) to the test server and reloads the settings.
void UseDatabaseSettings();

// Writes text to a file (creating directories); returns false on failure.
bool WriteFile(const std::string &path, const std::string &text);
std::string ReadFile(const std::string &path);
std::vector<std::string> Lines(const std::string &text);
bool FileExists(const std::string &path);

// Source and build directories of the project (from the test environment).
std::string SourceDir();
std::string BinaryDir();

// Runs a shell command, returns its exit status; output into *out if given.
int Shell(const std::string &cmd, std::string *out = nullptr);

} // namespace quorvel_test

#endif
