/*
 * Gives one test process its private surroundings: a MariaDB server, a ROOT application on the
 * display, captured output, scratch directories and shell helpers. The first Register() call forks
 * a reaper that listens on a pipe, and temporary directories and server processes are announced to
 * it. At a normal exit StopAll() stops the server and closes the pipe; if the process dies, the
 * kernel closes it, and in both cases the reaper then works through its list. Database() starts
 * the server on demand and keeps it in gDb, and the SQL helpers reach it by running the server
 * tool through Shell().
 */
#include "QuorvelTest.h"
#include "QuorvelSettings.h"

#include "TApplication.h"
#include "TROOT.h"
#include "TSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quorvel_test {

namespace {

// ---- reaper: cleans up services and directories if this process dies ------
int gReaperFd = -1;
pid_t gReaperPid = 0;

void ReaperMain(int rfd)
{
   std::vector<pid_t> pids;
   std::vector<std::string> dirs;
   std::string buf;
   char chunk[512];
   ssize_t n;
   // Blocks until the last write end of the pipe is closed, so nothing is killed or removed while
   // the test process still holds it.
   while ((n = read(rfd, chunk, sizeof chunk)) > 0)
      buf.append(chunk, n);
   std::istringstream in(buf);
   std::string kind, arg;
   while (in >> kind && std::getline(in >> std::ws, arg)) {
      if (kind == "pid")
         pids.push_back(std::atoi(arg.c_str()));
      else if (kind == "dir")
         dirs.push_back(arg);
   }
   for (pid_t p : pids)
      kill(p, SIGTERM);
   // Up to 50 waits of 0.1 s give the processes about five seconds to end before SIGKILL. The
   // directories go last, when their users have been told to stop.
   for (int i = 0; i < 50; ++i) {
      bool alive = false;
      for (pid_t p : pids)
         alive |= (kill(p, 0) == 0);
      if (!alive)
         break;
      usleep(100000);
   }
   for (pid_t p : pids)
      kill(p, SIGKILL);
   for (const auto &d : dirs) {
      std::string cmd = "rm -rf '" + d + "'";
      if (system(cmd.c_str())) {
      }
   }
   // Leaves without running exit handlers or static destructors copied from the test process by
   // fork().
   _exit(0);
}

void StopAll();

// Sends the reaper one line such as "pid 4242" or "dir /tmp/quorvel-t-ab12cd", starting it on the
// first call. The argument runs to the end of the line, so it may hold blanks but no newline.
void Register(const std::string &kind, const std::string &arg)
{
   if (gReaperFd < 0) {
      int fds[2];
      if (pipe(fds) != 0)
         throw std::runtime_error("pipe failed");
      fflush(nullptr);
      pid_t p = fork();
      if (p == 0) {
         // Were the reaper to keep its own copy of the write end, its read() would never see the
         // end of the pipe.
         close(fds[1]);
         setsid(); // survive signals sent to the test's process group
         ReaperMain(fds[0]);
      }
      close(fds[0]);
      // Programs started by exec must not inherit the write end, or the reaper would wait for them
      // as well as for this process.
      fcntl(fds[1], F_SETFD, FD_CLOEXEC);
      gReaperFd = fds[1];
      gReaperPid = p;
      std::atexit(StopAll);
   }
   std::string line = kind + " " + arg + "\n";
   if (write(gReaperFd, line.data(), line.size()) < 0) {
   }
}

std::string TempRoot()
{
   const char *t = std::getenv("QUORVEL_TEST_TMP");
   return t && *t ? t : "/tmp";
}

std::string MakeTempDir(const char *prefix)
{
   std::string tmpl = TempRoot() + "/" + prefix + "-XXXXXX";
   // mkdtemp() replaces the X characters in place, so it needs a writable, NUL-terminated copy.
   std::vector<char> b(tmpl.begin(), tmpl.end());
   b.push_back('\0');
   if (!mkdtemp(b.data()))
      throw std::runtime_error("mkdtemp failed in " + TempRoot());
   return b.data();
}

// Starts argv as a child with its output in the log and an empty standard input. Descriptors 3 to
// 1023 are closed except keepFd, so the child holds no pipe or file of the test by accident. If
// exec fails, the child ends with status 127, as a shell would report it.
pid_t Spawn(const std::vector<std::string> &argv, const std::string &log, int keepFd = -1)
{
   fflush(nullptr);
   pid_t p = fork();
   if (p == 0) {
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
         dup2(fd, 1);
         dup2(fd, 2);
      }
      int nul = open("/dev/null", O_RDONLY);
      dup2(nul, 0);
      for (int i = 3; i < 1024; ++i)
         if (i != keepFd)
            close(i);
      std::vector<char *> a;
      for (const auto &s : argv)
         a.push_back(const_cast<char *>(s.c_str()));
      a.push_back(nullptr);
      execvp(a[0], a.data());
      _exit(127);
   }
   return p;
}

