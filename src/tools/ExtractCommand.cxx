/*
 * Extracts a data type's table over a time window, either into one tree file in this process or
 * into a directory of slice files filled by worker copies of the program. RunExtractCommand reads
 * the words and chooses between the single file, the sliced run and the worker's side of a sliced
 * run. A sliced run plans its slices, checks the directory, sets aside the slices already whole
 * and then hands the rest out, one per worker at a time. Its counters are shared by these steps,
 * so the order matters. The parent counts a slice as done once it has read the file back, not on
 * the worker's word.
 */
#include "ExtractCommand.h"

#include "ChildProcesses.h"
#include "Extract.h"
#include "ExtractionPresets.h"
#include "FileReplacement.h"
#include "LastErrorCapture.h"
#include "OutputToErrors.h"
#include "TerminalText.h"
#include "TimeWindow.h"
#include "TreeFileWriter.h"
#include "WindowSlices.h"

#include "TSystem.h"
#include "TTree.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quorvel {

namespace {

const char *kUsage =
   "usage: quorvel extract --type N --from T --to T [--fields F] [--cut C] --out FILE.root\n"
   "       quorvel extract --type N --from T --to T [--fields F] [--cut C] --out DIR --slices K [--by days|hours:H]\n"
   "  the table of data type N (0 to 4) from T to T (local \"YYYY-MM-DD hh:mm[:ss]\" or UNIX seconds) into\n"
   "  FILE.root, its tree as Save Tree writes it; with --slices one file per local day (or per H hours) in DIR,\n"
   "  K extracted at once. A slice file already whole is kept: the same command again resumes a run that\n"
   "  failed or was stopped.\n";

// An interrupted sliced run returns a fourth kind of status, 128 plus the signal (see Summary).
enum { kOk = 0, kFailed = 1, kBadUsage = 2 };
constexpr int kMaxParallel = 32;
constexpr int kHoursPerDay = 24;
const char *kPrefix = "quorvel extract: ";

// Values stay text until RunExtractCommand converts them; an empty string stands for an option not
// given.
struct ExtractOptions {
   std::string type, from, to, fields = "*", cut, out, slices, by = "days";
   // "stdin": a worker of a sliced run, whose slices come on standard input
   // (see ServeSlices); not for users.
   std::string jobs;
};

const struct {
   const char *name;
   std::string ExtractOptions::*value;
} kOptions[] = {
   {"--type", &ExtractOptions::type},     {"--from", &ExtractOptions::from},     {"--to", &ExtractOptions::to},
   {"--fields", &ExtractOptions::fields}, {"--cut", &ExtractOptions::cut},       {"--out", &ExtractOptions::out},
   {"--slices", &ExtractOptions::slices}, {"--by", &ExtractOptions::by},       {"--jobs", &ExtractOptions::jobs},
};

// Options come in pairs of name and value; of an option given twice, the last value holds.
bool Parse(int argc, char **argv, ExtractOptions &o)
{
   // The program and "extract" are two words and each option adds two, so an odd count means a
   // name without its value.
   if (argc % 2 != 0)
      return false;
   for (int i = 2; i + 1 < argc; i += 2) {
      bool known = false;
      for (const auto &option : kOptions)
         if (!std::strcmp(argv[i], option.name)) {
            o.*option.value = argv[i + 1];
            known = true;
         }
      if (!known)
         return false;
   }
   const bool window = !o.from.empty() && !o.to.empty();
   // An ordinary run needs both ends of the window. A worker is refused if it is given both,
   // because each of its tasks brings its own.
   return !o.type.empty() && !o.out.empty() && (o.jobs.empty() ? window : o.jobs == "stdin" && !window);
}

// Decimal digits only, with an optional minus sign.
bool IsInteger(const std::string &text)
{
   // An empty text reads as '\0' here and then fails the size test, as does a lone "-". At most 18
   // digits are let through, which keeps std::stoll from throwing on overflow.
   const std::size_t digits = text[0] == '-' ? 1 : 0;
   return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos &&
          text.size() - digits < 19;
}

// *value is written even for a number out of range, so callers must not use it after false.
bool ReadInt(const std::string &text, int lowest, int highest, int *value)
{
   if (!IsInteger(text))
      return false;
   const long long v = std::stoll(text);
   *value = static_cast<int>(v);
   // The range is tested on the wide value: 4294967297 would become 1 as an int, but is refused
   // here.
   return v >= lowest && v <= highest;
}

WindowEnd ReadEnd(const std::string &text)
{
   // A bare number is taken as seconds, so "2024" is 2024 seconds after the epoch and not a year.
   // Any other text goes to WindowEnd as it is.
   return IsInteger(text) ? WindowEnd(std::stoll(text)) : WindowEnd(text);
}

// "days" is 24 hours a slice; "hours:H", H.
bool ReadSliceHours(const std::string &by, int *hours)
{
   if (by == "days") {
      *hours = kHoursPerDay;
      return true;
   }
   // "hours:6" leaves "6" after the six characters of the prefix. H runs from 1 to 24, and
   // "hours:24" gives the same length as "days".
   return by.rfind("hours:", 0) == 0 && ReadInt(by.substr(6), 1, kHoursPerDay, hours);
}

int Refuse(const std::string &why)
{
   std::fprintf(stderr, "%s%s\n", kPrefix, TerminalText(why).c_str());
   return kFailed;
}

// The entries written to `out`, or why none were.
Result<long long> ExtractFile(const ExtractRequest &request, const std::string &out)
{
   // The lambda ends the life of `quiet` as soon as Extract returns, while the result lives on.
   ExtractResult r = [&] {
      OutputToErrors quiet;
      return Extract(request);
   }();
   if (!r)
      return Result<long long>::Refused(r.Reason());
   // The tree still belongs to r, which must therefore live until the entries are counted at the
   // end.
   TTree *tree = r.Value().tree.get();
   // Set up before the write, since its reason is what explains a failure afterwards.
   LastErrorCapture errors;
   bool written;
   {
      OutputToErrors quiet;
      written = WriteTreeFile(tree, out, "quorvel extract");
   }
   if (!written)
      return Result<long long>::Refused(out + " was not written: " +
                                        (errors.Reason().empty() ? "the write failed" : errors.Reason()));
   return Result<long long>::Done(tree->GetEntries());
}

int ExtractToFile(const ExtractRequest &request, const std::string &out)
{
   Result<long long> written = ExtractFile(request, out);
   if (!written)
      return Refuse(written.Reason());
   std::printf("%s: %lld entries of %s written\n", out.c_str(), written.Value(),
               FindPreset(request.dataType)->table);
   return kOk;
}

// A worker of a sliced run: every line of standard input, "START END FILE",
// is one slice to extract into the file FILE of the directory --out; the
// answer, a line on the reply descriptor, is "done" or "failed " and why.
// One process does many slices, so that the start of ROOT and its
// interpreter is paid once, not for every slice.
int ServeSlices(const ExtractOptions &o, int type)
{
   // The parent opens this descriptor for its workers; if it is not open, the process stops before
   // taking any task.
   std::FILE *replies = fdopen(ChildProcesses::kReplyFd, "w");
   if (!replies)
      return kFailed;
   char line[4096];
   while (std::fgets(line, sizeof line, stdin)) {
      long long start = 0, end = 0;
      int used = 0;
      // The answer starts as a failure and is replaced once the line has been parsed, so a
      // malformed task is answered too.
      std::string answer = "failed the task \"" + std::string(line) + "\" is not START END FILE";
      // %n is not counted in the result, hence 2 for the two numbers. For "100 200 a b.root" it
      // sets used to 8, and the rest of the line is the file name, spaces included.
      if (std::sscanf(line, "%lld %lld %n", &start, &end, &used) == 2 && used > 0) {
         std::string file = line + used;
         file.erase(file.find_last_not_of("\n") + 1);
         Result<long long> written = ExtractFile({type, start, end, o.fields, o.cut}, o.out + "/" + file);
         answer = written ? "done" : "failed " + written.Reason();
      }
      // The parent takes each line as one answer, so a reason of several lines would be read as
      // answers to later tasks.
      for (char &c : answer)
         c = c == '\n' ? ' ' : c;
      std::fprintf(replies, "%s\n", answer.c_str());
      // Without the flush the answer would stay in the buffer, and parent and worker would wait
      // for each other.
      std::fflush(replies);
   }
   // End of input is the normal end of a worker: the parent closes it when there is no more work.
   return kOk;
}

// One slice of the run: its place, its file, and why an earlier file of that
// name was not kept (empty: there was none).
struct SliceJob {
   int index;
   // `file` is the path within the directory; the worker is sent the bare name and adds the
   // directory itself.
   std::string file, notWhole;
};

class SliceRun {
public:
   SliceRun(SlicePlan plan, std::string dir) : fPlan(std::move(plan)), fDir(std::move(dir)) {}
   bool PrepareDirectory(std::string *why);
   // The slices not yet whole; reports those that are.
   std::vector<SliceJob> Pending();
   // Extracts the jobs, `parallel` at a time; returns the exit status.
   int Run(const std::vector<SliceJob> &jobs, int parallel);

private:
   std::string Path(const std::string &file) const { return fDir + "/" + file; }
   std::string Name(int index) const { return SliceFileName(fPlan.source.table, fPlan.slices[index]); }
   void Progress(int index, const std::string &what) const;
   std::vector<std::string> WorkerArguments() const;
   std::string Task(const SliceJob &job) const;
   Result<long long> Outcome(const SliceJob &job, const ChildProcesses::Event &e) const;
   void Finish(const SliceJob &job, const ChildProcesses::Event &e);
   int Summary(std::size_t notStarted) const;

