#include "CalibrationTable.h"

#include "DigestedFile.h"
#include "WorkFiles.h"

#include <cstdio>
#include <istream>

namespace quorvel {

namespace {

constexpr int kVerticalRecords = 12;

// A stream is judged by its conversions alone: the end of the file right
// after the last number is no failure (only a missing or bad field is).
bool AllFieldsRead(const std::istream &in)
{
   return !in.fail();
}

// The digest of a file that was read, under the name given.
void Digest(DigestedFile &file, const std::string &shown, std::vector<CalibrationDigest> *digests)
{
   std::string hex;
   if (digests && file.Finish(&hex))
      digests->push_back({shown, hex});
}

// The chamber file of production number n; returns false if it failed.
bool ReadChamber(const std::string &monitorDir, int n, CalibrationTables &t, std::vector<CalibrationDigest> *digests)
{
   DigestedFile file(ChamberCalibrationFile(monitorDir, n));
   std::istream in(file.IsOpen() ? &file : nullptr);
   std::string label;
   for (int s = 0; s < 4; ++s)
      in >> label >> t.x[n][s] >> t.y[n][s] >> t.scale[n][s] >> t.rotZ[n][s] >> t.rotM[n][s];
   Digest(file, ChamberCalibrationName(n), digests);
   if (AllFieldsRead(in))
      return true;
   for (int s = 0; s < 4; ++s)
      t.x[n][s] = t.y[n][s] = t.scale[n][s] = t.rotZ[n][s] = t.rotM[n][s] = kCorruptCalibration;
   return false;
}

// Returns false if any record failed.
bool ReadVertical(const char *name, CalibrationTables &t, std::vector<CalibrationDigest> *digests)
{
   printf("Calibratie vertical alignment file %s\n", name);
   DigestedFile file(name);
   std::istream in(file.IsOpen() ? &file : nullptr);
   bool whole = true;
   for (int k = 0; k < kVerticalRecords; ++k) {
      std::string label;
      int unused;
      Float_t x, y, s, rz;
      in >> label >> unused >> x >> y >> s >> rz;
      if (!AllFieldsRead(in)) {
         printf("VERTCAL CALIBRATIE FILE CORRUPT: %d %s\n", k, name);
         whole = false;
         continue;
      }
      printf(" Vertcal Calibratie read in \n");
      const int c = kFirstVerticalChamber + k / 4, sensor = k % 4;
      t.x[c][sensor] = x;
      t.y[c][sensor] = y;
      t.scale[c][sensor] = s;
      t.rotZ[c][sensor] = rz;
      t.rotM[c][sensor] = 0;
   }
   Digest(file, name, digests);
   return whole;
}

} // namespace

// The lines printed here ("Calibratie ...", "TOLVEN CALIBRATIE FILE CORRUPT: ")
// are part of the output users know, spelling and blanks included.
int ReadCalibrationFiles(const std::string &monitorDir, const char *verticalFile, CalibrationTables tables,
                         std::vector<CalibrationDigest> *digests)
{
   int problem = 0;
   for (int n = 0; n <= kLastCalibrationChamber; ++n) {
      const std::string file = ChamberCalibrationFile(monitorDir, n);
      printf("Calibratie file %s\n", file.c_str());
      if (ReadChamber(monitorDir, n, tables, digests)) {
         printf(" Calibratie read in for bol%d\n", n);
      } else {
         printf("TOLVEN CALIBRATIE FILE CORRUPT: %s\n", file.c_str());
         problem = n == 0 ? -1 : n;
      }
   }
   if (!ReadVertical(verticalFile, tables, digests))
      problem = 200;
   return problem;
}

} // namespace quorvel
