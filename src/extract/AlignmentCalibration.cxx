#include "AlignmentCalibration.h"

#include "QuorvelSettings.h"
#include "WorkFiles.h"

#include "TString.h"
#include "TTree.h"
#include "TSystem.h"

#include <cstdio>
#include <utility>

namespace quorvel {

namespace {

// The vertical file is named relative to the working directory of the
// session: the record keeps where it was, wherever the record is read.
std::string AbsolutePath(const char *file)
{
   TString path(file);
   gSystem->PrependPathName(gSystem->WorkingDirectory(), path);
   return path.Data();
}

} // namespace

int ReadCalibration(CalibrationTables tables, CalibrationSnapshot &snapshot)
{
   const std::string monitor = QuorvelSettings::MonitorDir();
   // Digested as they are read, so that a record names the very bytes whose
   // constants the tables hold, also when the files are edited later.
   std::vector<CalibrationDigest> files;
   const int problem = ReadCalibrationFiles(monitor, kVerticalCalibrationFile, tables, &files);
   for (CalibrationDigest &d : files)
      if (d.file == kVerticalCalibrationFile)
         d.file = AbsolutePath(kVerticalCalibrationFile);
   snapshot.directory = monitor;
   snapshot.files = std::move(files);
   return problem;
}

AlignmentCalibration::AlignmentCalibration(bool read) : fRead(read)
{
   if (!read)
      return;
   const int problem = ReadCalibration({fX, fY, fScale, fRotZ, fRotM}, fSnapshot);
   if (problem != 0)
      printf(" Problem in calibration reading for bol%d\n", problem);
}

TreeResult AlignmentCalibration::Extract(ExtractionRequest request)
{
   request.calibration = fRead ? &fSnapshot : nullptr;
   return ExtractTable(request, {fX, fY, fScale, fRotZ, fRotM});
}

} // namespace quorvel