// Works for children of this process only: waitpid() gives 0 while the child runs. Once it has
// ended, this call also reaps it, and later calls get an error, which counts as not alive.
bool Alive(pid_t p)
{
   int st;
   return p > 0 && waitpid(p, &st, WNOHANG) == 0;
}

// Allows about ten seconds (100 waits of 0.1 s) after SIGTERM, then kills. Either way the child is
// reaped on return, by Alive() or by the last waitpid().
void Terminate(pid_t p)
{
   if (p <= 0)
      return;
   kill(p, SIGTERM);
   for (int i = 0; i < 100 && Alive(p); ++i)
      usleep(100000);
   if (Alive(p)) {
      kill(p, SIGKILL);
      int st;
      waitpid(p, &st, 0);
   }
}

MariaDB *gDb = nullptr;

// The server stops before its directory is removed, and the pipe closes last. Waiting for the
// reaper keeps the process from ending before the cleanup has. A server whose Start() threw is not
// in gDb and is left to the reaper.
void StopAll()
{
   if (gDb) {
      gDb->Stop();
      Shell("rm -rf '" + gDb->dataDir + "'");
   }
   if (gReaperFd >= 0) {
      close(gReaperFd);
      gReaperFd = -1;
      int st;
      waitpid(gReaperPid, &st, 0);
   }
}

// Inside single quotes the shell takes all but the quote itself literally, so a quote closes the
// string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string &s)
{
   std::string r = "'";
   for (char c : s)
      r += (c == '\'') ? std::string("'\\''") : std::string(1, c);
   return r + "'";
}

// The project's one tool for private servers: start, users, administrator's
// client, the settings variables a private set-up clears.
std::string ServerToolPath()
{
   return SourceDir() + "/scripts/private-server.sh";
}

std::string ServerTool()
{
   return "bash " + ShellQuote(ServerToolPath());
}

} // namespace

// Clears every settings variable the private set-ups clear (one list, in the
// server tool), so that a user's environment cannot reach into a test.
static void ClearSettingsEnvironment()
{
   std::string names;
   Shell(ServerTool() + " settings-vars", &names);
   for (const std::string &n : Lines(names))
      unsetenv(n.c_str());
}

// Before any test runs: what a test sets itself is its own business.
[[maybe_unused]] static const bool gSettingsEnvironmentCleared = (ClearSettingsEnvironment(), true);

// ---------------------------------------------------------------- display ----
std::string Display()
{
   static std::string display;
   if (!display.empty())
      return display;
   const char *d = std::getenv("DISPLAY");
   if (!d || !*d || gROOT->IsBatch())
      throw std::runtime_error("no display: run this test through tests/harness/with-display.sh (ctest does)");
   display = d;
   if (!gApplication) {
      static int argc = 1;
      static char arg0[] = "quorvel_test";
      static char *argv[] = {arg0, nullptr};
      new TApplication("quorvel_test", &argc, argv);
   }
   ProcessEvents();
   return display;
}

// The 10 ms pause after each round leaves the X server time to answer, so that a later round can
// handle the events that follow from an earlier one.
void ProcessEvents(int rounds)
{
   for (int i = 0; i < rounds; ++i) {
      gSystem->ProcessEvents();
      gSystem->Sleep(10);
   }
}

