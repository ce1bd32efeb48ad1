#include "CdbExtraction.h"

#include "CdbDumpFile.h"
#include "CdbQuery.h"
#include "CdbRowSource.h"
#include "ConnectionAdvice.h"
#include "ErrorLevelGuard.h"
#include "ExtractionGuard.h"
#include "LastErrorCapture.h"
#include "QuorvelProgress.h"
#include "QuorvelSettings.h"
#include "ThreadedTreeFill.h"
#include "TreeSummary.h"
#include "WorkFiles.h"

#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace quorvel {

namespace {

const char *const kMethod = "TreeMaker::GetCdbTree";
constexpr int kServerGraceSeconds = 5;
// The rows converted ahead of the filling: a few batches, so that the
// extraction's peak memory stays that of its tree.
constexpr size_t kFillQueueBytes = 8 << 20;

const char *Text(const char *s)
{
   return s ? s : "";
}

// A tree's summary and the line users know go to the terminal; its
// branches then let go of the extraction's value slots.
TreeResult Summarized(TreeResult made)
{
   if (!made)
      return made;
   TTree &tree = *made.Value();
   PrintTreeSummary(tree);
   printf("Tree was read\n");
   tree.ResetBranchAddresses();
   return made;
}

} // namespace

CdbExtraction::CdbExtraction(const ExtractionRequest &request, const CalibrationTables &tables)
   : fRequest(request), fTables(tables), fLayout(ExtractionLayout(request.itable)), fAlignment(request.itable == 0),
     fSlots(new CdbValueSlots::Slots), fBranchSlots(new CdbValueSlots::Slots)
{}

CdbExtraction::~CdbExtraction() = default;

// The reason goes to the terminal as the extraction's error and is kept for
// the result.
bool CdbExtraction::Refuse(const std::string &reason)
{
   Error(kMethod, "%s", reason.c_str());
   fReason = reason;
   return false;
}

// The request's own checks, in the order users know their messages.
bool CdbExtraction::CheckRequest()
{
   const TimeWindow window(fRequest.from, fRequest.to);
   if (!window.IsValid()) {
      return Refuse(window.Problem() + "; no tree made");
   }
   fT1 = window.Start();
   fT2 = window.End();
   if (fT2 < fT1) {
      printf("TreeMaker::GetCdbTree(): t1>t2\n");
      fReason = "the start of the window is after its end; no tree made";
      return false;
   }
   if (fRequest.itable < 0) {
      // The lone parenthesis is part of the output users know: keep it.
      printf("TreeMaker::GetCdbTree): Table not defined yet\n");
      fReason = "no table is defined for this data type; no tree made";
      return false;
   }
   return true;
}

// The server ends the statement a little after this side's deadline, so
// that a query this side has given up on (or whose user has gone) does not
// hold the server on: the deadline's own message still comes first.
void CdbExtraction::LimitServerTime(CdbRowSource &rows, const ExtractionGuard &guard) const
{
   if (guard.Seconds() <= 0)
      return;
   const int seconds = guard.Seconds() + kServerGraceSeconds;
   if (!rows.LimitStatementTime(seconds))
      Warning(kMethod, "the server takes no statement time limit: only the deadline of %d s on this side applies",
              guard.Seconds());
}

