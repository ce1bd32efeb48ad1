/*
 * Runs one prepared MYSQL_STMT through bind, execute and fetch. Two MySQLValues hold the bind
 * buffers: fParams from construction to Close(), fColumns for one result. Parameter setters raise
 * fPending, from which NextIteration() and Process() decide whether a row still has to be sent.
 * Execute() sets fHasResult, StoreResult() then binds fColumns, and NextResultRow() sets fRow,
 * without which the value getters refuse. While streamed rows are unread the server object is told
 * so through StatementStreaming().
 */
#include "QuorvelMySQLStatement.h"
#include "MySQLValues.h"
#include "QuorvelMySQLServer.h"

#include "TTimeStamp.h"

#include <mysql.h>

#include <cstring>

ClassImp(QuorvelMySQLStatement);

using quorvel::MySQLValues;

namespace {

MYSQL_STMT *Stmt(void *p)
{
   return static_cast<MYSQL_STMT *>(p);
}

// MYSQL_TIME keeps the sign apart from its unsigned fields: hour -5 with min 30 becomes neg, 5 and
// 30, the time -05:30:00.
MYSQL_TIME MakeTime(enum_mysql_timestamp_type type, Int_t year, Int_t month, Int_t day, Int_t hour, Int_t min,
                    Int_t sec, Int_t frac)
{
   MYSQL_TIME t = {};
   t.time_type = type;
   t.year = year, t.month = month, t.day = day;
   t.neg = hour < 0;
   t.hour = hour < 0 ? -hour : hour;
   t.minute = min, t.second = sec;
   t.second_part = frac < 0 ? 0 : frac;
   return t;
}

} // namespace

// The handle must already be prepared, since its parameter count sizes fParams here.
QuorvelMySQLStatement::QuorvelMySQLStatement(void *stmt, QuorvelMySQLServer *server, Int_t bufferLength, Bool_t errout)
   : TSQLStatement(errout), fStmt(stmt), fServer(server), fBufferLength(bufferLength > 0 ? bufferLength : 1)
{
   fParams = new MySQLValues(mysql_stmt_param_count(Stmt(fStmt)));
}

QuorvelMySQLStatement::~QuorvelMySQLStatement()
{
   Close();
}

// The server pointer is saved first because Detach() clears it. A second call finds every pointer
// null and does nothing.
void QuorvelMySQLStatement::Close(Option_t *)
{
   QuorvelMySQLServer *server = fServer;
   Detach();
   if (server)
      server->StatementClosed(this);
   delete fParams;
   fParams = nullptr;
}

// FreeResult() goes first, as it still needs the handle and the server. fParams is kept, which
// lets CheckOpen() tell a closed connection from a closed statement.
void QuorvelMySQLStatement::Detach()
{
   FreeResult();
   if (fStmt)
      mysql_stmt_close(Stmt(fStmt));
   fStmt = nullptr;
   fServer = nullptr;
}

void QuorvelMySQLStatement::FreeResult()
{
   if (fStmt && fHasResult) {
      // Rows still on their way are read and dropped, so that the
      // connection can take the next statement.
      mysql_stmt_free_result(Stmt(fStmt));
      // Has to be tested before EndRows(), which clears the flag.
      if (fRowsPending)
         mysql_stmt_reset(Stmt(fStmt));
   }
   EndRows();
   // The handle may still hold the addresses of these buffers, so a fetch needs BindResult()
   // again; NextResultRow() refuses while fColumns is null.
   delete fColumns;
   fColumns = nullptr;
   fFieldNames.clear();
   fHasResult = kFALSE;
   fRow = kFALSE;
}

// The flag makes this safe to repeat: the server is told once per streamed result, whether the
// rows ended, failed or were dropped.
void QuorvelMySQLStatement::EndRows()
{
   if (fRowsPending && fServer)
      fServer->StatementStreaming(this, kFALSE);
   fRowsPending = kFALSE;
}

// Needs an open handle. The fallback code -1 keeps a failure from being reported with error code
// 0.
void QuorvelMySQLStatement::ReportError(const char *method)
{
   MYSQL_STMT *st = Stmt(fStmt);
   // A connection lost while rows are read leaves its error on the
   // connection, not on the statement.
   if (mysql_stmt_errno(st) == 0 && st->mysql && mysql_errno(st->mysql) != 0)
      SetError(static_cast<Int_t>(mysql_errno(st->mysql)), mysql_error(st->mysql), method);
   else if (mysql_stmt_errno(st) == 0)
      SetError(-1, "the server ended the statement without a reason", method);
   else
      SetError(static_cast<Int_t>(mysql_stmt_errno(st)), mysql_stmt_error(st), method);
}