// ---------------------------------------------------------------- capture ----
Capture::Capture(int fd) : fFd(fd), fSaved(-1), fTmp(-1), fActive(true)
{
   // Text still buffered belongs to the old destination and must leave before the descriptor is
   // redirected.
   fflush(nullptr);
   std::cout.flush();
   std::cerr.flush();
   char name[] = "/tmp/quorvel-capture-XXXXXX";
   fTmp = mkstemp(name);
   // The open descriptor keeps the nameless file alive; it vanishes when fTmp is closed.
   unlink(name);
   fSaved = dup(fd);
   dup2(fTmp, fd);
}

Capture::~Capture()
{
   if (fActive)
      Stop();
}

std::string Capture::Stop()
{
   if (!fActive)
      return "";
   // Flushes while the descriptor still leads to the temporary file; after the dup2() below,
   // buffered text would miss the capture.
   fflush(nullptr);
   std::cout.flush();
   std::cerr.flush();
   dup2(fSaved, fFd);
   close(fSaved);
   fActive = false;
   std::string text;
   // fTmp shares its file offset with the redirected descriptor, so it stands at the end of the
   // captured text and must be rewound.
   lseek(fTmp, 0, SEEK_SET);
   char b[8192];
   ssize_t n;
   while ((n = read(fTmp, b, sizeof b)) > 0)
      text.append(b, n);
   close(fTmp);
   return text;
}

// ---------------------------------------------------------------- tempdir ----
TempDir::TempDir() : fPath(MakeTempDir("quorvel-t"))
{
   Register("dir", fPath);
}
TempDir::~TempDir()
{
   // A process working inside the directory would be left in a removed
   // directory, and every shell it starts after would fail in getcwd().
   char cwd[4096];
   // The added slashes make the prefix test compare whole path components: /tmp/quorvel-t-ab1 does
   // not count as lying inside /tmp/quorvel-t-ab.
   const bool inside = getcwd(cwd, sizeof cwd) && (std::string(cwd) + "/").rfind(fPath + "/", 0) == 0;
   if (inside && chdir(TempRoot().c_str()) != 0)
      std::perror("chdir");
   Shell("rm -rf " + ShellQuote(fPath));
}

// ---------------------------------------------------------------- mariadb ----
std::string MariaDB::Host() const
{
   return "127.0.0.1:" + std::to_string(port);
}

static std::string ServerToolCommand(const MariaDB &db, const std::string &cmd)
{
   return ServerTool() + " " + cmd + " " + ShellQuote(db.dataDir);
}

static std::string ClientCommand(const MariaDB &db, const std::string &database)
{
   std::string cmd = ServerToolCommand(db, "admin");
   if (!database.empty())
      cmd += " " + ShellQuote(database);
   return cmd;
}

// The SQL goes through a file in the data directory, so its quotes and dollar signs never meet the
// shell.
int MariaDB::Exec(const std::string &sql, const std::string &database) const
{
   std::string file = dataDir + "/exec.sql";
   WriteFile(file, sql);
   return Shell(ClientCommand(*this, database) + " < " + ShellQuote(file) + " 2>&1");
}

// The client's exit status is not passed on; use Exec() where success matters.
std::string MariaDB::Query(const std::string &sql, const std::string &database) const
{
   std::string file = dataDir + "/query.sql";
   WriteFile(file, sql);
   std::string out;
   Shell(ClientCommand(*this, database) + " --batch --skip-column-names < " + ShellQuote(file), &out);
   return out;
}

bool MariaDB::Running() const
{
   return Alive(pid);
}

void MariaDB::Stop()
{
   Terminate(pid);
   pid = 0;
}

void MariaDB::Kill()
{
   if (pid > 0) {
      kill(pid, SIGKILL);
      int st;
      waitpid(pid, &st, 0);
   }
   pid = 0;
}

void MariaDB::Start()
{
   if (Running())
      return;
   // The tool becomes the server, so the server stays this process's child.
   std::vector<std::string> argv = {"bash", ServerToolPath(), "run", dataDir, "--"};
   argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
   pid = Spawn(argv, dataDir + "/spawn.log");
   // Registered before the wait below, so the reaper knows the server even if it never answers.
   Register("pid", std::to_string(pid));
   for (int i = 0; i < 600; ++i) {
      if (!Alive(pid))
         throw std::runtime_error("mariadbd exited; see " + dataDir + "/server.log and spawn.log");
      // The port is read only after a ping succeeds. The 600 tries pause 0.1 s each, so giving up
      // takes at least a minute.
      if (Shell(ServerToolCommand(*this, "ping")) == 0) {
         port = std::atoi(ReadFile(dataDir + "/port").c_str());
         return;
      }
      usleep(100000);
   }
   throw std::runtime_error("mariadbd did not answer; see " + dataDir + "/server.log");
}

