// Calibration files: the input, cut in two, becomes one chamber's "db.dat"
// and the vertical "vertcal.dat". Whatever they hold, the reader must end,
// give the problem code the files call for, and leave every constant as the
// reference reading of the same bytes has it: read, at the 999 mark of a
// corrupt file, or (a failed vertical record) as it was.
#include "CalibrationTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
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

constexpr int kFuzzedChamber = 7;
constexpr float kUntouched = -4321.5f;

// The reference: the records read field by field from the bytes in memory
// with the stream conversions the file formats name; a record (or the
// chamber's four) is read when no conversion failed, the end of the bytes
// right after its last number included.
struct Reference {
   float chamber[4][5];
   bool chamberRead;
   float vertical[12][4];
   bool verticalRead[12];
};

Reference Read(const std::string &chamber, const std::string &vertical)
{
   Reference r{};
   std::istringstream c(chamber);
   std::string label;
   for (auto &sensor : r.chamber) {
      c >> label;
      for (float &v : sensor)
         c >> v;
   }
   r.chamberRead = !c.fail();
   std::istringstream v(vertical);
   for (int k = 0; k < 12; ++k) {
      int unused;
      v >> label >> unused;
      for (float &x : r.vertical[k])
         v >> x;
      r.verticalRead[k] = !v.fail();
   }
   return r;
}

Float_t (&Table(int t))[quorvel::kCalibrationChambers][4]
{
   Float_t(*tables[])[quorvel::kCalibrationChambers][4] = {&gX, &gY, &gS, &gRz, &gRm};
   return *tables[t];
}

bool Same(float a, float b)
{
   return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every constant where the reference puts it; aborts at the first that is not.
void CheckTables(const Reference &r)
{
   for (int t = 0; t < 5; ++t)
      for (int n = 0; n <= 100; ++n)
         for (int s = 0; s < 4; ++s) {
            float want = quorvel::kCorruptCalibration;
            if (n == kFuzzedChamber && r.chamberRead)
               want = r.chamber[s][t];
            if (!Same(Table(t)[n][s], want))
               std::abort();
         }
   for (int k = 0; k < 12; ++k) {
      const int n = quorvel::kFirstVerticalChamber + k / 4, s = k % 4;
      for (int t = 0; t < 5; ++t) {
         float want = kUntouched;
         if (r.verticalRead[k])
            want = t < 4 ? r.vertical[k][t] : 0.0f;
         if (!Same(Table(t)[n][s], want))
            std::abort();
      }
   }
}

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

   for (int t = 0; t < 5; ++t)
      for (auto &chamber : Table(t))
         for (Float_t &v : chamber)
            v = kUntouched;
   int problem = quorvel::ReadCalibrationFiles(gDir + "/monitor", vertical.c_str(), {gX, gY, gS, gRz, gRm});
   std::fflush(stdout);
   const Reference r = Read(std::string(reinterpret_cast<const char *>(body), cut),
                            std::string(reinterpret_cast<const char *>(body) + cut, n - cut));
   // Chambers 0..100 other than 7 have no file: the last of them, 100, is the
   // problem unless a vertical record failed.
   bool verticalRead = true;
   for (bool k : r.verticalRead)
      verticalRead = verticalRead && k;
   if (problem != (verticalRead ? 100 : 200))
      std::abort();
   CheckTables(r);
   return 0;
}