Bool_t QuorvelMySQLStatement::CheckOpen(const char *method)
{
   ClearError();
   if (!fStmt) {
      SetError(-1, fParams ? "the connection of the statement is closed" : "statement closed", method);
      return kFALSE;
   }
   return kTRUE;
}

// Indexes count from 0, so a statement with 3 parameters takes 0 to 2. Passing the check marks the
// row as unsent, for a NULL as for any other value.
Bool_t QuorvelMySQLStatement::CheckParameter(Int_t npar, const char *method)
{
   if (!CheckOpen(method))
      return kFALSE;
   if (npar < 0 || npar >= static_cast<Int_t>(fParams->Size())) {
      SetError(-1, Form("parameter index %d out of bounds (the statement has %u)", npar, fParams->Size()), method);
      return kFALSE;
   }
   fPending = kTRUE;
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::CheckColumn(Int_t col, const char *method)
{
   // Called for every value of every row: the error is cleared only where
   // there is one (clearing it assigns the message).
   if (fErrorCode != 0 || fErrorMsg.Length() != 0)
      ClearError();
   // Columns can be bound without a current row: after DescribeResult(), before the first
   // NextResultRow() and after the last row.
   if (!fColumns || !fRow) {
      SetError(-1, "no current row", method);
      return kFALSE;
   }
   if (col < 0 || col >= static_cast<Int_t>(fColumns->Size())) {
      SetError(-1, Form("field index %d out of bounds (the result has %u fields)", col, fColumns->Size()), method);
      return kFALSE;
   }
   return kTRUE;
}

// Callers have passed CheckOpen(). The busy test comes before FreeResult(), so a refused execution
// leaves the previous result readable.
Bool_t QuorvelMySQLStatement::Execute(const char *method)
{
   if (const char *busy = fServer ? fServer->Busy(this) : nullptr) {
      SetError(-1, busy, method);
      return kFALSE;
   }
   FreeResult();
   MYSQL_STMT *st = Stmt(fStmt);
   for (unsigned int i = 0; i < fParams->Size(); ++i) {
      if (!fParams->IsSet(i)) {
         SetError(-1, Form("parameter %u has no value", i), method);
         return kFALSE;
      }
   }
   if ((fParams->Size() && mysql_stmt_bind_param(st, fParams->Binds())) || mysql_stmt_execute(st)) {
      ReportError(method);
      return kFALSE;
   }
   // Cleared only on success; after a failure the values still count as unsent and the next
   // NextIteration() or Process() sends them again.
   fPending = kFALSE;
   my_ulonglong affected = mysql_stmt_affected_rows(st);
   // The client library gives -1 for a statement whose rows are not stored yet; adding it would
   // lower the sum by one.
   if (affected != static_cast<my_ulonglong>(-1))
      fAffected += static_cast<Long64_t>(affected);
   if (mysql_stmt_field_count(st) == 0)
      return kTRUE;
   fHasResult = kTRUE;
   // Streamed rows stay on the connection, so the server object must know before anyone else asks
   // for it. Otherwise the whole result is fetched now.
   if (fStreamed) {
      fRowsPending = kTRUE;
      if (fServer)
         fServer->StatementStreaming(this, kTRUE);
   } else if (mysql_stmt_store_result(st)) {
      // Reported before FreeResult(), whose calls on the handle can replace the error.
      ReportError(method);
      FreeResult();
      return kFALSE;
   }
   return kTRUE;
}

Int_t QuorvelMySQLStatement::GetNumParameters()
{
   return fStmt ? static_cast<Int_t>(fParams->Size()) : -1;
}

// The first call normally sends nothing, as no value is set yet. With three rows, the second and
// third calls send rows 0 and 1 and Process() sends row 2. The affected count restarts only at the
// first call, so it adds up over all rows.
Bool_t QuorvelMySQLStatement::NextIteration()
{
   if (!CheckOpen("NextIteration"))
      return kFALSE;
   if (!fIterating)
      fAffected = 0;
   fIterating = kTRUE;
   // The values of the previous row go to the server before the next row's
   // are set.
   return fPending ? Execute("NextIteration") : kTRUE;
}

Bool_t QuorvelMySQLStatement::Process()
{
   if (!CheckOpen("Process"))
      return kFALSE;
   if (!fIterating)
      fAffected = 0;
   // Without NextIteration() the statement runs each time, even with unchanged values; after it,
   // only a row not yet sent is executed.
   Bool_t ok = !fIterating || fPending ? Execute("Process") : kTRUE;
   fIterating = kFALSE;
   return ok;
}

Int_t QuorvelMySQLStatement::GetNumAffectedRows()
{
   return static_cast<Int_t>(fAffected);
}

// Execute() has already fetched or begun streaming the rows; this only binds the column buffers. A
// repeated call keeps the existing ones. After DescribeResult() alone it fails, because fHasResult
// is still false.
Bool_t QuorvelMySQLStatement::StoreResult()
{
   if (!CheckOpen("StoreResult"))
      return kFALSE;
   if (!fHasResult) {
      SetError(-1, "the statement has no result set", "StoreResult");
      return kFALSE;
   }
   return fColumns ? kTRUE : BindResult("StoreResult");
}

// Works from the metadata known since the prepare. Any earlier result is dropped, and Execute() in
// turn drops these columns, so StoreResult() is needed again after Process().
Bool_t QuorvelMySQLStatement::DescribeResult()
{
   if (!CheckOpen("DescribeResult"))
      return kFALSE;
   if (mysql_stmt_field_count(Stmt(fStmt)) == 0) {
      SetError(-1, "the statement gives no result set", "DescribeResult");
      return kFALSE;
   }
   FreeResult();
   return BindResult("DescribeResult");
}

// Both callers make sure fColumns is null; otherwise the old buffers would leak and the names be
// appended twice.
Bool_t QuorvelMySQLStatement::BindResult(const char *method)
{
   MYSQL_STMT *st = Stmt(fStmt);
   MYSQL_RES *meta = mysql_stmt_result_metadata(st);
   if (!meta) {
      ReportError(method);
      return kFALSE;
   }
   unsigned int n = mysql_num_fields(meta);
   MYSQL_FIELD *fields = mysql_fetch_fields(meta);
   fColumns = new MySQLValues(n);
   for (unsigned int i = 0; i < n; ++i) {
      fColumns->BindColumn(i, fields[i]);
      fFieldNames.emplace_back(fields[i].name);
   }
   // The field array belongs to meta, so it is freed only after the names have been copied.
   mysql_free_result(meta);
   if (mysql_stmt_bind_result(st, fColumns->Binds())) {
      ReportError(method);
      return kFALSE;
   }
   return kTRUE;
}

Int_t QuorvelMySQLStatement::GetNumFields()
{
   return fColumns ? static_cast<Int_t>(fColumns->Size()) : -1;
}

const char *QuorvelMySQLStatement::GetFieldName(Int_t col)
{
   if (col < 0 || col >= static_cast<Int_t>(fFieldNames.size()))
      return nullptr;
   return fFieldNames[col].Data();
}

Bool_t QuorvelMySQLStatement::NextResultRow()
{
   // Cleared first, so that after the end or a failure the getters report no current row instead
   // of old values.
   fRow = kFALSE;
   if (!CheckOpen("NextResultRow"))
      return kFALSE;
   if (!fColumns) {
      SetError(-1, "no result: call Process() and StoreResult() first", "NextResultRow");
      return kFALSE;
   }
   MYSQL_STMT *st = Stmt(fStmt);
   int rc = mysql_stmt_fetch(st);
   // The normal end returns kFALSE with no error set, which tells it from a failure. EndRows()
   // frees the connection for other statements.
   if (rc == MYSQL_NO_DATA) {
      EndRows();
      return kFALSE;
   }
   // Truncation only means that a value did not fit its buffer, so the row goes on to
   // CompleteRow() like a complete one.
   if ((rc != 0 && rc != MYSQL_DATA_TRUNCATED) || !fColumns->CompleteRow(st)) {
      // A server failing in the middle of the rows ends them with its text.
      ReportError("NextResultRow");
      EndRows();
      return kFALSE;
   }
   fRow = kTRUE;
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::SetNull(Int_t npar)
{
   if (!CheckParameter(npar, "SetNull"))
      return kFALSE;
   fParams->SetNull(npar);
   return kTRUE;
}

// The flag says how the 64 bits are read: SetULong64() passes 18446744073709551615 as -1 with
// isUnsigned set.
Bool_t QuorvelMySQLStatement::SetInteger(Int_t npar, Long64_t value, Bool_t isUnsigned, const char *method)
{
   if (!CheckParameter(npar, method))
      return kFALSE;
   fParams->SetInteger(npar, value, isUnsigned);
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::SetInt(Int_t npar, Int_t value)
{
   return SetInteger(npar, value, kFALSE, "SetInt");
}

Bool_t QuorvelMySQLStatement::SetUInt(Int_t npar, UInt_t value)
{
   return SetInteger(npar, value, kTRUE, "SetUInt");
}

Bool_t QuorvelMySQLStatement::SetLong(Int_t npar, Long_t value)
{
   return SetInteger(npar, value, kFALSE, "SetLong");
}

Bool_t QuorvelMySQLStatement::SetLong64(Int_t npar, Long64_t value)
{
   return SetInteger(npar, value, kFALSE, "SetLong64");
}

Bool_t QuorvelMySQLStatement::SetULong64(Int_t npar, ULong64_t value)
{
   return SetInteger(npar, static_cast<Long64_t>(value), kTRUE, "SetULong64");
}

Bool_t QuorvelMySQLStatement::SetDouble(Int_t npar, Double_t value)
{
   if (!CheckParameter(npar, "SetDouble"))
      return kFALSE;
   fParams->SetDouble(npar, value);
   return kTRUE;
}

// The length comes from strlen(), so the value ends at its first zero byte, and the size argument
// is ignored. A null pointer sends NULL, an empty string a value of length 0.
Bool_t QuorvelMySQLStatement::SetString(Int_t npar, const char *value, Int_t)
{
   if (!CheckParameter(npar, "SetString"))
      return kFALSE;
   if (value)
      fParams->SetBytes(npar, value, std::strlen(value), false);
   else
      fParams->SetNull(npar);
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::SetBinary(Int_t npar, void *mem, Long_t size, Long_t)
{
   if (!CheckParameter(npar, "SetBinary"))
      return kFALSE;
   // Size 0 with a non-null pointer is an empty value, not NULL; a negative size sends NULL.
   if (mem && size >= 0)
      fParams->SetBytes(npar, mem, size, true);
   else
      fParams->SetNull(npar);
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::SetDate(Int_t npar, Int_t year, Int_t month, Int_t day)
{
   if (!CheckParameter(npar, "SetDate"))
      return kFALSE;
   fParams->SetTime(npar, MakeTime(MYSQL_TIMESTAMP_DATE, year, month, day, 0, 0, 0, 0), MYSQL_TYPE_DATE);
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::SetTime(Int_t npar, Int_t hour, Int_t min, Int_t sec)
{
   if (!CheckParameter(npar, "SetTime"))
      return kFALSE;
   fParams->SetTime(npar, MakeTime(MYSQL_TIMESTAMP_TIME, 0, 0, 0, hour, min, sec, 0), MYSQL_TYPE_TIME);
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::SetDatime(Int_t npar, Int_t year, Int_t month, Int_t day, Int_t hour, Int_t min,
                                        Int_t sec)
{
   if (!CheckParameter(npar, "SetDatime"))
      return kFALSE;
   fParams->SetTime(npar, MakeTime(MYSQL_TIMESTAMP_DATETIME, year, month, day, hour, min, sec, 0), MYSQL_TYPE_DATETIME);
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::SetTimestamp(Int_t npar, Int_t year, Int_t month, Int_t day, Int_t hour, Int_t min,
                                           Int_t sec, Int_t frac)
{
   if (!CheckParameter(npar, "SetTimestamp"))
      return kFALSE;
   fParams->SetTime(npar, MakeTime(MYSQL_TIMESTAMP_DATETIME, year, month, day, hour, min, sec, frac),
                    MYSQL_TYPE_TIMESTAMP);
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::SetTimestamp(Int_t npar, const TTimeStamp &tm)
{
   UInt_t year, month, day, hour, min, sec;
   tm.GetDate(kTRUE, 0, &year, &month, &day);
   tm.GetTime(kTRUE, 0, &hour, &min, &sec);
   // Nanoseconds are cut, not rounded, to microseconds: 123456789 becomes 123456.
   return SetTimestamp(npar, year, month, day, hour, min, sec, tm.GetNanoSec() / 1000);
}

// Needs no current row and sets no error, unlike the value getters.
quorvel::ValueKind QuorvelMySQLStatement::GetValueKind(Int_t col) const
{
   if (!fColumns || col < 0 || col >= static_cast<Int_t>(fColumns->Size()))
      return quorvel::ValueKind::kOther;
   return fColumns->GetValueKind(col);
}

// Also kTRUE when the check fails; the error code tells that from a real NULL.
Bool_t QuorvelMySQLStatement::IsNull(Int_t col)
{
   return CheckColumn(col, "IsNull") ? fColumns->IsNull(col) : kTRUE;
}

// Read as 64 bits and then narrowed, so values beyond 32 bits need GetLong64(). A 0 can also mean
// a failed check.
Int_t QuorvelMySQLStatement::GetInt(Int_t col)
{
   return CheckColumn(col, "GetInt") ? static_cast<Int_t>(fColumns->GetLong64(col)) : 0;
}

UInt_t QuorvelMySQLStatement::GetUInt(Int_t col)
{
   return CheckColumn(col, "GetUInt") ? static_cast<UInt_t>(fColumns->GetULong64(col)) : 0;
}

Long_t QuorvelMySQLStatement::GetLong(Int_t col)
{
   return CheckColumn(col, "GetLong") ? static_cast<Long_t>(fColumns->GetLong64(col)) : 0;
}

Long64_t QuorvelMySQLStatement::GetLong64(Int_t col)
{
   return CheckColumn(col, "GetLong64") ? fColumns->GetLong64(col) : 0;
}

ULong64_t QuorvelMySQLStatement::GetULong64(Int_t col)
{
   return CheckColumn(col, "GetULong64") ? fColumns->GetULong64(col) : 0;
}

Double_t QuorvelMySQLStatement::GetDouble(Int_t col)
{
   return CheckColumn(col, "GetDouble") ? fColumns->GetDouble(col) : 0;
}

const char *QuorvelMySQLStatement::GetString(Int_t col)
{
   return CheckColumn(col, "GetString") ? fColumns->GetString(col) : nullptr;
}

Bool_t QuorvelMySQLStatement::GetBinary(Int_t col, void *&mem, Long_t &size)
{
   // Set before the check, so the caller can release mem even after a failure. A NULL column still
   // returns kTRUE.
   mem = nullptr;
   size = 0;
   if (!CheckColumn(col, "GetBinary"))
      return kFALSE;
   unsigned long n = 0;
   if (const char *bytes = fColumns->GetBytes(col, n)) {
      auto *copy = new unsigned char[n];
      std::memcpy(copy, bytes, n);
      mem = copy;
   }
   size = static_cast<Long_t>(n);
   return kTRUE;
}

// The date and time getters all go through GetTimestamp(), so their errors carry that name, and on
// failure every output is 0.
Bool_t QuorvelMySQLStatement::GetDate(Int_t col, Int_t &year, Int_t &month, Int_t &day)
{
   Int_t hour, min, sec, frac;
   return GetTimestamp(col, year, month, day, hour, min, sec, frac);
}

Bool_t QuorvelMySQLStatement::GetTime(Int_t col, Int_t &hour, Int_t &min, Int_t &sec)
{
   Int_t year, month, day, frac;
   return GetTimestamp(col, year, month, day, hour, min, sec, frac);
}

Bool_t QuorvelMySQLStatement::GetDatime(Int_t col, Int_t &year, Int_t &month, Int_t &day, Int_t &hour, Int_t &min,
                                        Int_t &sec)
{
   Int_t frac;
   return GetTimestamp(col, year, month, day, hour, min, sec, frac);
}

Bool_t QuorvelMySQLStatement::GetTimestamp(Int_t col, Int_t &year, Int_t &month, Int_t &day, Int_t &hour, Int_t &min,
                                           Int_t &sec, Int_t &frac)
{
   year = month = day = hour = min = sec = frac = 0;
   MYSQL_TIME t;
   if (!CheckColumn(col, "GetTimestamp") || !fColumns->GetTime(col, t))
      return kFALSE;
   year = t.year, month = t.month, day = t.day;
   // Reverses MakeTime(): -05:30:00 gives hour -5 and min 30, the sign being on the hour alone.
   hour = t.neg ? -static_cast<Int_t>(t.hour) : t.hour;
   min = t.minute, sec = t.second;
   frac = static_cast<Int_t>(t.second_part);
   return kTRUE;
}

Bool_t QuorvelMySQLStatement::GetTimestamp(Int_t col, TTimeStamp &tm)
{
   Int_t year, month, day, hour, min, sec, frac;
   if (!GetTimestamp(col, year, month, day, hour, min, sec, frac))
      return kFALSE;
   // Microseconds to nanoseconds, at most 999999000, which fits an Int_t. On failure tm is left
   // untouched.
   tm.Set(year, month, day, hour, min, sec, frac * 1000, kTRUE, 0);
   return kTRUE;
}
