#ifndef QUORVELMYSQLRESULT_H
#define QUORVELMYSQLRESULT_H
// A MySQL/MariaDB query result.
//
// A stored result (what TSQLServer::Query gives) is held client-side, so that
// GetRowCount() is known before the first Next(). A streamed result (from
// QuorvelMySQLServer::QueryStreamed) hands the rows out as they arrive from the
// server: GetRowCount() is -1 until the last row has been read, and a failure
// of the server in the middle of the rows ends them with HasFailed() set. A
// streamed result must be closed before its connection, and the connection
// takes no other query while it is open.
//
// NextFields() gives the values of the next row without making a TSQLRow:
// for reading millions of rows without an allocation per row.

#include "TSQLResult.h"
#include "TString.h"

class QuorvelMySQLServer;

class QuorvelMySQLResult final : public TSQLResult {
private:
   void *fResult = nullptr;               //! MYSQL_RES*
   void *fFields = nullptr;               //! MYSQL_FIELD*, owned by the result
   void *fMySQL = nullptr;                //! MYSQL* of a streamed result, for its errors
   QuorvelMySQLServer *fServer = nullptr; //! connection of a streamed result
   Int_t fFieldCount = 0;
   Bool_t fClosed = kFALSE;
   Int_t fErrorCode = 0;
   TString fErrorMsg;

   Bool_t IsValid(Int_t field);

public:
   QuorvelMySQLResult() = default;
   // Takes ownership of a MYSQL_RES*: stored when mysql is null, streamed
   // over the connection mysql (of server) otherwise. A null MYSQL_RES* makes
   // the empty result of a statement that gives no rows.
   explicit QuorvelMySQLResult(void *result, void *mysql = nullptr, QuorvelMySQLServer *server = nullptr);
   ~QuorvelMySQLResult() override;

   void Close(Option_t *option = "") override;
   Int_t GetFieldCount() override;
   // Owned by the result; valid until Close(). nullptr for a bad field.
   const char *GetFieldName(Int_t field) override;
   // The next row, owned by the caller; nullptr at the end of the rows or on
   // a failure. Its values live in the result: a streamed result's row
   // changes at the next Next(), a stored result's stays until Close().
   TSQLRow *Next() override;

   // The values of the next row, nullptr for an SQL NULL; nullptr at the end
   // of the rows or on a failure. Valid until the next call or Close().
   char **NextFields();
   // The byte lengths of the values NextFields() gave last.
   unsigned long *FieldLengths();

   Bool_t IsStreamed() const { return fMySQL != nullptr; }
   // True when the rows ended because the server failed (connection lost,
   // read timed out); the server's text is in GetErrorMsg().
   Bool_t HasFailed() const { return fErrorCode != 0; }
   Int_t GetErrorCode() const { return fErrorCode; }
   // Owned by the result; valid until it is deleted.
   const char *GetErrorMsg() const { return fErrorMsg.Data(); }

   ClassDefOverride(QuorvelMySQLResult, 0) // Result of a MySQL/MariaDB query
};

#endif
