/*
 * Runs the merge without a panel: it checks the places for the output, maps the request to file
 * names, lets MergeWithPages do the work and turns its result into a refusal or a list of files
 * and averages. The result is questioned in a fixed order (merge, merged file, torque table,
 * pages), so the reason names the first of them that failed. Empty paths in the request leave the
 * defaults of MergeFiles in place.
 */
#include "Merge.h"

#include "DeformationPages.h"
#include "FileReplacement.h"
#include "TolvenTempaMerge.h"
#include "WorkFiles.h"

#include "TSystem.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quorvel {

namespace {

// A directory the merge's files can go to, made if missing; "" when it is,
// else the reason.
std::string OutputDirectoryProblem(const std::string &dir)
{
   FileStat_t st;
   // GetPathInfo returns 0 for a path that exists, so mkdir, which also makes missing parents,
   // runs only for an absent one. The path is queried again below because it may be a plain file.
   if (gSystem->GetPathInfo(dir.c_str(), st) != 0 && gSystem->mkdir(dir.c_str(), kTRUE) != 0)
      return "cannot create the directory " + dir + ": " + std::strerror(errno) + "; nothing merged";
   if (gSystem->GetPathInfo(dir.c_str(), st) != 0 || !R_ISDIR(st.fMode))
      return dir + " is not a directory; nothing merged";
   if (access(dir.c_str(), W_OK | X_OK) != 0)
      return "cannot write to the directory " + dir + ": " + std::strerror(errno) + "; nothing merged";
   return "";
}

// The pages' file must be one that can be replaced, in a directory the
// merge can write to.
std::string PagesProblem(const std::string &pdf)
{
   if (pdf.empty())
      return "";
   // AccessPathName returns false when the path can be accessed, so the negation means that the
   // file exists; a new name goes straight to the directory check.
   if (!gSystem->AccessPathName(pdf.c_str()) && !IsRegularFile(pdf))
      return pdf + " is not a regular file; nothing merged";
   return OutputDirectoryProblem(gSystem->GetDirName(pdf.c_str()).Data());
}

MergeFiles FilesOf(const MergeRequest &request)
{
   MergeFiles files;
   if (!request.alignmentFile.empty())
      files.alignment = request.alignmentFile;
   if (!request.temperatureFile.empty())
      files.temperature = request.temperatureFile;
   if (!request.outputDirectory.empty()) {
      files.merged = request.outputDirectory + "/" + kMergedTreeFile;
      files.torqueDirectory = request.outputDirectory;
   }
   return files;
}

std::vector<MergeAverage> Averages(const MergeResult &merge)
{
   std::vector<MergeAverage> averages;
   // Positions run outermost, so entry c * kSummedQuantities + q belongs to position c: with four
   // quantities, position 2 starts at entry 8.
   for (int c = 0; c < MergeResult::kPositions; ++c) {
      const PositionSummary &p = merge.Position(c);
      for (int q = 0; q < kSummedQuantities; ++q)
         averages.push_back({c, p.bolnr, p.sensor, kSummedBranches[q], p.spread[q].mean, p.spread[q].rms});
   }
   return averages;
}

} // namespace

MergeOutcome Merge(const MergeRequest &request)
{
   // Both checks come before the merge, so a bad output place is refused before any input is read;
   // the pages are looked at only when the directory passed.
   std::string problem = request.outputDirectory.empty() ? "" : OutputDirectoryProblem(request.outputDirectory);
   if (problem.empty())
      problem = PagesProblem(request.pagesPdf);
   if (!problem.empty())
      return MergeOutcome::Refused(problem);

   MergePages pages;
   pages.pdf = request.pagesPdf;
   bool pdfWritten = false;
   const MergeResult merge = MergeWithPages(FilesOf(request), pages, &pdfWritten);
   if (!merge.Merged())
      return MergeOutcome::Refused(merge.Notice());
   // The previous files are kept; the file's own message said why.
   if (!merge.MergedWritten())
      return MergeOutcome::Refused(merge.MergedFile() + " could not be written; the previous file is kept");
   if (!merge.TorqueWritten())
      return MergeOutcome::Refused("cannot write the torque file " + merge.TorqueTable());
   if (!request.pagesPdf.empty() && !pdfWritten)
      return MergeOutcome::Refused("the pages could not be written to " + request.pagesPdf + "; " + merge.MergedFile() +
                                   " and " + merge.TorqueTable() + " were written");

   MergedFiles made;
   made.mergedFile = merge.MergedFile();
   made.torqueFile = merge.TorqueTable();
   made.pagesFile = request.pagesPdf;
   made.averages = Averages(merge);
   made.notice = merge.Notice();
   return MergeOutcome::Done(std::move(made));
}

} // namespace quorvel
