// Prepared statements, table descriptions, results of statements without
// rows and the URL options of the MySQL plug-in, through ROOT's own SQL
// interface against the harness's real server.
#include "QuorvelTest.h"

#include "TList.h"
#include "TSQLColumnInfo.h"
#include "TSQLResult.h"
#include "TSQLRow.h"
#include "TSQLServer.h"
#include "TSQLStatement.h"
#include "TSQLTableInfo.h"
#include "TTimeStamp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

const char *kDb = "qsql_statement";

void Prepare()
{
   ASSERT_EQ(PrepareDatabase(kDb, [] { return FreshDatabase(kDb); }), 0);
}

// Runs Prepare before connecting, so a test needs no setup call of its own. The options go
// unchanged to the end of the URL and start with "?". The pointer is empty when the plug-in
// refuses the connection, which UrlOptions relies on.
std::unique_ptr<TSQLServer> Connect(const std::string &options = "")
{
   Prepare();
   MariaDB &db = Database();
   std::string url = "mysql://" + db.Host() + "/" + kDb + options;
   return std::unique_ptr<TSQLServer>(TSQLServer::Connect(url.c_str(), db.user.c_str(), db.password.c_str()));
}

// Asks the server through the harness, so a check does not lean on the plug-in it is checking. One
// trailing newline is removed: "3\n" becomes "3". A result of several rows would keep its inner
// newlines.
std::string Scalar(const std::string &sql)
{
   std::string r = Database().Query(sql, kDb);
   if (!r.empty() && r.back() == '\n')
      r.pop_back();
   return r;
}

// The tests address these columns by position, from 0 for i to 11 for n, so the order must not
// change. TIMESTAMP(6) keeps the microseconds that are compared later, and its explicit NULL lets
// the column take the NULL row of NullReadsAsZeroNeverAsThePreviousValue.
const char *kEveryType = "CREATE TABLE every (i INT, u INT UNSIGNED, l BIGINT, ul BIGINT UNSIGNED, d DOUBLE,"
                         " s VARCHAR(60), b BLOB, dt DATE, tm TIME, dtm DATETIME, ts TIMESTAMP(6) NULL, n INT)";

} // namespace

