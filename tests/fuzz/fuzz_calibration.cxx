// Calibration files: the input, cut in two, becomes one chamber's "db.dat"
// and the vertical "vertcal.dat". Whatever they hold, the reader must end,
// report a problem or not, and leave every constant either read or at the
// 999 mark of a corrupt file.
#include "CalibrationTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string gDir;

void Put(const std::string &path, const uint8_t *data, size_t size)
{
   FILE *f = std::fopen(path.c_str(), "wb");
   if (!f)
      std::abort();
   if (size)
      std::fwrite(data, 1, size, f);
   std::fclose(f);
}

Float_t gX[quorvel::kCalibrationChambers][4], gY[quorvel::kCalibrationChambers][4],
   gS[quorvel::kCalibrationChambers][4], gRz[quorvel::kCalibrationChambers][4], gRm[quorvel::kCalibrationChambers][4];

void RemoveDir()
{
   std::system(("rm -rf '" + gDir + "'").c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
   const char *tmp = std::getenv("TMPDIR");
   std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-fuzz-cal-XXXXXX";
   if (!mkdtemp(&tmpl[0]))
      std::abort();
   gDir = tmpl;
   // The fuzzer ends by exit() when its time is up. A finding ends it
   // abruptly: the TMPDIR of the fuzzing run, removed after it, takes that.
   std::atexit(RemoveDir);
   std::string bol = gDir + "/monitor/bol7";
   std::system(("mkdir -p '" + bol + "'").c_str());
   // The reader reports every file on standard output: keep the fuzzer's
   // own report readable.
   int null = open("/dev/null", O_WRONLY);
   dup2(null, 1);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   size_t cut = size ? data[0] % (size) : 0;
   const uint8_t *body = size ? data + 1 : data;
   size_t n = size ? size - 1 : 0;
   if (cut > n)
      cut = n;
   Put(gDir + "/monitor/bol7/db.dat", body, cut);
   const std::string vertical = gDir + "/vertcal.dat";
   Put(vertical, body + cut, n - cut);

   int problem = quorvel::ReadCalibrationFiles(gDir + "/monitor", vertical.c_str(), {gX, gY, gS, gRz, gRm});
   std::fflush(stdout);
   // Chambers 0..100 other than 7 have no file: always a problem.
   if (problem == 0)
      std::abort();
   for (int s = 0; s < 4; ++s)
      if (gX[3][s] != quorvel::kCorruptCalibration)
         std::abort();
   return 0;
}