bool CdbExtraction::Query(CdbRowSource &rows, ExtractionGuard &guard)
{
   if (Text(fRequest.machine)[0] == '\0')
      return Refuse(QuorvelSettings::NoHostMessage() + "; no tree made");
   const std::string url = CdbConnectionUrl(fRequest.machine, fRequest.database);
   if (url.empty())
      return Refuse("host or database name holds '?' or '&'; no tree made");
   if (!rows.Connect(url, Text(fRequest.username), Text(fRequest.password)))
      return Refuse(NoConnectionMessage(Text(fRequest.machine)) + "; no tree made");
   guard.Watch(rows.SocketDescriptor());
   LimitServerTime(rows, guard);
   fQuery = CdbQueryText(fRequest.itable, fRequest.fields, fRequest.table, fT1, fT2, fRequest.cut);
   printf(" itable %d\n", fRequest.itable);
   printf(" commando in query %s\n", fQuery.c_str());
   fSources.assign(1, &rows);
   PartsRun parts = PartsRun::kNotTaken;
   if (!fDump && fRequest.itable != 4 && QuorvelSettings::ExtractConnections() > 1)
      parts = RunInParts(rows, guard, url);
   if (parts == PartsRun::kFailed || (parts == PartsRun::kNotTaken && !RunQuery(rows, guard, fQuery))) {
      AbandonParts();
      if (guard.Stopped())
         ReportStop(guard);
      else
         Refuse("the query failed; no tree made");
      return false;
   }
   fColumns = rows.FieldCount();
   if (fColumns + fLayout.nderived > CdbValueSlots::kMaxSlots) {
      // The rows of a large result are not read just to be dropped.
      rows.Abandon();
      AbandonParts();
      return Refuse(Form("the query gives %d columns%s, more than the %d an extraction holds; no tree made", fColumns,
                         fLayout.nderived ? " and the derived ones" : "", CdbValueSlots::kMaxSlots));
   }
   return true;
}

// The binary protocol saves the server writing numbers as text and this side
// reading them back. It is taken only where it gives every value exactly as
// the text would (see ReadsAsText) and no dump wants the server's texts. The
// text protocol takes over only where the binary attempt ends before the
// server has run anything (the query not prepared, a column that would not
// read exactly): once the server has run the query, a failure is the
// extraction's own, for the query must never run twice.
bool CdbExtraction::RunQuery(CdbRowSource &rows, ExtractionGuard &guard, const std::string &query)
{
   if (!fDump) {
      bool prepared;
      {
         ErrorLevelGuard quiet(kFatal + 1);
         prepared = rows.Prepare(query) && ReadsAsText(rows);
      }
      if (prepared)
         return rows.Execute();
      if (guard.Stopped())
         return false;
   }
   return rows.Run(query);
}

// Several connections, each reading a part of the window in time: the
// first part on rows, the later ones on connections of their own whose
// rows are read ahead whole while the parts before them are filled, and
// appended in time order. The parts split the window at whole seconds, so
// an integer time column puts each row in exactly one part, and rows of the
// same second in the same part: where the server sends the window's rows in
// time order (a table written as time goes on, or read along its time
// index) the tree is the one of one connection, entry by entry. Taken only
// where every part reads over the binary protocol with the same columns;
// else (nothing has run then) the window is read over one connection.
CdbExtraction::PartsRun CdbExtraction::RunInParts(CdbRowSource &rows, ExtractionGuard &guard, const std::string &url)
{
   const long long span = static_cast<long long>(fT2) - fT1;
   const int n = static_cast<int>(std::min<long long>(QuorvelSettings::ExtractConnections(), span / 2));
   if (n < 2)
      return PartsRun::kNotTaken;
   std::vector<std::string> queries;
   for (int k = 0; k < n; ++k) {
      const int from = static_cast<int>(fT1 + span * k / n);
      const int to = k == n - 1 ? fT2 : static_cast<int>(fT1 + span * (k + 1) / n) + 1;
      queries.push_back(CdbQueryText(fRequest.itable, fRequest.fields, fRequest.table, from, to, fRequest.cut));
   }
   bool prepared;
   {
      ErrorLevelGuard quiet(kFatal + 1);
      prepared = rows.Prepare(queries[0]) && ReadsAsText(rows) && WindowColumnIsInteger(rows);
      for (int k = 1; prepared && k < n; ++k)
         prepared = OpenPart(url, guard, queries[k], rows);
   }
   if (!prepared) {
      AbandonParts();
      return PartsRun::kNotTaken;
   }
   // The later parts run and read ahead without being waited for: a server
   // may take a while to send a later part's first row (a scan of the table
   // up to it), while the first part's rows come at once.
   for (auto &part : fParts)
      part->RunAhead();
   return rows.Execute() ? PartsRun::kRan : PartsRun::kFailed;
}