// Rows inserted as bound parameters, one NextIteration per row, come back
// with every getter, each value of its own type at its edge; text that looks
// like SQL stays a value.
TEST(MySQLStatement, BulkInsertAndSelectOfEveryType)
{
   auto s = Connect();
   ASSERT_NE(s, nullptr);
   EXPECT_TRUE(s->HasStatement());
   // Several tests use this table name, and rows left in it would upset the count of 3 below.
   ASSERT_TRUE(s->Exec("DROP TABLE IF EXISTS every"));
   ASSERT_TRUE(s->Exec(kEveryType));

   // The first text would drop the table if it were pasted into the statement. The others bring
   // quotes, a backslash and two-byte UTF-8 characters.
   const char *texts[] = {"x'); DROP TABLE every; --", "quote ' and \\ backslash", "\xc3\xa9t\xc3\xa9"};
   // The zero bytes at both ends show whether the length is honoured: read as a C string, this
   // value would be empty.
   const char bytes[] = {'\0', '\x01', '\xff', '\0'};
   std::unique_ptr<TSQLStatement> ins(s->Statement("INSERT INTO every VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", 10));
   ASSERT_NE(ins, nullptr);
   EXPECT_EQ(ins->GetNumParameters(), 12);
   for (int k = 0; k < 3; ++k) {
      // NextIteration opens a new set of parameters, so it has to come before the setters of each
      // row.
      ASSERT_TRUE(ins->NextIteration());
      // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int
      // literal. The rows get -2147483648, 1 and 2, so ordering by i later returns them in the
      // order of insertion.
      EXPECT_TRUE(ins->SetInt(0, k == 0 ? -2147483647 - 1 : k));
      EXPECT_TRUE(ins->SetUInt(1, 4294967295u - k));
      EXPECT_TRUE(ins->SetLong64(2, -9223372036854775807LL + k));
      EXPECT_TRUE(ins->SetULong64(3, 18446744073709551615ULL - k));
      EXPECT_TRUE(ins->SetDouble(4, k == 0 ? 0.1 : 1e300 * k));
      EXPECT_TRUE(ins->SetString(5, texts[k]));
      // The lengths 4, 3 and 2 cut the same bytes differently in each row, so a length kept from
      // the row before would show.
      EXPECT_TRUE(ins->SetBinary(6, const_cast<char *>(bytes), 4 - k));
      EXPECT_TRUE(ins->SetDate(7, 2024, 7, 1 + k));
      EXPECT_TRUE(ins->SetTime(8, 13, 14, 15 + k));
      EXPECT_TRUE(ins->SetDatime(9, 2024, 2, 29, 23, 59, 57 + k));
      // The fraction is given in nanoseconds but moves in steps of 1000, that is one microsecond,
      // so TIMESTAMP(6) stores it without loss. The last argument marks the time as UTC.
      EXPECT_TRUE(ins->SetTimestamp(10, TTimeStamp(2024, 7, 1, 12, 30, 45, 123456000 + k * 1000, kTRUE)));
      EXPECT_TRUE(ins->SetNull(11));
   }
   // Parameters count from 0, so 12 is the first index past the twelve that exist.
   EXPECT_FALSE(ins->SetInt(12, 0)); // no such parameter
   // Stops the printing of errors; the text stays available from GetErrorMsg for the assertion
   // below.
   ins->EnableErrorOutput(kFALSE);
   ASSERT_TRUE(ins->Process()) << ins->GetErrorMsg();
   EXPECT_EQ(ins->GetNumAffectedRows(), 3);
   EXPECT_EQ(Scalar("SELECT COUNT(*) FROM every"), "3");

   std::unique_ptr<TSQLStatement> sel(s->Statement("SELECT * FROM every WHERE i >= ? ORDER BY i"));
   ASSERT_NE(sel, nullptr);
   // The bound is the smallest int, so the condition lets the three rows through while still
   // testing a parameter in a SELECT.
   ASSERT_TRUE(sel->SetInt(0, -2147483647 - 1));
   ASSERT_TRUE(sel->Process());
   // StoreResult must follow Process before fields and rows can be read.
   ASSERT_TRUE(sel->StoreResult());
   ASSERT_EQ(sel->GetNumFields(), 12);
   EXPECT_STREQ(sel->GetFieldName(3), "ul");
   for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      ASSERT_TRUE(sel->NextResultRow());
      EXPECT_EQ(sel->GetInt(0), k == 0 ? -2147483647 - 1 : k);
      EXPECT_EQ(sel->GetUInt(1), 4294967295u - k);
      EXPECT_EQ(sel->GetLong64(2), -9223372036854775807LL + k);
      EXPECT_EQ(sel->GetULong64(3), 18446744073709551615ULL - k);
      // Exact equality is intended: 0.1, 1e300 and 2e300 must come back with no rounding on the
      // way.
      EXPECT_EQ(sel->GetDouble(4), k == 0 ? 0.1 : 1e300 * k);
      EXPECT_STREQ(sel->GetString(5), texts[k]);
      void *mem = nullptr;
      Long_t size = -1;
      ASSERT_TRUE(sel->GetBinary(6, mem, size));
      ASSERT_EQ(size, 4 - k);
      // The size is passed explicitly because the value starts with a zero byte.
      EXPECT_EQ(std::string(static_cast<char *>(mem), size), std::string(bytes, 4 - k));
      delete[] static_cast<unsigned char *>(mem);
      Int_t y, mo, d, h, mi, sec, frac;
      ASSERT_TRUE(sel->GetDate(7, y, mo, d));
      // Folds the date into one number so that a single check covers it: 2024, 7 and 2 give
      // 20240702. The time below is folded the same way, 13:14:15 into 131415.
      EXPECT_EQ(y * 10000 + mo * 100 + d, 20240701 + k);
      ASSERT_TRUE(sel->GetTime(8, h, mi, sec));
      EXPECT_EQ(h * 10000 + mi * 100 + sec, 131415 + k);
      ASSERT_TRUE(sel->GetDatime(9, y, mo, d, h, mi, sec));
      EXPECT_EQ(sel->GetDatime(9).AsSQLString(), std::string("2024-02-29 23:59:") + std::to_string(57 + k));
      ASSERT_TRUE(sel->GetTimestamp(10, y, mo, d, h, mi, sec, frac));
      // This getter gives the fraction in microseconds, while the TTimeStamp below holds
      // nanoseconds. For k = 1 that is 123457 here and 123457000 there.
      EXPECT_EQ(frac, 123456 + k);
      TTimeStamp ts;
      ASSERT_TRUE(sel->GetTimestamp(10, ts));
      EXPECT_EQ(ts.GetNanoSec(), 123456000 + k * 1000);
      EXPECT_TRUE(sel->IsNull(11));
      EXPECT_FALSE(sel->IsNull(0));
      // Every value also reads as text, as the text protocol writes it.
      EXPECT_STREQ(sel->GetString(7), ("2024-07-0" + std::to_string(1 + k)).c_str());
      EXPECT_STREQ(sel->GetString(10), ("2024-07-01 12:30:45.12345" + std::to_string(6 + k)).c_str());
      EXPECT_STREQ(sel->GetString(3), std::to_string(18446744073709551615ULL - k).c_str());
   }
   // The end of the rows also returns false, so IsError is what separates it from a failure.
   EXPECT_FALSE(sel->NextResultRow());
   EXPECT_FALSE(sel->IsError());
   // The table still exists, so the DROP inside the first text was stored and not run.
   EXPECT_EQ(Scalar("SHOW TABLES LIKE 'every'"), "every");
}