   SlicePlan fPlan;
   std::string fDir;
   // Sums the slices kept from an earlier run and those extracted now.
   long long fEntries = 0;
   int fWhole = 0;
   // Also counts a worker that could not be started. Any value above 0 stops the handing out of
   // slices.
   int fFailed = 0;
};

// Makes the directory, parents included, if it is missing, and refuses one holding .root files
// that are not slices of this plan.
bool SliceRun::PrepareDirectory(std::string *why)
{
   struct stat st;
   if (stat(fDir.c_str(), &st) != 0 && gSystem->mkdir(fDir.c_str(), true) != 0) {
      *why = "cannot make the directory " + fDir + ": " + std::strerror(errno);
      return false;
   }
   // This second look serves both cases: a path that was there already but is a file, and a
   // directory just made.
   if (stat(fDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      *why = fDir + " is no directory";
      return false;
   }
   // Holds the names of the whole plan, written or not, so that the files of an earlier run over
   // the same window are accepted.
   std::set<std::string> names;
   for (std::size_t i = 0; i < fPlan.slices.size(); ++i)
      names.insert(Name(static_cast<int>(i)));
   std::vector<std::string> others;
   DIR *d = opendir(fDir.c_str());
   for (struct dirent *e; d && (e = readdir(d));) {
      const std::string n = e->d_name;
      // A work file left behind, NAME.root.saving.PID, does not end in .root and so does not block
      // a resumed run.
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".root") == 0 && !names.count(n))
         others.push_back(n);
   }
   if (d)
      closedir(d);
   if (others.empty())
      return true;
   // readdir gives no fixed order; sorting makes the message name the same file each time.
   std::sort(others.begin(), others.end());
   *why = fDir + " holds " + others[0] +
          (others.size() > 1 ? " and " + std::to_string(others.size() - 1) + " more .root files, not slices"
                             : std::string(", not a slice")) +
          " of this window, which a chain over the directory would read too: move them away or extract into "
          "another directory; nothing was extracted";
   return false;
}

