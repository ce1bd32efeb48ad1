#ifndef QUORVEL_EXPORT_H
#define QUORVEL_EXPORT_H
// A tree written as text: the plain columns of " Save ASCII " or CSV with
// its header (TreeTextExport, TreeCsvExport).
//
//    quorvel::ExportResult r = quorvel::Export({tree, "run.csv", quorvel::ExportFormat::kCsv});
//    if (r) printf("%ld entries\n", r.Value());

#include "Result.h"

#include <string>

class TTree;

namespace quorvel {

enum class ExportFormat { kText, kCsv };

struct ExportRequest {
   TTree *tree = nullptr; // the caller's
   std::string file;      // "-" for CSV: standard output
   ExportFormat format = ExportFormat::kCsv;
};

// The lines written (text) or the entries (CSV); or why the file could not
// be written, in words that follow its name ("nodir/x.csv: " + reason).
using ExportResult = Result<long>;

ExportResult Export(const ExportRequest &request);

} // namespace quorvel

#endif