// A later part's connection and prepared query, with the columns of the
// first part's; false when any of that fails (nothing has run).
bool CdbExtraction::OpenPart(const std::string &url, ExtractionGuard &guard, const std::string &query,
                             CdbRowSource &first)
{
   fParts.emplace_back(new CdbRowSource);
   CdbRowSource &part = *fParts.back();
   if (!part.Connect(url, Text(fRequest.username), Text(fRequest.password)))
      return false;
   guard.Watch(part.SocketDescriptor());
   if (guard.Seconds() > 0)
      part.LimitStatementTime(guard.Seconds() + kServerGraceSeconds);
   if (!part.Prepare(query) || part.FieldCount() != first.FieldCount())
      return false;
   for (int c = 0; c < first.FieldCount(); ++c)
      if (std::strcmp(Text(part.FieldName(c)), Text(first.FieldName(c))) != 0 || part.Kind(c) != first.Kind(c))
         return false;
   fSources.push_back(&part);
   return true;
}

bool CdbExtraction::WindowColumnIsInteger(CdbRowSource &rows) const
{
   const char *column = fRequest.itable == 1 ? "tsec" : "stime";
   for (int c = 0; c < rows.FieldCount(); ++c)
      if (std::strcmp(Text(rows.FieldName(c)), column) == 0)
         return rows.Kind(c) == ValueKind::kSigned || rows.Kind(c) == ValueKind::kUnsigned;
   return false;
}

void CdbExtraction::AbandonParts()
{
   for (auto &part : fParts)
      part->Abandon();
   fParts.clear();
   fSources.resize(std::min<size_t>(fSources.size(), 1));
}

int CdbExtraction::TotalRows()
{
   long long total = 0;
   for (CdbRowSource *source : fSources) {
      if (source->RowCount() < 0)
         return -1;
      total += source->RowCount();
   }
   return static_cast<int>(total);
}

// Whether every column of the layout, read from the numbers the binary
// protocol brings, gets the value its text converts to: integers into
// integer and double slots (checked row by row for the range of the slot,
// else converted from their text, which the plug-in writes as the server
// does), doubles into double slots (the server's text of a double is the
// shortest one that reads back as the same double), texts as they are.
bool CdbExtraction::ReadsAsText(CdbRowSource &rows)
{
   for (int c = 0; c < rows.FieldCount(); ++c) {
      const LeafSpec *entry = FindLeaf(fLayout, rows.FieldName(c));
      const ValueKind value = rows.Kind(c);
      if (!entry || value == ValueKind::kText)
         continue;
      const bool integer = value == ValueKind::kSigned || value == ValueKind::kUnsigned;
      const bool exact = entry->kind == kDouble ? integer || value == ValueKind::kReal
                                                : (entry->kind == kInt || entry->kind == kULong64) && integer;
      if (!exact)
         return false;
   }
   return true;
}

// A read-only file as current directory cannot take the tree's baskets: the
// tree is then made in memory. A tree in memory writes its full baskets to
// the file current at that moment (ROOT's memory directory hands them on to
// it), so memory stays current until the tree is filled.
TDirectory *CdbExtraction::TreeHome()
{
   TDirectory *current = gDirectory;
   TFile *file = current ? current->GetFile() : nullptr;
   return file && !file->IsWritable() ? gROOT : current;
}

void CdbExtraction::BindColumns(CdbRowSource &rows, TTree &tree)
{
   fKind.assign(fColumns, -1);
   fValue.assign(fColumns, ValueKind::kText);
   fRoles.assign(fColumns, AlignmentRole::kNone);
   fConverted.assign(fColumns, 0);
   for (int c = 0; c < fColumns; ++c) {
      const char *name = rows.FieldName(c);
      const LeafSpec *entry = FindLeaf(fLayout, name);
      if (!entry) {
         Warning(kMethod, "column %s matches no entry of the layout of table flag %d and is skipped", Text(name),
                 fRequest.itable);
         continue;
      }
      fKind[c] = entry->kind;
      fValue[c] = rows.Kind(c);
      if (fAlignment)
         fRoles[c] = AlignmentRoleOf(entry->name);
      char line[256];
      snprintf(line, sizeof line, "%20s  %20s \n", name, LeafDescriptor(*entry).c_str());
      fHeader += line;
      MakeBranch(tree, name, fBranchSlots->Address(entry->kind, c), *entry);
      fFilled.push_back({entry->kind, c});
   }
   for (int k = 0; k < fLayout.nderived; ++k) {
      const LeafSpec &d = fLayout.derived[k];
      MakeBranch(tree, d.name, fBranchSlots->Address(d.kind, fColumns + k), d);
      fFilled.push_back({d.kind, fColumns + k});
   }
   fHeader += "\n";
}

