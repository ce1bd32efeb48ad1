#ifndef QUORVELMYSQLSTATEMENT_H
#define QUORVELMYSQLSTATEMENT_H
// A prepared statement of a MySQL/MariaDB connection (TSQLServer::Statement).
//
// Values travel as bound parameters over the binary protocol, never spliced
// into the SQL text. Several rows are inserted by calling NextIteration()
// before the values of each row and Process() after the last:
//
//   TSQLStatement *st = server->Statement("INSERT INTO t VALUES (?, ?)");
//   for (int i = 0; i < n; ++i)
//      if (st->NextIteration()) { st->SetInt(0, i); st->SetString(1, names[i]); }
//   st->Process();
//
// A statement with a result is read by Process(), StoreResult() and then
// NextResultRow() with the getters. Process() takes the whole result to
// this side at once, so a statement left open never holds up its
// connection. SetStreamed() asks for the rows as they arrive instead; then,
// until the last row has been read or the statement is closed, the
// connection refuses other statements.

#include "TSQLStatement.h"
#include "ValueKind.h"

#include <vector>

class QuorvelMySQLServer;
namespace quorvel {
class MySQLValues;
}

class QuorvelMySQLStatement final : public TSQLStatement {
private:
   void *fStmt = nullptr;                 //! MYSQL_STMT*, nullptr once closed
   QuorvelMySQLServer *fServer = nullptr; //! connection, nullptr once it is closed
   Int_t fBufferLength = 0;
   quorvel::MySQLValues *fParams = nullptr;  //! parameter values
   quorvel::MySQLValues *fColumns = nullptr; //! result columns of the current row
   std::vector<TString> fFieldNames;         //!
   Bool_t fPending = kFALSE;                 //! parameters set since the last execution
   Bool_t fIterating = kFALSE;               //! NextIteration called since the last Process
   Bool_t fStreamed = kFALSE;                //! rows read as they arrive
   Bool_t fHasResult = kFALSE;               //! the last execution gave a result set
   Bool_t fRowsPending = kFALSE;             //! streamed rows not yet all read
   Bool_t fRow = kFALSE;                     //! a row is current
   Long64_t fAffected = 0;

   friend class QuorvelMySQLServer;
   void Detach(); // the connection is closing
   Bool_t CheckOpen(const char *method);
   Bool_t CheckParameter(Int_t npar, const char *method);
   Bool_t CheckColumn(Int_t col, const char *method);
   Bool_t Execute(const char *method);
   Bool_t SetInteger(Int_t npar, Long64_t value, Bool_t isUnsigned, const char *method);
   void ReportError(const char *method);
   Bool_t BindResult(const char *method);
   void EndRows();
   void FreeResult();

public:
   // Takes ownership of a prepared MYSQL_STMT* of server's connection.
   QuorvelMySQLStatement(void *stmt, QuorvelMySQLServer *server, Int_t bufferLength, Bool_t errout = kTRUE);
   ~QuorvelMySQLStatement() override;

   void Close(Option_t *option = "") override;
   Int_t GetBufferLength() const override { return fBufferLength; }
   Int_t GetNumParameters() override;
   Bool_t NextIteration() override;

   Bool_t SetNull(Int_t npar) override;
   Bool_t SetInt(Int_t npar, Int_t value) override;
   Bool_t SetUInt(Int_t npar, UInt_t value) override;
   Bool_t SetLong(Int_t npar, Long_t value) override;
   Bool_t SetLong64(Int_t npar, Long64_t value) override;
   Bool_t SetULong64(Int_t npar, ULong64_t value) override;
   Bool_t SetDouble(Int_t npar, Double_t value) override;
   Bool_t SetString(Int_t npar, const char *value, Int_t maxsize = 256) override;
   Bool_t SetBinary(Int_t npar, void *mem, Long_t size, Long_t maxsize = 0x1000) override;
   using TSQLStatement::SetDate;
   using TSQLStatement::SetDatime;
   using TSQLStatement::SetTime;
   Bool_t SetDate(Int_t npar, Int_t year, Int_t month, Int_t day) override;
   Bool_t SetTime(Int_t npar, Int_t hour, Int_t min, Int_t sec) override;
   Bool_t SetDatime(Int_t npar, Int_t year, Int_t month, Int_t day, Int_t hour, Int_t min, Int_t sec) override;
   using TSQLStatement::SetTimestamp;
   // frac: microseconds.
   Bool_t SetTimestamp(Int_t npar, Int_t year, Int_t month, Int_t day, Int_t hour, Int_t min, Int_t sec,
                       Int_t frac = 0) override;
   // The time stamp's date and time in UTC, to the microsecond.
   Bool_t SetTimestamp(Int_t npar, const TTimeStamp &tm) override;

   Bool_t Process() override;
   Int_t GetNumAffectedRows() override;
   Bool_t StoreResult() override;
   // The result's columns as the prepared statement describes them, before
   // anything has run: GetNumFields, GetFieldName and GetValueKind answer
   // from them until the next Process(). False (nothing run) for a statement
   // that gives no result set.
   Bool_t DescribeResult();
   // Like StoreResult() for the next Process(): the rows are read as they
   // arrive, never held whole on this side.
   void SetStreamed(Bool_t on = kTRUE) { fStreamed = on; }
   Int_t GetNumFields() override;
   // Owned by the statement; valid until the next Process() or Close().
   const char *GetFieldName(Int_t col) override;
   Bool_t NextResultRow() override;

   // How column col of the result travels (known once the statement has
   // been processed); kOther for a column that does not exist.
   quorvel::ValueKind GetValueKind(Int_t col) const;
   Bool_t IsNull(Int_t col) override;
   // The numeric getters read a NULL as 0, as ROOT's other handlers do;
   // IsNull tells it from a 0 of the server.
   Int_t GetInt(Int_t col) override;
   UInt_t GetUInt(Int_t col) override;
   Long_t GetLong(Int_t col) override;
   Long64_t GetLong64(Int_t col) override;
   ULong64_t GetULong64(Int_t col) override;
   Double_t GetDouble(Int_t col) override;
   // Owned by the statement; valid until the next row. nullptr for NULL.
   const char *GetString(Int_t col) override;
   // mem: a copy of the bytes, new memory of the caller's, released with
   // delete [] (unsigned char *) mem as ROOT's interface has it (also for
   // GetLargeObject); nullptr for NULL.
   Bool_t GetBinary(Int_t col, void *&mem, Long_t &size) override;
   using TSQLStatement::GetDatime;
   Bool_t GetDate(Int_t col, Int_t &year, Int_t &month, Int_t &day) override;
   Bool_t GetTime(Int_t col, Int_t &hour, Int_t &min, Int_t &sec) override;
   Bool_t GetDatime(Int_t col, Int_t &year, Int_t &month, Int_t &day, Int_t &hour, Int_t &min, Int_t &sec) override;
   using TSQLStatement::GetTimestamp;
   // frac: microseconds.
   Bool_t GetTimestamp(Int_t col, Int_t &year, Int_t &month, Int_t &day, Int_t &hour, Int_t &min, Int_t &sec,
                       Int_t &frac) override;
   // The value taken as a date and time in UTC.
   Bool_t GetTimestamp(Int_t col, TTimeStamp &tm) override;

   ClassDefOverride(QuorvelMySQLStatement, 0) // Prepared statement of a MySQL/MariaDB connection
};

#endif
