// Rows read through the row cursor over the text protocol and over the
// binary protocol (prepared statement) give the same values, converted as
// the extraction converts the text: every value of every row of each
// extraction table of the demo data, and numbers at their edges. What a
// connection offers follows its plug-in.
#include "CdbValueSlots.h"
#include "QuorvelTest.h"
#include "RowConnection.h"
#include "RowCursor.h"

#include "TSQLResult.h"
#include "TSQLRow.h"
#include "TSQLServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace quorvel_test;
using quorvel::RowCursor;
using quorvel::RowProtocol;

namespace {

std::unique_ptr<TSQLServer> Connect(const std::string &db)
{
   MariaDB &m = Database();
   std::string url = "mysql://" + m.Host() + "/" + db;
   return std::unique_ptr<TSQLServer>(TSQLServer::Connect(url.c_str(), m.user.c_str(), m.password.c_str()));
}

template<typename T>
bool SameBits(T a, T b)
{
   return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The value of column c as the extraction would fill its slot, from the
// text of one cursor and from the typed getters of the other; "" when equal.
std::string Compare(RowCursor &text, RowCursor &binary, int c, quorvel::CdbValueSlots::Kind kind)
{
   using namespace quorvel::CdbValueSlots;
   if (text.IsNull(c) != binary.IsNull(c))
      return "NULL on one side only";
   if (text.IsNull(c)) {
      // A NULL reads as 0 from the numeric getters, never as an earlier
      // row's value.
      for (RowCursor *rows : {&text, &binary})
         if (rows->GetLong64(c) != 0 || rows->GetULong64(c) != 0 || rows->GetDouble(c) != 0)
            return std::string("NULL read as a number by the ") + (rows == &text ? "text" : "binary") + " rows";
      return "";
   }
   const char *t = text.GetText(c);
   switch (kind) {
      case kULong64: {
         ULong64_t v = 0;
         ToNumber(t, &v);
         return v == binary.GetULong64(c) ? "" : std::string("ULong64 ") + t;
      }
      case kInt: {
         Int_t v = 0;
         ToNumber(t, &v);
         return v == static_cast<Int_t>(binary.GetLong64(c)) ? "" : std::string("Int ") + t;
      }
      case kDouble: {
         Double_t v = 0;
         ToNumber(t, &v);
         return SameBits(v, binary.GetDouble(c)) ? "" : std::string("Double ") + t;
      }
      case kFloat: {
         Float_t v = 0;
         ToNumber(t, &v);
         return SameBits(v, static_cast<Float_t>(binary.GetDouble(c))) ? "" : std::string("Float ") + t;
      }
      case kString: {
         char a[kTextSize], b[kTextSize];
         ToWord(t, a);
         ToWord(binary.GetText(c), b);
         return std::strcmp(a, b) == 0 ? "" : std::string("String ") + t;
      }
   }
   return "unknown kind";
}

// Reads both cursors in step; returns the number of rows, failing the test
// at the first value that differs.
long long CompareAll(TSQLServer &a, TSQLServer &b, const std::string &sql, int itable, bool kindsFromLayout,
                     quorvel::CdbValueSlots::Kind fixed = quorvel::CdbValueSlots::kDouble)
{
   auto text = quorvel::OpenRows(a, sql.c_str(), RowProtocol::kText);
   auto binary = quorvel::OpenRows(b, sql.c_str(), RowProtocol::kBinary);
   EXPECT_NE(text, nullptr);
   EXPECT_NE(binary, nullptr);
   if (!text || !binary)
      return -1;
   const int n = text->GetFieldCount();
   EXPECT_EQ(binary->GetFieldCount(), n);
   quorvel::CdbValueSlots::Layout layout = quorvel::CdbValueSlots::LayoutOf(itable);
   std::vector<quorvel::CdbValueSlots::Kind> kinds(n, fixed);
   for (int c = 0; c < n; ++c) {
      EXPECT_STREQ(text->GetFieldName(c), binary->GetFieldName(c));
      if (kindsFromLayout) {
         const quorvel::CdbValueSlots::Entry *e = quorvel::CdbValueSlots::Find(layout, text->GetFieldName(c));
         EXPECT_NE(e, nullptr) << text->GetFieldName(c);
         if (e)
            kinds[c] = e->kind;
      }
   }
   long long rows = 0;
   while (text->Next()) {
      EXPECT_TRUE(binary->Next()) << "row " << rows;
      for (int c = 0; c < n; ++c) {
         std::string diff = Compare(*text, *binary, c, kinds[c]);
         if (!diff.empty()) {
            ADD_FAILURE() << sql << ": row " << rows << " column " << text->GetFieldName(c) << ": " << diff;
            return rows;
         }
      }
      ++rows;
   }
   EXPECT_FALSE(binary->Next());
   EXPECT_FALSE(text->Failed());
   EXPECT_FALSE(binary->Failed());
   EXPECT_EQ(text->GetRowCount(), rows);
   EXPECT_EQ(binary->GetRowCount(), rows);
   return rows;
}

// A third party's plug-in: a TSQLServer class of its own, whose work a
// connection of the real server behind it does.
class OtherPlugIn final : public TSQLServer {
public:
   explicit OtherPlugIn(std::unique_ptr<TSQLServer> server) : fServer(std::move(server)) {}

   void Close(Option_t *option) override { fServer->Close(option); }
   TSQLResult *Query(const char *sql) override { return fServer->Query(sql); }
   Bool_t Exec(const char *sql) override { return fServer->Exec(sql); }
   TSQLStatement *Statement(const char *sql, Int_t bufsize) override { return fServer->Statement(sql, bufsize); }
   Bool_t HasStatement() const override { return kTRUE; }
   Int_t SelectDataBase(const char *db) override { return fServer->SelectDataBase(db); }
   TSQLResult *GetDataBases(const char *wild) override { return fServer->GetDataBases(wild); }
   TSQLResult *GetTables(const char *db, const char *wild) override { return fServer->GetTables(db, wild); }
   TSQLResult *GetColumns(const char *db, const char *t, const char *wild) override
   {
      return fServer->GetColumns(db, t, wild);
   }
   Int_t CreateDataBase(const char *db) override { return fServer->CreateDataBase(db); }
   Int_t DropDataBase(const char *db) override { return fServer->DropDataBase(db); }
   Int_t Reload() override { return fServer->Reload(); }
   Int_t Shutdown() override { return fServer->Shutdown(); }
   const char *ServerInfo() override { return fServer->ServerInfo(); }

private:
   std::unique_ptr<TSQLServer> fServer;
};

} // namespace

// What a connection offers the extraction follows its plug-in: this
// project's streams the text rows, prepares the binary ones before they run
// and has a socket to cancel a read with; any other gives stored text rows,
// binary rows only once they ran, and no socket. Both take the server's
// statement limit, and give the same rows.
TEST(RowConnection, WhatItOffersFollowsThePlugIn)
{
   const char *sql = "select seq from seq_1_to_5";
   for (bool own : {true, false}) {
      SCOPED_TRACE(own ? "this project's plug-in" : "another plug-in");
      std::unique_ptr<TSQLServer> db = Connect("mysql");
      ASSERT_NE(db, nullptr);
      if (!own)
         db.reset(new OtherPlugIn(std::move(db)));
      auto connection = quorvel::RowConnectionOf(*db);
      EXPECT_EQ(connection->SocketDescriptor() >= 0, own);
      EXPECT_TRUE(connection->LimitStatementTime(60));
      {
         std::unique_ptr<TSQLResult> limit(db->Query("select @@max_statement_time"));
         ASSERT_NE(limit, nullptr);
         std::unique_ptr<TSQLRow> row(limit->Next());
         EXPECT_EQ(std::atof(row->GetField(0)), 60);
      }
      EXPECT_EQ(connection->PrepareBinary(sql) != nullptr, own);
      for (RowProtocol protocol : {RowProtocol::kText, RowProtocol::kBinary}) {
         auto rows = protocol == RowProtocol::kText ? connection->OpenText(sql) : connection->OpenBinary(sql);
         ASSERT_NE(rows, nullptr);
         if (protocol == RowProtocol::kText)
            EXPECT_EQ(rows->GetRowCount(), own ? -1 : 5); // streamed, or stored
         long long sum = 0;
         while (rows->Next())
            sum += rows->GetLong64(0);
         EXPECT_EQ(sum, 15);
         EXPECT_EQ(rows->GetRowCount(), 5);
         EXPECT_FALSE(rows->Failed());
      }
      connection.reset();
   }
}

TEST(RowCursor, BinaryRowsEqualTextRowsOfEveryExtractionTable)
{
   setenv("TZ", "UTC", 1);
   tzset();
   TempDir dir;
   std::string log;
   ASSERT_EQ(Shell("python3 '" + SourceDir() + "/scripts/make_demo_data.py' --out '" + dir.Path() +
                      "' --rows 3000 --socket '" + Database().socket + "' 2>&1",
                   &log),
             0)
      << log;
   struct Table {
      const char *db, *table;
      int itable;
   } tables[] = {
      {"cosmics", "data_tbl_onl_7_1", 0},
      {"conditions_pilo_2004", "data_tbl_onl_396_1", 1},
      {"cosmics", "data_tbl_onl_4_1", 2},
      {"conditions_pilo_2004", "data_tbl_onl_2584_1", 3},
      {"IrvoAlignv2_pilo_2004", "data_tbl_onl_6_1", 4},
   };
   for (const Table &t : tables) {
      SCOPED_TRACE(t.table);
      auto a = Connect(t.db), b = Connect(t.db);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      EXPECT_GT(CompareAll(*a, *b, std::string("select * from ") + t.table, t.itable, true), 10);
   }
}

// Numbers whose text is hardest to read back exactly, as doubles and as the
// float slots of the layouts; integers at the limits of their slots.
TEST(RowCursor, EdgeNumbersReadTheSameOverBothProtocols)
{
   ASSERT_EQ(Database().Exec("DROP DATABASE IF EXISTS qsql_cursor; CREATE DATABASE qsql_cursor; USE qsql_cursor;"
                             " CREATE TABLE edge (d DOUBLE, f FLOAT, i INT, u BIGINT UNSIGNED);"
                             " INSERT INTO edge VALUES (0.1, 0.1, -2147483648, 18446744073709551615),"
                             " (1.7976931348623157e308, 3.4028234e38, 2147483647, 0),"
                             " (4.9406564584124654e-324, 1.17549435e-38, 0, 1), (-0.0, -0.0, -1, 4294967296),"
                             " (123456789.12345679, 16777217, 7, 9007199254740993),"
                             " (2.2250738585072014e-308, 0.333333343, 8, 10), (NULL, NULL, NULL, NULL),"
                             " (1e23, 1e10, 9, 11), (5e-324, 1.4e-45, 10, 12);"),
             0);
   auto a = Connect("qsql_cursor"), b = Connect("qsql_cursor");
   ASSERT_NE(a, nullptr);
   ASSERT_NE(b, nullptr);
   EXPECT_EQ(CompareAll(*a, *b, "select d, f from edge", 0, false, quorvel::CdbValueSlots::kDouble), 9);
   EXPECT_EQ(CompareAll(*a, *b, "select d, f from edge", 0, false, quorvel::CdbValueSlots::kFloat), 9);
   EXPECT_EQ(CompareAll(*a, *b, "select i from edge", 0, false, quorvel::CdbValueSlots::kInt), 9);
   EXPECT_EQ(CompareAll(*a, *b, "select u from edge", 0, false, quorvel::CdbValueSlots::kULong64), 9);
}

// While streamed binary rows are pending their connection refuses other
// statements with a message, and serves again once the cursor is gone.
TEST(RowCursor, StreamedRowsHoldTheirConnectionUntilClosed)
{
   auto db = Connect("mysql");
   ASSERT_NE(db, nullptr);
   auto rows = quorvel::OpenRows(*db, "select seq from seq_1_to_10000", RowProtocol::kBinary);
   ASSERT_NE(rows, nullptr);
   ASSERT_TRUE(rows->Next());
   {
      Capture err(2);
      EXPECT_EQ(db->Query("select 1"), nullptr);
      EXPECT_EQ(db->Statement("select 1"), nullptr);
      EXPECT_EQ(quorvel::OpenRows(*db, "select 1", RowProtocol::kText), nullptr);
      EXPECT_NE(err.Stop().find("still reading its rows"), std::string::npos);
   }
   rows.reset();
   std::unique_ptr<TSQLResult> res(db->Query("select 41 + 1"));
   ASSERT_NE(res, nullptr) << db->GetErrorMsg();
   std::unique_ptr<TSQLRow> row(res->Next());
   EXPECT_STREQ(row->GetField(0), "42");
}

// A server that dies in the middle of the rows ends the binary rows with
// its failure, not as if they were all.
TEST(RowCursor, ServerDyingInTheMiddleOfBinaryRows)
{
   auto db = Connect("mysql");
   ASSERT_NE(db, nullptr);
   auto rows = quorvel::OpenRows(*db, "select seq, sleep(0.001) from seq_1_to_100000", RowProtocol::kBinary);
   ASSERT_NE(rows, nullptr);
   for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(rows->Next());
   EXPECT_EQ(rows->GetLong64(0), 5);
   Database().Kill();
   Capture err(2);
   long long more = 0;
   while (rows->Next())
      ++more;
   std::string e = err.Stop();
   EXPECT_NE(e.find("Lost connection"), std::string::npos) << e;
   EXPECT_LT(more, 100000 - 5);
   EXPECT_TRUE(rows->Failed());
   EXPECT_EQ(rows->GetRowCount(), -1);
   EXPECT_NE(std::string(rows->ErrorMessage()), "");
   rows.reset();
   Database().Start();
}