void CdbExtraction::ConvertColumn(CdbRowSource &rows, int c)
{
   const auto kind = static_cast<CdbValueSlots::Kind>(fKind[c]);
   if (rows.IsNull(c)) {
      fSlots->MarkMissing(kind, c);
      fConverted[c] = 0;
   } else if (fValue[c] != ValueKind::kText && TakeNumber(rows, c, kind)) {
      fConverted[c] = 1;
   } else {
      fConverted[c] = fSlots->Convert(kind, c, rows.Text(c));
   }
}

// A number of the binary protocol into its slot, where the slot holds it as
// its text would give it; false leaves the value to its text.
bool CdbExtraction::TakeNumber(CdbRowSource &rows, int c, CdbValueSlots::Kind kind)
{
   const bool isUnsigned = fValue[c] == ValueKind::kUnsigned;
   switch (kind) {
      case kDouble:
         fSlots->d[c] = rows.Double(c);
         return true;
      case kInt:
         if (isUnsigned) {
            const unsigned long long u = rows.ULong64(c);
            if (u > static_cast<unsigned long long>(INT_MAX))
               return false;
            fSlots->i[c] = static_cast<Int_t>(u);
         } else {
            const long long v = rows.Long64(c);
            if (v < INT_MIN || v > INT_MAX)
               return false;
            fSlots->i[c] = static_cast<Int_t>(v);
         }
         return true;
      case kULong64:
         if (isUnsigned) {
            fSlots->l[c] = rows.ULong64(c);
         } else {
            const long long v = rows.Long64(c);
            if (v < 0)
               return false;
            fSlots->l[c] = static_cast<ULong64_t>(v);
         }
         return true;
      default:
         return false;
   }
}

// The rows are converted on this thread and filled into the tree on another
// (filling is about half of the work a row takes), in the order they come,
// part after part.
bool CdbExtraction::FillRows(CdbRowSource &rows, ExtractionGuard &guard, TTree &tree)
{
   ThreadedTreeFill fill(tree, kFillQueueBytes);
   for (const FilledSlot &s : fFilled)
      fill.Add(fSlots->Address(s.kind, s.index), fBranchSlots->Address(s.kind, s.index), CdbValueSlots::SlotSize(s.kind));
   fill.Start();
   AlignmentCorrection correction(fRoles, fTables);
   const int nrows = rows.RowCount();
   // Long extractions show how far they are on the terminal (standard error).
   QuorvelProgress progress((std::string("Extracting ") + Text(fRequest.table)).c_str(), nrows > 0 ? nrows : 0);
   bool whole = true;
   for (CdbRowSource *source : fSources) {
      // A later part whose query failed ends the rows as a failure.
      if (!(whole = source->Ran() && FillSource(*source, guard, fill, correction, progress)))
         break;
   }
   fill.Finish();
   progress.Done();
   return whole;
}

bool CdbExtraction::FillSource(CdbRowSource &rows, ExtractionGuard &guard, ThreadedTreeFill &fill,
                               AlignmentCorrection &correction, QuorvelProgress &progress)
{
   while (rows.Next()) {
      if (guard.Stopped())
         break;
      progress.Tick();
      if (fDump)
         fDump->AddRow(rows.Texts(), fColumns);
      for (int c = 0; c < fColumns; ++c)
         if (fKind[c] >= 0)
            ConvertColumn(rows, c);
      if (fAlignment)
         correction.CorrectRow(fConverted, fSlots->i, fSlots->d, fSlots->i[fColumns], fSlots->i[fColumns + 1]);
      fill.Fill();
   }
   return !rows.Failed() && !guard.Stopped();
}

