#ifndef QUORVEL_CDBEXTRACTION_H
#define QUORVEL_CDBEXTRACTION_H
// One extraction of a conditions table into a tree, in its stages: the
// checks of the request, the connection and query, the binding of the result
// columns to value slots and branches, the filling of the rows (with the
// alignment correction and the dump), and the report at the end.

#include "AlignmentCorrection.h"
#include "CalibrationTable.h"
#include "Provenance.h"
#include "CdbValueSlots.h"
#include "Result.h"
#include "TimeWindow.h"
#include "ValueKind.h"

#include <memory>
#include <string>
#include <vector>

class TDirectory;
class TTree;

namespace quorvel {

class CdbDumpFile;
class CdbRowSource;
class ExtractionGuard;
class QuorvelProgress;
class ThreadedTreeFill;

// The calibration files as they were when their tables were read.
struct CalibrationSnapshot {
   std::string directory;
   std::vector<CalibrationDigest> files;
};

struct ExtractionRequest {
   const char *machine, *database, *username, *password;
   int itable;
   const char *table, *fields;
   LocalDateTime from, to;
   const char *cut;
   int output;
   // For the tree's provenance record only: -1 when the caller has no data type.
   int dataType = -1;
   // Null: the tables were not read from files (nothing to record).
   const CalibrationSnapshot *calibration = nullptr;
};

// A new tree, owned by whoever holds the result, or why none was made.
using TreeResult = Result<std::unique_ptr<TTree>>;

class CdbExtraction {
public:
   CdbExtraction(const ExtractionRequest &request, const CalibrationTables &tables);
   ~CdbExtraction();

   // The new tree, or the reason it was refused or failed: the server's
   // own reason first where it gave one, then the extraction's, as both
   // are on the terminal too.
   TreeResult Run();

private:
   std::unique_ptr<TTree> Fill();
   bool Refuse(const std::string &reason);
   bool CheckRequest();
   bool Query(CdbRowSource &rows, ExtractionGuard &guard);
   void LimitServerTime(CdbRowSource &rows, const ExtractionGuard &guard) const;
   bool RunQuery(CdbRowSource &rows, ExtractionGuard &guard, const std::string &query);
   enum class PartsRun { kNotTaken, kRan, kFailed };
   PartsRun RunInParts(CdbRowSource &rows, ExtractionGuard &guard, const std::string &url);
   bool OpenPart(const std::string &url, ExtractionGuard &guard, const std::string &query, CdbRowSource &first);
   bool WindowColumnIsInteger(CdbRowSource &rows) const;
   void AbandonParts();
   int TotalRows();
   bool FillSource(CdbRowSource &rows, ExtractionGuard &guard, ThreadedTreeFill &fill,
                   AlignmentCorrection &correction, QuorvelProgress &progress);
   bool ReadsAsText(CdbRowSource &rows);
   static TDirectory *TreeHome();
   void BindColumns(CdbRowSource &rows, TTree &tree);
   bool FillRows(CdbRowSource &rows, ExtractionGuard &guard, TTree &tree);
   void ConvertColumn(CdbRowSource &rows, int c);
   bool TakeNumber(CdbRowSource &rows, int c, CdbValueSlots::Kind kind);
   void ReportStop(const ExtractionGuard &guard);
   void ReportFailure(const ExtractionGuard &guard);
   void AttachRecord(CdbRowSource &rows, TTree &tree, int nrows) const;

   ExtractionRequest fRequest;
   CalibrationTables fTables;
   TreeLayout fLayout;
   bool fAlignment;
   int fT1 = 0, fT2 = 0;
   int fColumns = 0;
   std::unique_ptr<CdbDumpFile> fDump;
   // The values of the row being converted, and the tree's own copy of the
   // row being filled (the filling runs on a thread of its own).
   std::unique_ptr<CdbValueSlots::Slots> fSlots, fBranchSlots;
   struct FilledSlot {
      LeafKind kind;
      int index;
   };
   std::vector<FilledSlot> fFilled; // the slots that have a branch, in branch order
   std::vector<int> fKind;            // per column; -1: skipped (no layout entry)
   std::vector<ValueKind> fValue;     // per column: how its values travel
   std::vector<char> fConverted;      // per column: converted in the current row
   std::vector<AlignmentRole> fRoles; // per column, alignment tables only
   std::string fHeader;               // the column lines, printed after the row count
   // With several connections: the sources of the window's later parts, in
   // time order (the first part is the source given to the stages).
   std::vector<std::unique_ptr<CdbRowSource>> fParts;
   std::vector<CdbRowSource *> fSources; // every part's, in time order
   std::string fQuery;
   std::string fReason; // why the extraction was refused, in the extraction's words
};

// The extraction of `request` with the alignment calibration `tables`: the
// tree's summary and "Tree was read" on the terminal, its branches detached
// from the extraction's value slots. Running out of memory is one of the
// reasons it gives: whatever it held is released.
TreeResult ExtractTable(const ExtractionRequest &request, const CalibrationTables &tables);

} // namespace quorvel

#endif