// Values longer than a column's first buffer, and a text read as a number.
TEST(MySQLStatement, LongValuesAndConversions)
{
   auto s = Connect();
   ASSERT_NE(s, nullptr);
   ASSERT_TRUE(s->Exec("DROP TABLE IF EXISTS longs"));
   ASSERT_TRUE(s->Exec("CREATE TABLE longs (id INT, t LONGTEXT, num VARCHAR(20))"));
   const std::string big(100000, 'q');
   std::unique_ptr<TSQLStatement> ins(s->Statement("INSERT INTO longs VALUES (?, ?, ?)"));
   for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(ins->NextIteration());
      ins->SetInt(0, k);
      // The last argument is the maximum length for SetString, set well above the 100000
      // characters of the first row.
      ins->SetString(1, k == 0 ? big.c_str() : "short", 200000);
      ins->SetString(2, k == 0 ? "-42.5" : "18446744073709551615");
   }
   ASSERT_TRUE(ins->Process());
   std::unique_ptr<TSQLStatement> sel(s->Statement("SELECT t, num FROM longs ORDER BY id"));
   ASSERT_TRUE(sel->Process() && sel->StoreResult());
   ASSERT_TRUE(sel->NextResultRow());
   EXPECT_EQ(std::string(sel->GetString(0)), big);
   EXPECT_EQ(sel->GetDouble(1), -42.5);
   // Reading "-42.5" as an integer drops the fraction towards zero, giving -42 and not -43.
   EXPECT_EQ(sel->GetInt(1), -42);
   ASSERT_TRUE(sel->NextResultRow());
   // The short text follows one of 100000 characters in the same column, so leftovers of the
   // earlier value would show here.
   EXPECT_STREQ(sel->GetString(0), "short");
   // This value is the largest unsigned 64-bit integer and has no exact double, so the text must
   // be converted without a detour through floating point.
   EXPECT_EQ(sel->GetULong64(1), 18446744073709551615ULL);
}