void SliceRun::Progress(int index, const std::string &what) const
{
   std::printf("slice %d/%zu %s: %s\n", index + 1, fPlan.slices.size(), Name(index).c_str(), what.c_str());
   // Into a pipe or a file, stdout is buffered in blocks, and progress would otherwise show up
   // late.
   std::fflush(stdout);
}

// Call it once, before Run: the slices found whole are added to the counters that Summary reports.
std::vector<SliceJob> SliceRun::Pending()
{
   std::vector<SliceJob> jobs;
   for (std::size_t i = 0; i < fPlan.slices.size(); ++i) {
      const int index = static_cast<int>(i);
      const std::string file = Path(Name(index));
      Result<long long> whole = ReadWholeSlice(file, fPlan.source, fPlan.slices[i]);
      if (whole) {
         ++fWhole;
         fEntries += whole.Value();
         Progress(index, "already whole, " + std::to_string(whole.Value()) + " entries: skipped");
      } else {
         // A reason is kept if a file is there. For a missing one it stays empty, and Finish then
         // does not say "again".
         jobs.push_back({index, file, IsRegularFile(file) ? whole.Reason() : ""});
      }
   }
   return jobs;
}

std::vector<std::string> SliceRun::WorkerArguments() const
{
   // The window is left out because Parse refuses it beside --jobs. An empty cut is still passed
   // as a word, which keeps the count even as Parse demands.
   return {OwnProgram(),         "extract", "--type", std::to_string(fPlan.source.dataType),
           "--fields",           fPlan.source.fields, "--cut", fPlan.source.cut,
           "--out",              fDir,      "--jobs", "stdin"};
}

