#ifndef QUORVEL_BENCH_COMMON_H
#define QUORVEL_BENCH_COMMON_H
// Small helpers shared by the benchmark programs.
//
// Every program prints its measurements as lines
//   sample <row> <side> <value>
// (side "quorvel" or "baseline", value in seconds unless the row says
// otherwise), the same measurements of its warm-up runs as
//   warmup <row> <side> <value>
// a row whose measurement is not what it claims (a baseline that did other
// work) as
//   fail <row> <why>
// and facts about the run as
//   info <key> <value>
// scripts/bench.sh collects them; bench/summarize.py pairs the k-th
// quorvel sample of a row with its k-th baseline sample.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

inline double Now()
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline void Sample(const char *row, const char *side, double value)
{
   printf("sample %s %s %.6g\n", row, side, value);
   fflush(stdout);
}

// The measurement of run RUN of a row; the runs before 0 are its warm-up,
// kept in the samples but out of the figures.
inline void Sample(int run, const char *row, const char *side, double value)
{
   printf("%s %s %s %.6g\n", run < 0 ? "warmup" : "sample", row, side, value);
   fflush(stdout);
}

inline void Fail(const char *row, const std::string &why)
{
   printf("fail %s %s\n", row, why.c_str());
   fflush(stdout);
}

inline void Info(const char *key, const std::string &value)
{
   printf("info %s %s\n", key, value.c_str());
   fflush(stdout);
}

// Sends what the code under test prints on standard output to a file while
// alive, so that its progress lines neither cost terminal time nor mix with
// the samples.
class Quiet {
public:
   explicit Quiet(const char *path = "/dev/null")
   {
      fflush(stdout);
      fSaved = dup(1);
      const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fd, 1);
      close(fd);
   }
   ~Quiet()
   {
      fflush(stdout);
      dup2(fSaved, 1);
      close(fSaved);
   }
   Quiet(const Quiet &) = delete;
   Quiet &operator=(const Quiet &) = delete;

private:
   int fSaved;
};

// A field of /proc/self/status in kB (VmRSS, VmHWM), 0 if unknown.
inline long StatusKB(const char *field)
{
   std::ifstream in("/proc/self/status");
   std::string line;
   const size_t n = strlen(field);
   while (std::getline(in, line))
      if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
         return std::atol(line.c_str() + n + 1);
   return 0;
}

// Value of "--name V" among the arguments, or the default.
inline const char *Option(int argc, char **argv, const char *name, const char *fallback)
{
   for (int i = 1; i + 1 < argc; ++i)
      if (strcmp(argv[i], name) == 0)
         return argv[i + 1];
   return fallback;
}

inline bool Flag(int argc, char **argv, const char *name)
{
   for (int i = 1; i < argc; ++i)
      if (strcmp(argv[i], name) == 0)
         return true;
   return false;
}

} // namespace bench

#endif
