#ifndef QUORVEL_DEFORMATIONPAGES_H
#define QUORVEL_DEFORMATIONPAGES_H
// The deformation summary of the merge: one page per chamber position, on
// the "DEFORM" canvas and in the deform_*.eps file or off screen into one
// PDF file, and the averages on standard output. MergeWithPages is the
// merge as the panel, the macro and the scripts run it.

#include "TolvenTempaMerge.h"

#include <string>

class TCanvas;

namespace quorvel {

// Draws the pages of a merge that has run and waits at the terminal after
// each. canv is replaced by the "DEFORM" canvas (owned by ROOT's list of
// canvases). A canvas closed during the run ends the pages; the averages
// are still printed for every position.
void DrawDeformationPages(const MergeResult &merge, TCanvas *&canv);

// The same pages into the PDF file pdf, drawn off screen and without a
// wait: the session's canvases, current pad, style and histograms stay as
// they were. The averages are printed as on screen. False when the file
// could not be written (said).
bool PrintDeformationPages(const MergeResult &merge, const std::string &pdf);

// The averages of every position, as the pages print them.
void PrintDeformationAverages(const MergeResult &merge);

// Where the pages of a merge go.
struct MergePages {
   // On screen and into deform_*.eps, with a wait after each page;
   // *screen becomes the "DEFORM" canvas. Null: not on screen.
   TCanvas **screen = nullptr;
   // Else into this PDF file, off screen; "" as well: no pages, the
   // averages only.
   std::string pdf;
};

// Runs the merge of files, makes its pages and writes its files. The result
// is finished: it keeps the numbers, the notice and the names of the files.
// *pdfWritten (if given) tells whether the PDF file was written.
MergeResult MergeWithPages(const MergeFiles &files, const MergePages &pages, bool *pdfWritten = nullptr);

} // namespace quorvel

#endif