MariaDB &Database()
{
   if (gDb)
      return *gDb;
   auto *db = new MariaDB;
   db->dataDir = MakeTempDir("quorvel-db");
   Register("dir", db->dataDir);
   db->socket = db->dataDir + "/mariadbd.sock";
   db->Start();
   gDb = db;
   std::string out;
   if (Shell(ServerToolCommand(*db, "user") + " " + db->user + " --all", &out) != 0)
      throw std::runtime_error("could not create the test user: " + out);
   db->password = out.substr(0, out.find('\n'));
   return *gDb;
}

std::string FreshDatabase(const std::string &name)
{
   return "DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + "; USE " + name + ";";
}

const char *const kThreeTemps = " CREATE TABLE temps (since_t BIGINT UNSIGNED, seqnr INT, stime INT, T00 DOUBLE);"
                                " INSERT INTO temps VALUES (1, 1, 1719835210, 20.5), (2, 2, 1719835220, 21.5),"
                                " (3, 3, 1719835230, 22.5);";

// The SQL is built by a callback, so nothing is composed or sent once the key is marked done. Only
// status 0 marks it.
int PrepareDatabase(const std::string &name, const std::function<std::string()> &tables)
{
   static std::set<std::string> done;
   if (done.count(name))
      return 0;
   const int status = Database().Exec(tables());
   if (status == 0)
      done.insert(name);
   return status;
}

// Clearing comes before setting, as it could wipe the new values, and Reload() comes last so that
// it sees them.
void UseDatabaseSettings()
{
   MariaDB &db = Database();
   ClearSettingsEnvironment();
   for (const char *set : {"MAIN", "IRVO"}) {
      std::string p = std::string("QUORVEL_") + set + "_";
      setenv((p + "HOST").c_str(), db.Host().c_str(), 1);
      setenv((p + "USER").c_str(), db.user.c_str(), 1);
      setenv((p + "PASSWORD").c_str(), db.password.c_str(), 1);
   }
   QuorvelSettings::Reload();
}

// ---------------------------------------------------------------- files ------
bool WriteFile(const std::string &path, const std::string &text)
{
   std::string dir = path.substr(0, path.find_last_of('/'));
   // A path without a slash makes find_last_of() return npos, so dir equals path and no directory
   // is made; "a/b.txt" gives "a".
   if (!dir.empty() && dir != path)
      gSystem->mkdir(dir.c_str(), kTRUE);
   std::ofstream f(path, std::ios::binary);
   f << text;
   return bool(f);
}

// A file that cannot be opened reads as an empty string; ask FileExists() to tell the two apart.
std::string ReadFile(const std::string &path)
{
   std::ifstream f(path, std::ios::binary);
   std::stringstream s;
   s << f.rdbuf();
   return s.str();
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string &text)
{
   std::vector<std::string> r;
   std::istringstream in(text);
   std::string l;
   while (std::getline(in, l))
      r.push_back(l);
   return r;
}

bool FileExists(const std::string &path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0;
}

std::string SourceDir()
{
   const char *s = std::getenv("QUORVEL_SOURCE_DIR");
   return s ? s : ".";
}

std::string BinaryDir()
{
   const char *s = std::getenv("QUORVEL_BINARY_DIR");
   return s ? s : ".";
}

// Returns -1 if the command cannot be started or does not exit normally, for instance on a signal.
// Standard error is collected only if the command itself redirects it.
int Shell(const std::string &cmd, std::string *out)
{
   fflush(nullptr);
   FILE *p = popen(cmd.c_str(), "r");
   if (!p)
      return -1;
   char b[4096];
   size_t n;
   std::string text;
   while ((n = fread(b, 1, sizeof b, p)) > 0)
      text.append(b, n);
   int st = pclose(p);
   if (out)
      *out = text;
   return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

} // namespace quorvel_test