void CdbExtraction::ReportStop(const ExtractionGuard &guard)
{
   if (guard.Interrupted())
      Refuse("the extraction was interrupted; no tree made, the previous tree is kept");
   else
      Refuse(Form("the extraction took longer than %d s (Quorvel.ExtractTimeout) and was stopped; no tree made, "
                  "the previous tree is kept",
                  guard.Seconds()));
}

void CdbExtraction::ReportFailure(const ExtractionGuard &guard)
{
   if (guard.Stopped()) {
      ReportStop(guard);
      return;
   }
   for (CdbRowSource *source : fSources) {
      if (!source->Ran()) {
         Refuse("the query failed; no tree made");
         return;
      }
      if (source->Failed()) {
         Refuse(Form("the server failed while sending the rows (%s); no tree made", source->ErrorMessage()));
         return;
      }
   }
}

// Only what names the source goes in: the credentials are never handed on.
void CdbExtraction::AttachRecord(CdbRowSource &rows, TTree &tree, int nrows) const
{
   ProvenanceRecord r = NewProvenanceRecord("extraction");
   SetExtractionSource(r, fRequest.dataType, fRequest.itable, Text(fRequest.machine), Text(fRequest.database),
                       Text(fRequest.table), fQuery);
   r.fields = Text(fRequest.fields);
   r.cut = Text(fRequest.cut);
   SetWindow(r, fT1, fT2);
   r.entries = tree.GetEntries();
   r.rows = nrows >= 0 ? nrows : r.entries;
   for (int c = 0; c < fColumns; ++c)
      (fKind[c] >= 0 ? r.columns : r.columnsSkipped).push_back(Text(rows.FieldName(c)));
   // Only the alignment tables are corrected with the calibration.
   if (fAlignment && fRequest.calibration) {
      r.calibrationDir = fRequest.calibration->directory;
      r.calibrationFiles = fRequest.calibration->files;
   }
   AttachProvenance(&tree, r);
}

TreeResult CdbExtraction::Run()
{
   // The plug-in tells why it could not connect or run the query only
   // through the framework's messages: the first of them is the cause.
   LastErrorCapture framework;
   std::unique_ptr<TTree> tree = Fill();
   if (tree)
      return TreeResult::Done(std::move(tree));
   const std::string cause = framework.FirstError();
   return TreeResult::Refused(cause.empty() || cause == fReason ? fReason : cause + "; " + fReason);
}

std::unique_ptr<TTree> CdbExtraction::Fill()
{
   // The dump is emptied first, so that a refused extraction leaves no stale
   // rows in it.
   if (fRequest.output == 1)
      fDump.reset(new CdbDumpFile(DumpFile(), kMethod));
   if (!CheckRequest())
      return nullptr;
   // The guard goes before the connection closes: its watchdog must not
   // shut down a socket number that closing has freed.
   CdbRowSource rows;
   ExtractionGuard guard(QuorvelSettings::ExtractTimeout());
   if (!Query(rows, guard))
      return nullptr;
   // The new tree is filled beside the previous one, which its owner
   // releases only once the new one is whole.
   TDirectory::TContext home(TreeHome());
   std::unique_ptr<TTree> tree(new TTree("tree", "MySql plot", 99));
   BindColumns(rows, *tree);
   const bool whole = FillRows(rows, guard, *tree);
   const int nrows = TotalRows();
   if (!whole) {
      ReportFailure(guard);
      AbandonParts();
      return nullptr;
   }
   printf("NRow = %d   NFields=%d\n", nrows >= 0 ? nrows : static_cast<int>(tree->GetEntries()), fColumns);
   fputs(fHeader.c_str(), stdout);
   AttachRecord(rows, *tree, nrows);
   if (fDump)
      fDump->Commit();
   return tree;
}

TreeResult ExtractTable(const ExtractionRequest &request, const CalibrationTables &tables)
{
   try {
      return Summarized(CdbExtraction(request, tables).Run());
   } catch (const std::bad_alloc &) {
      // Everything the extraction held is released on the way out: the
      // previous tree and the files stay as they were.
      const char *reason = "out of memory during the extraction; no tree made, the previous tree is kept";
      Error(kMethod, "%s", reason);
      return TreeResult::Refused(reason);
   }
}

} // namespace quorvel
