#include "RowCursor.h"
#include "QuorvelMySQLResult.h"
#include "QuorvelMySQLStatement.h"
#include "RowConnection.h"

#include "TSQLResult.h"
#include "TSQLRow.h"
#include "TSQLStatement.h"
#include "TString.h"

#include <cstdlib>
#include <vector>

namespace quorvel {
namespace {

// Rows of the text protocol: every value is the server's text.
class TextRows final : public RowCursor {
public:
   explicit TextRows(TSQLResult *result)
      : fResult(result), fDirect(dynamic_cast<QuorvelMySQLResult *>(result)), fTexts(result->GetFieldCount())
   {}

   int GetFieldCount() override { return static_cast<int>(fTexts.size()); }
   const char *GetFieldName(int col) override { return fResult->GetFieldName(col); }
   bool Next() override
   {
      if (fDirect) {
         char **row = fDirect->NextFields();
         for (size_t c = 0; row && c < fTexts.size(); ++c)
            fTexts[c] = row[c];
         return row != nullptr;
      }
      fRow.reset(fResult->Next());
      for (size_t c = 0; fRow && c < fTexts.size(); ++c)
         fTexts[c] = fRow->GetField(static_cast<int>(c));
      return fRow != nullptr;
   }
   long long GetRowCount() override { return fResult->GetRowCount(); }
   bool Failed() const override { return fDirect && fDirect->HasFailed(); }
   const char *ErrorMessage() const override { return fDirect ? fDirect->GetErrorMsg() : ""; }

   ValueKind GetValueKind(int) override { return ValueKind::kText; }
   bool IsNull(int col) override { return !fTexts[col]; }
   const char *GetText(int col) override { return fTexts[col]; }
   long long GetLong64(int col) override { return fTexts[col] ? std::strtoll(fTexts[col], nullptr, 10) : 0; }
   unsigned long long GetULong64(int col) override { return fTexts[col] ? std::strtoull(fTexts[col], nullptr, 10) : 0; }
   double GetDouble(int col) override { return fTexts[col] ? std::strtod(fTexts[col], nullptr) : 0; }

private:
   std::unique_ptr<TSQLResult> fResult;
   QuorvelMySQLResult *fDirect; // this plug-in's rows, read without a TSQLRow each
   std::unique_ptr<TSQLRow> fRow;
   std::vector<const char *> fTexts;
};

// Rows of a prepared statement: the values as the binary protocol brings them.
class StatementRows final : public RowCursor {
public:
   explicit StatementRows(TSQLStatement *st)
      : fSt(st), fOwn(dynamic_cast<QuorvelMySQLStatement *>(st)), fCount(st->GetNumFields())
   {}

   bool Start() override
   {
      if (!fSt->Process() || !fSt->StoreResult())
         return false;
      fCount = fSt->GetNumFields();
      return true;
   }
   int GetFieldCount() override { return fCount; }
   const char *GetFieldName(int col) override { return fSt->GetFieldName(col); }
   bool Next() override
   {
      if (fSt->NextResultRow()) {
         ++fRead;
         return true;
      }
      fFailed = fSt->IsError();
      fEnded = !fFailed;
      return false;
   }
   long long GetRowCount() override { return fEnded ? fRead : -1; }
   bool Failed() const override { return fFailed; }
   const char *ErrorMessage() const override { return fFailed ? fSt->GetErrorMsg() : ""; }

   // Another plug-in's statement does not say how its values travel.
   ValueKind GetValueKind(int col) override { return fOwn ? fOwn->GetValueKind(col) : ValueKind::kOther; }
   bool IsNull(int col) override { return fSt->IsNull(col); }
   const char *GetText(int col) override { return fSt->IsNull(col) ? nullptr : fSt->GetString(col); }
   long long GetLong64(int col) override { return fSt->GetLong64(col); }
   unsigned long long GetULong64(int col) override { return fSt->GetULong64(col); }
   double GetDouble(int col) override { return fSt->GetDouble(col); }

private:
   std::unique_ptr<TSQLStatement> fSt;
   QuorvelMySQLStatement *fOwn; // fSt, when of this project's plug-in
   int fCount;
   long long fRead = 0;
   bool fFailed = false, fEnded = false;
};

} // namespace

std::unique_ptr<RowCursor> TextCursor(TSQLResult *result)
{
   return std::unique_ptr<RowCursor>(result ? new TextRows(result) : nullptr);
}

std::unique_ptr<RowCursor> StatementCursor(TSQLStatement *statement)
{
   return std::unique_ptr<RowCursor>(statement ? new StatementRows(statement) : nullptr);
}

std::unique_ptr<RowCursor> PrepareRows(TSQLServer &server, const char *sql)
{
   return RowConnectionOf(server)->PrepareBinary(sql);
}

std::unique_ptr<RowCursor> OpenRows(TSQLServer &server, const char *sql, RowProtocol protocol)
{
   auto connection = RowConnectionOf(server);
   return protocol == RowProtocol::kBinary ? connection->OpenBinary(sql) : connection->OpenText(sql);
}

} // namespace quorvel