// Values longer than a column's first buffer (256 bytes) come back whole,
// text and binary alike: several columns growing in one row, NULLs between,
// rows that shrink again and rows that grow past the earlier ones.
TEST(MySQLStatement, EveryLongValueOfARowComesBackWhole)
{
   auto s = Connect();
   ASSERT_NE(s, nullptr);
   {
      // Needs no table: 300, 1000 and 2000 characters all exceed the first buffer, so three
      // columns have to grow in the same row.
      std::unique_ptr<TSQLStatement> st(s->Statement("SELECT REPEAT('a',300), REPEAT('b',1000), REPEAT('c',2000)"));
      ASSERT_TRUE(st->Process() && st->StoreResult());
      ASSERT_TRUE(st->NextResultRow());
      const size_t want[] = {300, 1000, 2000};
      for (int c = 0; c < 3; ++c) {
         ASSERT_FALSE(st->IsNull(c)) << c;
         EXPECT_EQ(std::string(st->GetString(c)), std::string(want[c], 'a' + c));
      }
   }

   ASSERT_TRUE(s->Exec("DROP TABLE IF EXISTS wide"));
   ASSERT_TRUE(s->Exec("CREATE TABLE wide (id INT, t TEXT, b BLOB, lt LONGTEXT, lb LONGBLOB)"));
   // Lengths of the four columns, row by row; -1 is NULL.
   const std::vector<std::vector<int>> lengths = {
      {300, 1000, 2000, 257}, {-1, 5000, -1, 10}, {3, 0, 1, 256}, {4000, 4000, 4000, 4000}, {1, -1, 1, -1}};
   // Bytes of every value, a zero byte in the binary ones included.
   auto value = [](size_t row, int col, int length) {
      std::string v(length, '\0');
      // Column 0 of row 0 starts "abc", column 2 of row 1 starts "def", so a text taken from a
      // neighbouring row or column does not match. Odd columns step through the byte values by 7,
      // starting from the row number, and row 0 therefore begins with a zero byte.
      for (int k = 0; k < length; ++k)
         v[k] = col % 2 ? static_cast<char>((k * 7 + row) % 256) : static_cast<char>('a' + (k + row + col) % 26);
      return v;
   };
   std::unique_ptr<TSQLStatement> ins(s->Statement("INSERT INTO wide VALUES (?, ?, ?, ?, ?)"));
   // Keeps the bytes sent for the comparison after the SELECT, and keeps them alive until Process
   // has run.
   std::vector<std::vector<std::string>> values(lengths.size());
   // The lengths test the 256-byte limit from both sides: 257 in row 0 is one byte too long and
   // 256 in row 2 just fits. Row 2 shrinks after the 5000 bytes of row 1, and row 3 grows again to
   // 4000.
   for (size_t r = 0; r < lengths.size(); ++r) {
      ASSERT_TRUE(ins->NextIteration());
      ins->SetInt(0, static_cast<Int_t>(r));
      // Parameter 0 is the id, so column c of the table of lengths goes to parameter c + 1.
      // SetString gets no maximum length here, so texts of up to 4000 characters must get past its
      // default of 256.
      for (int c = 0; c < 4; ++c) {
         // A NULL is remembered as an empty string, which matches the size of 0 expected from the
         // binary getters below.
         values[r].push_back(value(r, c, lengths[r][c] < 0 ? 0 : lengths[r][c]));
         if (lengths[r][c] < 0)
            ins->SetNull(c + 1);
         else if (c % 2)
            ins->SetBinary(c + 1, &values[r][c][0], lengths[r][c]);
         else
            ins->SetString(c + 1, values[r][c].c_str());
      }
   }
   ASSERT_TRUE(ins->Process()) << ins->GetErrorMsg();

   std::unique_ptr<TSQLStatement> sel(s->Statement("SELECT t, b, lt, lb FROM wide ORDER BY id"));
   ASSERT_TRUE(sel->Process() && sel->StoreResult());
   for (size_t r = 0; r < lengths.size(); ++r) {
      ASSERT_TRUE(sel->NextResultRow());
      for (int c = 0; c < 4; ++c) {
         SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
         const bool null = lengths[r][c] < 0;
         ASSERT_EQ(sel->IsNull(c), null);
         // GetString is checked on the text columns alone, because a zero byte in a binary value
         // would end the C string early. The choice on null keeps a null pointer out of
         // std::string.
         if (c % 2 == 0)
            EXPECT_EQ(null ? "NULL" : std::string(sel->GetString(c)), null ? "NULL" : values[r][c]);
         // The memory is the caller's, released as ROOT's interface says.
         for (bool large : {false, true}) {
            void *mem = nullptr;
            Long_t size = -1;
            // Both getters read the same column of the same row in turn, so the first read must
            // not use the value up.
            ASSERT_TRUE(large ? sel->GetLargeObject(c, mem, size) : sel->GetBinary(c, mem, size));
            // Tells NULL from empty: the zero-length blob of row 2 must still give a pointer,
            // while a NULL gives none.
            EXPECT_EQ(mem == nullptr, null);
            EXPECT_EQ(std::string(static_cast<char *>(mem), size), values[r][c]);
            delete[] static_cast<unsigned char *>(mem);
         }
      }
   }
   EXPECT_FALSE(sel->NextResultRow());
   EXPECT_FALSE(sel->IsError());
}

