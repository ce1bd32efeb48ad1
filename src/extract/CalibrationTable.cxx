#include "CalibrationTable.h"

#include "WorkFiles.h"

#include <cstdio>
#include <fstream>

namespace quorvel {

namespace {

constexpr int kVerticalRecords = 12;

// A stream is judged by its conversions alone: the end of the file right
// after the last number is no failure (only a missing or bad field is).
bool AllFieldsRead(const std::istream &in)
{
   return !in.fail();
}

// The chamber file of production number n; returns false if it failed.
bool ReadChamber(const std::string &file, int n, CalibrationTables &t)
{
   std::ifstream in(file);
   std::string label;
   for (int s = 0; s < 4; ++s)
      in >> label >> t.x[n][s] >> t.y[n][s] >> t.scale[n][s] >> t.rotZ[n][s] >> t.rotM[n][s];
   if (AllFieldsRead(in))
      return true;
   for (int s = 0; s < 4; ++s)
      t.x[n][s] = t.y[n][s] = t.scale[n][s] = t.rotZ[n][s] = t.rotM[n][s] = kCorruptCalibration;
   return false;
}

// Returns false if any record failed.
bool ReadVertical(const char *file, CalibrationTables &t)
{
   printf("Calibratie vertical alignment file %s\n", file);
   std::ifstream in(file);
   bool whole = true;
   for (int k = 0; k < kVerticalRecords; ++k) {
      std::string label;
      int unused;
      Float_t x, y, s, rz;
      in >> label >> unused >> x >> y >> s >> rz;
      if (!AllFieldsRead(in)) {
         printf("VERTCAL CALIBRATIE FILE CORRUPT: %d %s\n", k, file);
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
   return whole;
}

} // namespace

// The lines printed here ("Calibratie ...", "TOLVEN CALIBRATIE FILE CORRUPT: ")
// are part of the output users know, spelling and blanks included.
int ReadCalibrationFiles(const std::string &monitorDir, const char *verticalFile, CalibrationTables tables)
{
   int problem = 0;
   for (int n = 0; n <= kLastCalibrationChamber; ++n) {
      const std::string file = ChamberCalibrationFile(monitorDir, n);
      printf("Calibratie file %s\n", file.c_str());
      if (ReadChamber(file, n, tables)) {
         printf(" Calibratie read in for bol%d\n", n);
      } else {
         printf("TOLVEN CALIBRATIE FILE CORRUPT: %s\n", file.c_str());
         problem = n == 0 ? -1 : n;
      }
   }
   if (!ReadVertical(verticalFile, tables))
      problem = 200;
   return problem;
}

} // namespace quorvel
