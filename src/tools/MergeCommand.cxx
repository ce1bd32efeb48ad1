/*
 * Runs the merge of an alignment tree with a temperature tree from the command line and prints the
 * files made and a table of averages. The words fill a request, Merge does the work, and the
 * printing uses its outcome alone. The exit status is 2 for a wrong line, 1 for a merge that
 * failed and 0 otherwise.
 */
#include "MergeCommand.h"

#include "Merge.h"

#include "TROOT.h"

#include <cstdio>
#include <string>

namespace quorvel {

namespace {

const char *kUsage = "usage: quorvel merge ALIGNMENT.root TEMPERATURE.root [--out DIR] [--pdf FILE]\n"
                     "  merges the alignment tree with the temperature tree into DIR/dcs.root and the torque\n"
                     "  table DIR/torq_P0_P1_P2_P3_P4.dat (without --out: dcs.root in the current directory,\n"
                     "  the torque table under the working directory's plots/), the deformation pages into\n"
                     "  the PDF FILE (without --pdf: no pages); no display, no waits\n";

// Options may stand before, between or after the files. The first file is the alignment, the
// second the temperature, so their order matters.
bool Parse(int argc, char **argv, MergeRequest &q)
{
   int inputs = 0;
   for (int i = 2; i < argc; ++i) {
      const std::string a = argv[i];
      // An option as the last word has no value; it matches no branch below and makes the line
      // wrong.
      const bool hasValue = i + 1 < argc;
      if (a == "--out" && hasValue)
         q.outputDirectory = argv[++i];
      else if (a == "--pdf" && hasValue)
         q.pagesPdf = argv[++i];
      else if (a.rfind("--", 0) != 0 && inputs < 2)
         (inputs++ == 0 ? q.alignmentFile : q.temperatureFile) = a;
      else
         return false;
   }
   // A third file is refused in the loop, so this catches too few.
   return inputs == 2;
}

void PrintFiles(const MergedFiles &m)
{
   std::printf("merged tree: %s\ntorque table: %s\n", m.mergedFile.c_str(), m.torqueFile.c_str());
   // The name is empty when no pages were made.
   if (!m.pagesFile.empty())
      std::printf("pages: %s\n", m.pagesFile.c_str());
}

void PrintAverages(const MergedFiles &m)
{
   // The column widths are repeated in the rows below; change both together.
   std::printf("%-8s %5s %-10s %-8s %14s %14s\n", "position", "bolnr", "sensor", "quantity", "mean", "rms");
   for (const MergeAverage &a : m.averages)
      std::printf("%8d %5d %-10s %-8s %14.6g %14.6g\n", a.position, a.bolnr, a.sensor.c_str(), a.quantity.c_str(),
                  a.mean, a.rms);
}

} // namespace

int RunMergeCommand(int argc, char **argv)
{
   MergeRequest q;
   if (!Parse(argc, argv, q)) {
      std::fputs(kUsage, stderr);
      return 2;
   }
   // Set before the merge so that ROOT opens no windows.
   gROOT->SetBatch(true);
   const MergeOutcome r = Merge(q);
   // Puts whatever the merge printed ahead of the error line when both streams go to the same
   // place.
   std::fflush(stdout);
   if (!r) {
      std::fprintf(stderr, "quorvel merge: %s\n", r.Reason().c_str());
      return 1;
   }
   PrintFiles(r.Value());
   PrintAverages(r.Value());
   return 0;
}

} // namespace quorvel