std::string SliceRun::Task(const SliceJob &job) const
{
   const WindowSlice &s = fPlan.slices[job.index];
   // Must match the format ServeSlices scans; the name comes last because it is read to the end of
   // the line.
   return std::to_string(s.start) + " " + std::to_string(s.end) + " " + Name(job.index);
}

// Why a worker ended: the last line it wrote, or how it ended.
std::string EndReason(const ChildProcesses::Event &e)
{
   std::string text = e.errors;
   text.erase(text.find_last_not_of("\n") + 1);
   // Trailing line ends are gone by now, so "a\nb\n" gives "b" and not an empty line.
   const std::string line = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
   // A signal takes precedence over anything the worker wrote: status -9 is reported as signal 9.
   if (e.status < 0)
      return std::string("stopped by signal ") + strsignal(-e.status);
   return line.empty() ? "the worker ended with exit status " + std::to_string(e.status) : line;
}

// A worker that ends while it holds a slice has failed it, even with exit status 0. After "done"
// the file itself is checked and gives the number of entries.
Result<long long> SliceRun::Outcome(const SliceJob &job, const ChildProcesses::Event &e) const
{
   if (e.ended) {
      // A worker killed while writing had no time to remove its work file.
      if (e.status < 0)
         std::remove((job.file + ".saving." + std::to_string(e.pid)).c_str());
      return Result<long long>::Refused(EndReason(e));
   }
   // "failed no table" becomes "no table"; an answer of another form is passed on in full as the
   // reason.
   if (e.line != "done")
      return Result<long long>::Refused(e.line.rfind("failed ", 0) == 0 ? e.line.substr(7) : e.line);
   return ReadWholeSlice(job.file, fPlan.source, fPlan.slices[job.index]);
}

void SliceRun::Finish(const SliceJob &job, const ChildProcesses::Event &e)
{
   Result<long long> whole = Outcome(job, e);
   // An interrupt also ends the workers, so a slice lost to it is not counted as failed. One that
   // was completed all the same still counts as whole below.
   if (!whole && ChildProcesses::Interrupted()) {
      Progress(job.index, "interrupted, not written");
      return;
   }
   if (!whole) {
      ++fFailed;
      Progress(job.index, "failed: " + TerminalText(whole.Reason()));
      return;
   }
   ++fWhole;
   fEntries += whole.Value();
   Progress(job.index, std::to_string(whole.Value()) + " entries extracted" +
                          (job.notWhole.empty() ? "" : " again (the file there was not whole: " + job.notWhole + ")"));
}