// A NULL reads as 0 from every numeric getter, as no value from the others,
// whatever the row before held.
TEST(MySQLStatement, NullReadsAsZeroNeverAsThePreviousValue)
{
   auto s = Connect();
   ASSERT_NE(s, nullptr);
   ASSERT_TRUE(s->Exec("DROP TABLE IF EXISTS every"));
   ASSERT_TRUE(s->Exec(kEveryType));
   ASSERT_TRUE(s->Exec("INSERT INTO every VALUES (-2147483648, 4294967295, -9223372036854775808,"
                       " 18446744073709551615, 1/3, '-7', 'xyz', '2024-07-01', '13:14:15', '2024-02-29 23:59:58',"
                       " '2024-07-01 12:30:45.123456', 5), (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                       " NULL, NULL, NULL)"));
   // "i IS NULL" is 0 for the filled row and 1 for the other, so the filled row comes first and
   // leaves values behind that the NULL row could wrongly repeat.
   std::unique_ptr<TSQLStatement> sel(s->Statement("SELECT * FROM every ORDER BY i IS NULL"));
   ASSERT_TRUE(sel->Process() && sel->StoreResult());
   ASSERT_TRUE(sel->NextResultRow());
   // Confirms that the getters returned real values for the first row; without that, the zeros
   // below would prove little.
   ASSERT_EQ(sel->GetInt(0), -2147483647 - 1);
   ASSERT_EQ(sel->GetInt(5), -7);
   ASSERT_TRUE(sel->NextResultRow());
   for (int c = 0; c < sel->GetNumFields(); ++c) {
      SCOPED_TRACE(sel->GetFieldName(c));
      EXPECT_TRUE(sel->IsNull(c));
      EXPECT_EQ(sel->GetInt(c), 0);
      EXPECT_EQ(sel->GetUInt(c), 0u);
      EXPECT_EQ(sel->GetLong(c), 0);
      EXPECT_EQ(sel->GetLong64(c), 0);
      EXPECT_EQ(sel->GetULong64(c), 0u);
      EXPECT_EQ(sel->GetDouble(c), 0);
      EXPECT_EQ(sel->GetString(c), nullptr);
      // The outputs start with values a NULL must not give, so a getter that leaves them untouched
      // is noticed.
      void *mem = &c;
      Long_t size = -1;
      sel->GetBinary(c, mem, size);
      EXPECT_EQ(mem, nullptr);
      EXPECT_EQ(size, 0);
      // Each part starts at 1, so untouched outputs would add up to 7 instead of 0.
      Int_t y = 1, mo = 1, d = 1, h = 1, mi = 1, sec = 1, frac = 1;
      EXPECT_FALSE(sel->GetTimestamp(c, y, mo, d, h, mi, sec, frac));
      EXPECT_EQ(y + mo + d + h + mi + sec + frac, 0);
      EXPECT_FALSE(sel->GetDate(c, y, mo, d));
      // The date getters return false for a NULL, yet that must not count as an error of the
      // statement.
      EXPECT_FALSE(sel->IsError()) << sel->GetErrorMsg();
   }
   EXPECT_FALSE(sel->NextResultRow());
}

// The server's text for failures; a statement left open never holds up its
// connection, and one that outlives it only reports errors.
TEST(MySQLStatement, ErrorsAndOpenStatements)
{
   auto s = Connect();
   ASSERT_NE(s, nullptr);
   ASSERT_TRUE(s->Exec("DROP TABLE IF EXISTS uniq"));
   // The primary key is what makes the second insert of the same id fail below.
   ASSERT_TRUE(s->Exec("CREATE TABLE uniq (id INT PRIMARY KEY)"));
   {
      Capture err(2);
      // A syntax error shows up while preparing, so no statement object exists and the message has
      // to be read from the connection.
      EXPECT_EQ(s->Statement("SELEC 1"), nullptr);
      EXPECT_NE(std::string(s->GetErrorMsg()).find("SQL syntax"), std::string::npos);
      EXPECT_EQ(s->Statement("SELECT 1; SELECT 2"), nullptr);
      std::unique_ptr<TSQLStatement> ins(s->Statement("INSERT INTO uniq VALUES (?)"));
      ASSERT_NE(ins, nullptr);
      // The same statement is used again right after, so refusing to run without a value must
      // leave it usable.
      EXPECT_FALSE(ins->Process()); // a parameter without a value
      EXPECT_NE(std::string(ins->GetErrorMsg()).find("no value"), std::string::npos);
      // Both rows carry id 1: the first is accepted, the second breaks the primary key and makes
      // Process fail.
      for (int id : {1, 1}) {
         ASSERT_TRUE(ins->NextIteration());
         ins->SetInt(0, id);
      }
      EXPECT_FALSE(ins->Process());
      EXPECT_NE(std::string(ins->GetErrorMsg()).find("Duplicate entry"), std::string::npos) << ins->GetErrorMsg();
      std::string e = err.Stop();
      EXPECT_NE(e.find("Error in <QuorvelMySQLStatement::Process>"), std::string::npos) << e;
      EXPECT_NE(e.find("Duplicate entry"), std::string::npos) << e;
   }
   // The row inserted before the duplicate stays, since no transaction was started that could take
   // it back.
   EXPECT_EQ(Scalar("SELECT COUNT(*) FROM uniq"), "1");

   // A result read only in part, left open: the connection goes on serving.
   std::unique_ptr<TSQLStatement> open(s->Statement("SELECT seq FROM seq_1_to_1000"));
   // StoreResult is called before the first row is read, and 999 of the 1000 rows are still unread
   // when the next query uses the same connection.
   ASSERT_TRUE(open->Process() && open->StoreResult());
   ASSERT_TRUE(open->NextResultRow());
   std::unique_ptr<TSQLResult> res(s->Query("SELECT COUNT(*) FROM uniq"));
   ASSERT_NE(res, nullptr) << s->GetErrorMsg();
   std::unique_ptr<TSQLRow> row(res->Next());
   EXPECT_STREQ(row->GetField(0), "1");
   ASSERT_TRUE(open->NextResultRow());
   // The value 2 shows that reading went on where it stopped, undisturbed by the query in between.
   EXPECT_EQ(open->GetInt(0), 2);

   // Closed connection: the statement says so instead of using it.
   s->Close();
   Capture err(2);
   // Rows are still unread here, so a false result comes from the closed connection and not from
   // the end of the rows.
   EXPECT_FALSE(open->NextResultRow());
   EXPECT_FALSE(open->Process());
   EXPECT_NE(std::string(open->GetErrorMsg()).find("closed"), std::string::npos);
   err.Stop();
}

// Statements without rows give a result without fields and rows, as ROOT's
// classes expect; only a failure gives nullptr, with the server's text.
TEST(MySQLStatement, QueryWithoutRowsGivesAnEmptyResult)
{
   auto s = Connect();
   ASSERT_NE(s, nullptr);
   // The order matters: each statement needs the table as the one before left it, and the first
   // clears away a table from an earlier run.
   for (const char *sql : {"DROP TABLE IF EXISTS plain", "CREATE TABLE plain (a INT)", "INSERT INTO plain VALUES (1)",
                           "DELETE FROM plain"}) {
      SCOPED_TRACE(sql);
      std::unique_ptr<TSQLResult> r(s->Query(sql));
      // The statement succeeded, so there must be an object to ask; its zero counts and the
      // missing first row say that it is empty.
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(s->GetErrorCode(), 0);
      EXPECT_EQ(r->GetFieldCount(), 0);
      EXPECT_EQ(r->GetRowCount(), 0);
      EXPECT_EQ(r->Next(), nullptr);
   }
   // Keeps the expected error message out of the output of the test.
   Capture err(2);
   EXPECT_EQ(s->Query("INSERT INTO nope VALUES (1)"), nullptr);
   err.Stop();
   EXPECT_NE(s->GetErrorCode(), 0);
   EXPECT_NE(std::string(s->GetErrorMsg()).find("doesn't exist"), std::string::npos);
}

TEST(MySQLStatement, TableInfoDescribesEveryColumn)
{
   auto s = Connect();
   ASSERT_NE(s, nullptr);
   ASSERT_TRUE(s->Exec("DROP TABLE IF EXISTS described"));
   // With latin1 a character takes one byte, so the sizes expected below equal the declared
   // lengths, such as 40 for VARCHAR(40). The engine is named because the test checks it.
   ASSERT_TRUE(s->Exec("CREATE TABLE described (id INT NOT NULL, u BIGINT UNSIGNED, x DOUBLE, f FLOAT,"
                       " amount DECIMAL(10,3), name VARCHAR(40), c CHAR(3), body TEXT, raw VARBINARY(16),"
                       " at DATETIME(3), day DATE) ENGINE=InnoDB DEFAULT CHARSET=latin1"));
   std::unique_ptr<TSQLTableInfo> info(s->GetTableInfo("described"));
   ASSERT_NE(info, nullptr);
   EXPECT_STREQ(info->GetEngine(), "InnoDB");
   EXPECT_NE(std::string(info->GetCreateTime()), "");
   // A -1 marks a property that does not apply or is not reported for the type. Sign is 1 for
   // signed, 0 for unsigned and -1 for columns that are not numbers. Scale holds the decimals: 3
   // for DECIMAL(10,3) and 3 for the fraction digits of DATETIME(3).
   struct Want {
      const char *name, *type;
      Int_t code, size, length, scale, sign;
      Bool_t nullable;
   } want[] = {
      {"id", "INT", TSQLServer::kSQL_INTEGER, 4, 11, 0, 1, kFALSE},
      {"u", "BIGINT", TSQLServer::kSQL_INTEGER, 8, 20, 0, 0, kTRUE},
      {"x", "DOUBLE", TSQLServer::kSQL_DOUBLE, 8, -1, -1, 1, kTRUE},
      {"f", "FLOAT", TSQLServer::kSQL_FLOAT, 4, -1, -1, 1, kTRUE},
      {"amount", "DECIMAL", TSQLServer::kSQL_NUMERIC, -1, 10, 3, 1, kTRUE},
      {"name", "VARCHAR", TSQLServer::kSQL_VARCHAR, 40, 40, -1, -1, kTRUE},
      {"c", "CHAR", TSQLServer::kSQL_CHAR, 3, 3, -1, -1, kTRUE},
      {"body", "TEXT", TSQLServer::kSQL_VARCHAR, 65535, 65535, -1, -1, kTRUE},
      {"raw", "VARBINARY", TSQLServer::kSQL_BINARY, 16, 16, -1, -1, kTRUE},
      {"at", "DATETIME", TSQLServer::kSQL_TIMESTAMP, 8, -1, 3, -1, kTRUE},
      {"day", "DATE", TSQLServer::kSQL_TIMESTAMP, 3, -1, -1, -1, kTRUE},
   };
   // The loop looks columns up by name and would not notice an extra one, so the count is checked
   // first.
   ASSERT_EQ(info->GetColumns()->GetSize(), 11);
   for (const Want &w : want) {
      SCOPED_TRACE(w.name);
      TSQLColumnInfo *c = info->FindColumn(w.name);
      ASSERT_NE(c, nullptr);
      EXPECT_STREQ(c->GetTypeName(), w.type);
      EXPECT_EQ(c->GetSQLType(), w.code);
      EXPECT_EQ(c->GetSize(), w.size);
      EXPECT_EQ(c->GetLength(), w.length);
      EXPECT_EQ(c->GetScale(), w.scale);
      EXPECT_EQ(c->GetSigned(), w.sign);
      EXPECT_EQ(c->IsNullable(), w.nullable);
   }
   Capture err(2);
   EXPECT_EQ(s->GetTableInfo("no_such_table"), nullptr);
   // The name is a value, never SQL.
   EXPECT_EQ(s->GetTableInfo("x' OR '1'='1"), nullptr);
   err.Stop();
}

// ROOT's options are taken; a mistyped or unknown one is refused by name,
// and so is anything that would run a second statement or let the server
// read this process's files.
TEST(MySQLStatement, UrlOptions)
{
   MariaDB &db = Database();
   TempDir dir;
   // One file with two groups: the same cnf_file is accepted with the group quorvel and refused
   // with the group risky, which switches local-infile on. The group makes the difference, not the
   // use of a file.
   ASSERT_TRUE(WriteFile(dir / "client.cnf", "[quorvel]\nconnect-timeout=5\n[risky]\nlocal-infile=1\n"));
   // Covers options with a value, options without one such as "?compress", and several joined by
   // "&".
   const std::string accepted[] = {"?timeout=5&read_timeout=30&write_timeout=30",
                                   "?compress",
                                   "?compress=1&reconnect=0",
                                   "?reconnect",
                                   "?cnf_file=" + (dir / "client.cnf") + "&cnf_group=quorvel",
                                   "?socket=" + db.socket + "&timeout=3"};
   for (const std::string &options : accepted) {
      SCOPED_TRACE(options);
      auto s = Connect(options);
      ASSERT_NE(s, nullptr);
      // A query has to run as well, because a connection object alone would not show that the
      // options left it working.
      std::unique_ptr<TSQLResult> r(s->Query("SELECT 1"));
      EXPECT_NE(r, nullptr);
   }
   // The cases separate an unknown name, which is quoted as it was typed, from a known name with a
   // value that is not accepted, such as a negative timeout.
   struct Refused {
      std::string options, message;
   } refused[] = {
      {"?multi_statements=1", "unknown URL option \"multi_statements\""},
      {"?read_timout=3", "unknown URL option \"read_timout\""},
      {"?ssl=yse", "invalid value of URL option \"ssl\""},
      {"?read_timeout=-1", "invalid value of URL option \"read_timeout\""},
      {"?cnf_file=" + (dir / "client.cnf") + "&cnf_group=risky", "LOAD DATA LOCAL"},
   };
   for (const Refused &r : refused) {
      SCOPED_TRACE(r.options);
      // No server object comes back from a refused connection, so the reason is read from the
      // captured error output.
      Capture err(2);
      auto s = Connect(r.options);
      std::string e = err.Stop();
      EXPECT_EQ(s, nullptr);
      EXPECT_NE(e.find(r.message), std::string::npos) << e;
   }
}

// The server may ask for a file of this process (LOAD DATA LOCAL); the
// plug-in never sends one, whatever the server allows.
TEST(MySQLStatement, NoLoadDataLocal)
{
   TempDir dir;
   // The file exists and holds two valid integers. If it were sent, the table would end up with 2
   // rows, so the count of 0 below is a real check and not the effect of a missing file.
   ASSERT_TRUE(WriteFile(dir / "secret.txt", "1\n2\n"));
   auto s = Connect();
   ASSERT_NE(s, nullptr);
   ASSERT_TRUE(s->Exec("DROP TABLE IF EXISTS loaded"));
   ASSERT_TRUE(s->Exec("CREATE TABLE loaded (a INT)"));
   Capture err(2);
   EXPECT_FALSE(s->Exec(("LOAD DATA LOCAL INFILE '" + (dir / "secret.txt") + "' INTO TABLE loaded").c_str()));
   err.Stop();
   EXPECT_EQ(Scalar("SELECT COUNT(*) FROM loaded"), "0");
}

TEST(MySQLStatement, TransactionsAndLimits)
{
   auto s = Connect();
   ASSERT_NE(s, nullptr);
   ASSERT_TRUE(s->Exec("DROP TABLE IF EXISTS tx"));
   // InnoDB is named because a rollback needs an engine with transactions.
   ASSERT_TRUE(s->Exec("CREATE TABLE tx (a INT) ENGINE=InnoDB"));
   EXPECT_FALSE(s->HasTransactionInFlight());
   ASSERT_TRUE(s->StartTransaction());
   ASSERT_TRUE(s->Exec("INSERT INTO tx VALUES (1)"));
   // The flag is checked before the start, after the insert and after the rollback, so it has to
   // follow the transaction both ways.
   EXPECT_TRUE(s->HasTransactionInFlight());
   ASSERT_TRUE(s->Rollback());
   EXPECT_FALSE(s->HasTransactionInFlight());
   // Asked through the harness once the rollback is done: the inserted row must be gone for the
   // server too, not just for this connection.
   EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tx"), "0");
   EXPECT_EQ(s->GetMaxIdentifierLength(), 64);
   EXPECT_EQ(std::string(s->ServerInfo()).find("MariaDB") != std::string::npos, true) << s->ServerInfo();
}
