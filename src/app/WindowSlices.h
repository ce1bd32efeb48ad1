#ifndef QUORVEL_WINDOWSLICES_H
#define QUORVEL_WINDOWSLICES_H
// A long window cut into slices, one extraction and one file each, so that
// the files together hold exactly the rows of one extraction of the whole
// window. The slices are local days (or parts of days of H hours); the first
// and the last end where the window does. A slice file is named after its
// table and the local day (and hour) its part of the calendar starts, so
// that the names sort as the slices do in time:
//
//    data_tbl_onl_7_1_2004-07-01.root       (days)
//    data_tbl_onl_7_1_2004-07-01_06.root    (hours:6)
//
// An extraction takes rows strictly inside its window. A slice after the
// first therefore starts one second before its calendar bound, and its
// record names that window: the slices meet without a gap or a row twice.
//
//    auto slices = quorvel::CutWindow(start, end, 24);
//    for (const quorvel::WindowSlice &s : slices.Value())
//       extract {type, s.start, s.end} into dir + "/" + SliceFileName(table, s);

#include "Extract.h"
#include "Result.h"

#include <string>
#include <vector>

namespace quorvel {

struct WindowSlice {
   std::string label;        // "2004-07-01" (days) or "2004-07-01_06" (hours)
   long long start, end;     // the slice's extraction window, UNIX seconds
   long long from, to;       // the part of the whole window it stands for: [from, to)
};

// The window (start, end) of UNIX seconds cut at local midnight
// (hoursPerSlice 24) or every hoursPerSlice hours of each local day (1 to
// 24). A bound in the hour a clock is set back, whose reading names two
// moments, is left out, so its two slices are one; an hour the clock skips
// is no bound. Refused for hours outside 1..24, a start not before the end,
// or an end in such a repeated hour.
Result<std::vector<WindowSlice>> CutWindow(long long start, long long end, int hoursPerSlice);

// "<table>_<label>.root".
std::string SliceFileName(const std::string &table, const WindowSlice &slice);

// What every slice of one window is extracted from.
struct SliceSource {
   int dataType;
   std::string database, table, fields, cut;
};

struct SlicePlan {
   SliceSource source;
   std::vector<WindowSlice> slices; // in time order
};

// The request's window cut as CutWindow does, with the table of its data
// type; refused as Extract refuses the request, and for the one data type
// whose extraction takes no window (it reads its whole table).
Result<SlicePlan> PlanSlices(const ExtractRequest &request, int hoursPerSlice);

// The entries of the slice file at path when it is whole: a ROOT file that
// needed no recovery, its tree "tree" with a provenance record naming
// exactly `source` over the slice's window, and as many entries as the
// record counted. Else why not (the file is missing, damaged, or holds
// another extraction).
Result<long long> ReadWholeSlice(const std::string &path, const SliceSource &source, const WindowSlice &slice);

} // namespace quorvel

#endif