// A worker's tag is its index in `busy`. Without jobs no worker is started and the run goes
// straight to its summary.
int SliceRun::Run(const std::vector<SliceJob> &jobs, int parallel)
{
   ChildProcesses workers;
   std::size_t next = 0;
   std::vector<int> busy; // the job each worker does; -1: none
   // After a failure no further slice is started: the cause (a server gone,
   // a cut the server refuses) most likely holds for them too.
   auto give = [&](int worker) {
      const bool more = !ChildProcesses::Interrupted() && !fFailed && next < jobs.size();
      // Recorded before the task is sent: if the worker is already gone, its end event still finds
      // the slice and counts it as failed.
      busy[worker] = more ? static_cast<int>(next++) : -1;
      // With no more work the test stops at !more, so jobs is not indexed with -1. Closing the
      // input lets the worker leave its loop.
      if (!more || !workers.Send(worker, Task(jobs[busy[worker]])))
         workers.EndInput(worker);
   };
   const int n = static_cast<int>(std::min(jobs.size(), static_cast<std::size_t>(parallel)));
   for (std::string why; static_cast<int>(busy.size()) < n;) {
      if (!workers.Start(WorkerArguments(), static_cast<int>(busy.size()), &why)) {
         std::fprintf(stderr, "%sno worker process: %s\n", kPrefix, why.c_str());
         // Counting this as a failure keeps the workers already started from getting further
         // slices; those they hold are still finished.
         ++fFailed;
         break;
      }
      // The entry must exist before give writes to it.
      busy.push_back(-1);
      give(static_cast<int>(busy.size()) - 1);
   }
   for (ChildProcesses::Event e; workers.Next(&e);) {
      const int job = busy[e.tag];
      if (job < 0)
         continue; // a worker without a slice, ending
      // Cleared so that the later end of this worker is not taken for a second result of the same
      // slice.
      busy[e.tag] = -1;
      Finish(jobs[job], e);
      // An ended worker is not replaced: its lost slice was a failure or came with an interrupt,
      // and either stops further slices.
      if (!e.ended)
         give(e.tag);
   }
   // `next` counts the slices handed out: with 10 jobs and next at 4, 6 were not started.
   return Summary(jobs.size() - next);
}

int SliceRun::Summary(std::size_t notStarted) const
{
   const std::size_t n = fPlan.slices.size();
   // Tested before failures, so an interrupted run reports the interrupt even if a slice had
   // failed earlier.
   if (const int sig = ChildProcesses::Interrupted()) {
      std::fprintf(stderr, "%sinterrupted: %d of %zu slices whole; the same command again extracts the others\n",
                   kPrefix, fWhole, n);
      // The shell's convention for a death by signal: Ctrl-C (SIGINT, 2) gives 130.
      return 128 + sig;
   }
   if (fFailed) {
      std::fprintf(stderr,
                   "%s%d of %zu slices failed, %zu not started; the same command again extracts only the slices "
                   "that are not whole\n",
                   kPrefix, fFailed, n, notStarted);
      return kFailed;
   }
   // Needs a plan of at least one slice, in order of time.
   const WindowSlice &first = fPlan.slices.front(), &last = fPlan.slices.back();
   std::printf("%s: %zu slices, %lld entries of %s from %s to %s\n", fDir.c_str(), n, fEntries,
               fPlan.source.table.c_str(), FormatLocal(TimeWindow::FromSeconds(first.from)).c_str(),
               FormatLocal(TimeWindow::FromSeconds(last.to)).c_str());
   return kOk;
}

int ExtractSlices(const ExtractRequest &request, const std::string &dir, int parallel, int hours)
{
   Result<SlicePlan> plan = PlanSlices(request, hours);
   if (!plan)
      return Refuse(plan.Reason());
   SliceRun run(std::move(plan.Value()), dir);
   std::string why;
   // Comes before any slice is read or extracted, so a refused directory costs no work.
   if (!run.PrepareDirectory(&why))
      return Refuse(why);
   return run.Run(run.Pending(), parallel);
}

} // namespace

int RunExtractCommand(int argc, char **argv)
{
   ExtractOptions o;
   int type = 0, parallel = 0, hours = 0;
   const bool parsed = Parse(argc, argv, o);
   const bool sliced = !o.slices.empty();
   // --by with a value other than "days" is refused without --slices. The type need merely be an
   // int here; its range is not checked at this point.
   if (!parsed || !ReadInt(o.type, INT_MIN, INT_MAX, &type) || (!sliced && o.by != "days") ||
       (sliced && (!ReadInt(o.slices, 1, kMaxParallel, &parallel) || !ReadSliceHours(o.by, &hours)))) {
      std::fputs(kUsage, stderr);
      return kBadUsage;
   }
   // Must come before the window is read, since a worker has none.
   if (!o.jobs.empty())
      return ServeSlices(o, type);
   const ExtractRequest request{type, ReadEnd(o.from), ReadEnd(o.to), o.fields, o.cut};
   return o.slices.empty() ? ExtractToFile(request, o.out) : ExtractSlices(request, o.out, parallel, hours);
}

} // namespace quorvel
