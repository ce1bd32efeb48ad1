// An extraction without a dump reads its rows through the binary protocol;
// with a dump, through the text protocol, whose texts the dump keeps. Both
// must give the same tree, entry by entry and bit by bit, and the same
// printed lines: values at the edges of their types, numbers into slots of
// another kind, NULLs, texts longer than the plug-in's first buffer, and a
// column type whose numbers could differ from their text (the whole
// extraction then reads text). The binary rows are read ahead in batches on
// a thread of their own: results of sizes around the batch size give the
// same tree too.
#include "CdbRowBatches.h"
#include "CdbRowSource.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "RowCursor.h"
#include "TreeMaker.h"

#include "TLeaf.h"
#include "TSQLServer.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

const char *kDb = "cosmics_protocols";

std::string TablesSql()
{
   // 2004-07-01 12:00 UTC and after.
   const std::string columns =
      "(since_t BIGINT UNSIGNED, till_t BIGINT, name VARCHAR(80), chanid INT, seqnr BIGINT,"
      " glob_err INT UNSIGNED, anal_err TINYINT, stime INT, ctime VARCHAR(40), x DOUBLE, y INT,"
      " scale BIGINT UNSIGNED, rotZ DECIMAL(30,10), x_err DOUBLE, y_err DOUBLE, scale_err %s, rotZ_err DOUBLE)";
   const char *rows =
      " VALUES"
      " (0, -1, 'ChP1_Inp1', 2001, 4294967296, 4294967295, -128, 1088683260, '12:01:00 x', 0.1, -2147483648,"
      "  18446744073709551615, 12345678901234567890.0123456789, 1e-300, 4.9e-324, 0.1, -0),"
      " (18446744073709551615, 9223372036854775807, '  Ch P1 ', -2147483648, -2147483649, 0, 127,"
      "  1088683320, '', 0.3333333333333333, 2147483647, 9007199254740993, -0.0000000001,"
      "  1.7976931348623157e308, -2.2250738585072014e-308, 1.5, 123456789.12345679),"
      " (9223372036854775808, -9223372036854775808, NULL, 2147483647, 2147483647, 2147483648, 0,"
      "  1088683380, NULL, -0.0, NULL, NULL, NULL, NULL, 1e22, NULL, 0.30000000000000004),"
      " (17, 42, 'ChP2_Inp3', 2011, -5, 7, 1, 1088683440, 'c', 123456.789e3, 5, 6, 7.5, 0.5, 0.25,"
      "  0.125, -1.5)";
   std::string sql = FreshDatabase(kDb) + "\n";
   char table[1024];
   snprintf(table, sizeof table, columns.c_str(), "DOUBLE");
   sql += std::string("CREATE TABLE typed ") + table + ";\nINSERT INTO typed" + rows + ";\n";
   snprintf(table, sizeof table, columns.c_str(), "FLOAT");
   sql += std::string("CREATE TABLE with_float ") + table + ";\nINSERT INTO with_float" + rows + ";\n";
   // Texts longer than the plug-in's first buffer, several in one row, with
   // NULLs between: the word kept starts after the first 256 bytes.
   sql += "CREATE TABLE long_texts LIKE typed;\n"
          "ALTER TABLE long_texts MODIFY name TEXT, MODIFY ctime MEDIUMBLOB;\n"
          "INSERT INTO long_texts (since_t, stime, name, ctime) VALUES"
          " (1, 1088683260, CONCAT(REPEAT(' ', 300), 'name300'), CONCAT(REPEAT(' ', 1000), 'ctime1000')),"
          " (2, 1088683320, NULL, CONCAT(REPEAT(' ', 2000), 'ctime2000')),"
          " (3, 1088683380, 'short', NULL),"
          " (4, 1088683440, CONCAT(REPEAT(' ', 3000), 'name3000'), CONCAT(REPEAT(' ', 4000), 'ctime4000')),"
          " (5, 1088683500, 'n', 'c');\n";
   // Two batches and a row of values derived from since_t = 1 ..: NULLs, and
   // seqnr crossing the largest Int_t (those values go through their text).
   const int many = 2 * quorvel::CdbRowBatches::kBatchRows + 1;
   snprintf(table, sizeof table, columns.c_str(), "DOUBLE");
   sql += std::string("CREATE TABLE many ") + table + ";\nINSERT INTO many (since_t) VALUES (1);\n";
   for (int n = 1; 2 * n < many; n *= 2)
      sql += "INSERT INTO many (since_t) SELECT since_t + " + std::to_string(n) + " FROM many;\n";
   sql += "INSERT INTO many (since_t) VALUES (" + std::to_string(many) + ");\n"
          "UPDATE many SET till_t = -since_t, name = IF(since_t % 7 = 0, NULL, CONCAT('Ch', since_t)),"
          " chanid = 2001 + since_t % 8, seqnr = 2147483000 + since_t, glob_err = since_t % 3, anal_err = 0,"
          " stime = 1088683260 + since_t % 3000, ctime = IF(since_t % 5 = 0, NULL, 't'), x = since_t * 0.1,"
          " y = since_t, scale = since_t, rotZ = since_t / 3, x_err = 1 / since_t, y_err = IF(since_t % 11 = 0,"
          " NULL, since_t * 1e-3), scale_err = 0.5, rotZ_err = -since_t;\n";
   // The same rows written in time order, two or three to a second.
   sql += "CREATE TABLE in_time LIKE many;\nINSERT INTO in_time SELECT * FROM many ORDER BY stime, since_t;\n";
   return sql;
}

void Prepare()
{
   ASSERT_EQ(PrepareDatabase(kDb, TablesSql), 0);
}

long long StatementsExecuted()
{
   const std::string r = Database().Query("SHOW GLOBAL STATUS LIKE 'Com_stmt_execute'");
   return std::atoll(r.substr(r.find('\t') + 1).c_str());
}

struct Result {
   std::vector<std::string> entries; // every leaf's bytes, entry by entry
   std::string out, err;
   long long statements = 0;
};

Result Extract(const std::string &table, int output, const std::string &where = "")
{
   MariaDB &db = Database();
   std::string host = db.Host(), dbname = kDb, user = db.user, password = db.password;
   std::string name = table, fields = "*", cut = where;
   TreeMaker m(0);
   Result r;
   const long long before = StatementsExecuted();
   TTree *t;
   {
      Capture o(1), e(2);
      t = m.GetCdbTree(&host[0], &dbname[0], &user[0], &password[0], 0, &name[0], &fields[0], 2004, 7, 1, 12, 0, 0,
                       2004, 7, 1, 13, 0, 0, &cut[0], output);
      r.err = e.Stop();
      r.out = o.Stop();
   }
   r.statements = StatementsExecuted() - before;
   if (!t)
      return r;
   for (Long64_t k = 0; k < t->GetEntries(); ++k) {
      t->GetEntry(k);
      std::string bytes;
      for (TObject *o : *t->GetListOfLeaves()) {
         auto *leaf = static_cast<TLeaf *>(o);
         bytes += leaf->GetName();
         bytes += '=';
         if (strcmp(leaf->GetTypeName(), "Char_t") == 0)
            bytes += static_cast<const char *>(leaf->GetValuePointer());
         else
            bytes.append(static_cast<const char *>(leaf->GetValuePointer()), leaf->GetLenType() * leaf->GetLen());
         bytes += ';';
      }
      r.entries.push_back(bytes);
   }
   return r;
}

// A work directory with the dump's folder, and the tables.
class ExtractionProtocols : public ::testing::Test {
protected:
   void SetUp() override
   {
      setenv("TZ", "UTC", 1);
      tzset();
      ASSERT_EQ(Shell("mkdir -p '" + fWork.Path() + "/data'"), 0);
      setenv("QUORVELPATH", fWork.Path().c_str(), 1);
      QuorvelSettings::Reload();
      Prepare();
   }
   TempDir fWork;
};

TEST_F(ExtractionProtocols, BinaryRowsGiveTheTreeAndLinesOfTheTextRows)
{
   struct Case {
      const char *table;
      long long binaryStatements; // executed for the extraction without a dump
      size_t entries;
   } cases[] = {
      {"typed", 1, 4},
      // A FLOAT column, seen once the query is prepared: read as text only.
      {"with_float", 0, 4},
      {"long_texts", 1, 5},
   };
   for (const Case &k : cases) {
      SCOPED_TRACE(k.table);
      const Result text = Extract(k.table, 1);
      const Result binary = Extract(k.table, 0);
      EXPECT_EQ(text.statements, 0);
      EXPECT_EQ(binary.statements, k.binaryStatements);
      ASSERT_EQ(text.entries.size(), k.entries) << text.err;
      EXPECT_EQ(binary.entries, text.entries);
      EXPECT_EQ(binary.out, text.out);
      EXPECT_EQ(binary.err, text.err);
   }
}

TEST_F(ExtractionProtocols, RowsReadAheadGiveTheTreeOfTheTextRowsAcrossBatches)
{
   const int batch = quorvel::CdbRowBatches::kBatchRows;
   for (int rows : {1, batch - 1, batch, batch + 1, 2 * batch, 2 * batch + 1}) {
      SCOPED_TRACE(rows);
      const std::string cut = "since_t <= " + std::to_string(rows);
      const Result text = Extract("many", 1, cut);
      const Result binary = Extract("many", 0, cut);
      EXPECT_EQ(binary.statements, 1);
      ASSERT_EQ(text.entries.size(), static_cast<size_t>(rows)) << text.err;
      EXPECT_EQ(binary.entries, text.entries);
      EXPECT_EQ(binary.out, text.out);
      EXPECT_EQ(binary.err, text.err);
   }
}

// The batches are recycled: a NULL in a batch used before reads as 0, as from
// the cursor, never as the number an earlier row left in that place.
TEST_F(ExtractionProtocols, RowsReadAheadReadANullAsZeroInRecycledBatches)
{
   MariaDB &db = Database();
   const std::string url = "mysql://" + db.Host() + "/" + kDb;
   std::unique_ptr<TSQLServer> server(TSQLServer::Connect(url.c_str(), db.user.c_str(), db.password.c_str()));
   ASSERT_NE(server, nullptr);
   // More rows than the batches hold at once; the later ones NULL.
   const long long batch = quorvel::CdbRowBatches::kBatchRows, valued = 4 * batch;
   const std::string null = "IF(seq > " + std::to_string(valued) + ", NULL, ";
   const std::string sql = "SELECT " + null + "seq), " + null + "-CAST(seq AS SIGNED)), " + null +
                           "seq / 2e0), " + null + "'t') FROM seq_1_to_" + std::to_string(valued + batch);
   auto rows = quorvel::OpenRows(*server, sql.c_str(), quorvel::RowProtocol::kBinary);
   ASSERT_NE(rows, nullptr);
   using quorvel::ValueKind;
   std::vector<ValueKind> kinds;
   for (int c = 0; c < rows->GetFieldCount(); ++c)
      kinds.push_back(rows->GetValueKind(c));
   ASSERT_EQ(kinds, (std::vector<ValueKind>{ValueKind::kUnsigned, ValueKind::kSigned, ValueKind::kReal,
                                            ValueKind::kText}));
   quorvel::CdbRowBatches batches(*rows, kinds);
   long long n = 0, wrong = 0;
   while (batches.Next()) {
      ++n;
      const bool isNull = n > valued;
      for (int c = 0; c < 4; ++c) {
         const double want = isNull ? 0 : c == 0 ? n : c == 1 ? -n : c == 2 ? n / 2.0 : 0;
         const bool right = batches.IsNull(c) == isNull && (c == 3 || batches.Double(c) == want) &&
                            (c != 0 || batches.ULong64(c) == static_cast<unsigned long long>(want)) &&
                            (c != 1 || batches.Long64(c) == static_cast<long long>(want));
         if (!right && ++wrong <= 3)
            ADD_FAILURE() << "row " << n << " column " << c << ": " << batches.Double(c) << " for " << want;
      }
   }
   EXPECT_EQ(n, valued + batch);
   EXPECT_EQ(wrong, 0);
   EXPECT_FALSE(rows->Failed());
}

// What the server ran whose text holds `mark`, from its general log: one
// "Query" per text query, one "Execute" per run of a prepared statement.
std::vector<std::string> RunsOf(const std::string &mark)
{
   return Lines(Database().Query("SELECT command_type FROM mysql.general_log WHERE command_type IN ('Query', 'Execute')"
                                 " AND argument LIKE '%" + mark + "%' AND argument NOT LIKE '%general_log%'"));
}

// A query the server refuses only while running it (the subquery gives more
// than one row) is run once, by the binary protocol, and fails the
// extraction; one the server takes but whose columns would not read exactly
// (a FLOAT) goes to the text protocol before anything ran. The query log
// shows each run.
TEST_F(ExtractionProtocols, AQueryRunsOnceWhicheverProtocolFails)
{
   MariaDB &db = Database();
   ASSERT_EQ(db.Exec("SET GLOBAL log_output = 'TABLE'; TRUNCATE mysql.general_log; SET GLOBAL general_log = 1"), 0);
   struct Case {
      const char *table, *cut, *mark;
      std::size_t entries;
      std::vector<std::string> runs;
   } cases[] = {
      {"typed", "stime = (SELECT stime FROM typed) and 'mark-fails' <> ''", "mark-fails", 0, {"Execute"}},
      {"with_float", "'mark-float' <> ''", "mark-float", 4, {"Query"}},
   };
   for (const Case &k : cases) {
      SCOPED_TRACE(k.table);
      const Result r = Extract(k.table, 0, k.cut);
      EXPECT_EQ(r.entries.size(), k.entries) << r.err;
      EXPECT_EQ(RunsOf(k.mark), k.runs);
      if (!k.entries)
         EXPECT_NE(r.err.find("Subquery returns more than 1 row"), std::string::npos) << r.err;
   }
   db.Exec("SET GLOBAL general_log = 0");
}

// The server's own limit on the statement follows the deadline, with a few
// seconds' grace so that the deadline's message comes first; no deadline,
// no limit. The cut reads the limit of the extraction's own session.
TEST_F(ExtractionProtocols, TheServerLimitsTheStatementToTheDeadline)
{
   const struct {
      const char *timeout, *limit;
   } cases[] = {{"", "1805"}, {"2", "7"}, {"0", "0"}};
   for (const auto &k : cases) {
      SCOPED_TRACE(k.timeout);
      setenv("QUORVEL_EXTRACT_TIMEOUT", k.timeout, 1);
      if (!*k.timeout)
         unsetenv("QUORVEL_EXTRACT_TIMEOUT");
      QuorvelSettings::Reload();
      for (int output : {0, 1}) {
         const Result r = Extract("typed", output, std::string("@@max_statement_time = ") + k.limit);
         EXPECT_EQ(r.entries.size(), 4u) << output << r.err;
      }
   }
   unsetenv("QUORVEL_EXTRACT_TIMEOUT");
   QuorvelSettings::Reload();
}

// Read over several connections, each a part of the window, a table written
// in time order gives the tree, the lines and the messages of one
// connection, rows of one second (also at the parts' seams) in one part.
TEST_F(ExtractionProtocols, SeveralConnectionsGiveTheTreeOfOne)
{
   const Result one = Extract("in_time", 0);
   for (const char *connections : {"3", "7"}) {
      SCOPED_TRACE(connections);
      setenv("QUORVEL_EXTRACT_CONNECTIONS", connections, 1);
      QuorvelSettings::Reload();
      const Result several = Extract("in_time", 0);
      EXPECT_EQ(several.statements, std::atoll(connections));
      ASSERT_EQ(several.entries.size(), one.entries.size()) << several.err;
      EXPECT_EQ(several.entries, one.entries);
      EXPECT_EQ(several.out, one.out);
      EXPECT_EQ(several.err, one.err);
   }
   unsetenv("QUORVEL_EXTRACT_CONNECTIONS");
   QuorvelSettings::Reload();
   EXPECT_EQ(one.statements, 1);
   EXPECT_EQ(one.entries.size(), static_cast<size_t>(2 * quorvel::CdbRowBatches::kBatchRows + 1));
}

// A source run ahead on a thread of its own tells, once its run is known,
// whether its query ran: the rows of one that ran, in order; a server that
// fails while sending (the subquery gives more than one row) is a failure;
// a query that never ran (its connection gone first) has no rows and no
// failure, and only Ran() tells it from an empty result.
TEST_F(ExtractionProtocols, ARunAheadTellsWhetherItsQueryRan)
{
   MariaDB &db = Database();
   const std::string url = "mysql://" + db.Host() + "/" + kDb;
   const struct {
      const char *query;
      bool cutOff, ran;
      long long rows;
      bool failed;
   } cases[] = {
      {"select since_t from many", false, true, 2 * quorvel::CdbRowBatches::kBatchRows + 1, false},
      {"select since_t from many where stime = (select stime from many)", false, true, 0, true},
      {"select since_t from many", true, false, 0, false},
   };
   for (const auto &k : cases) {
      SCOPED_TRACE(std::string(k.query) + (k.cutOff ? " cut off" : ""));
      quorvel::CdbRowSource source;
      ASSERT_TRUE(source.Connect(url, db.user.c_str(), db.password.c_str()));
      ASSERT_TRUE(source.Prepare(k.query));
      if (k.cutOff)
         shutdown(source.SocketDescriptor(), SHUT_RDWR);
      {
         Capture quiet(2);
         source.RunAhead();
         EXPECT_EQ(source.Ran(), k.ran);
         long long rows = 0;
         bool inOrder = true;
         while (source.Next())
            inOrder = source.ULong64(0) == static_cast<unsigned long long>(++rows) && inOrder;
         EXPECT_EQ(rows, k.rows);
         EXPECT_TRUE(inOrder);
         EXPECT_EQ(source.Failed(), k.failed);
      }
   }
}

// A part of the window whose server fails while sending its rows fails the
// whole extraction as one connection does, whichever part it is: no tree
// with the rows of the other parts only. The cut fails only on the rows
// after the first ones (more than one row of a second).
TEST_F(ExtractionProtocols, APartThatFailsFailsTheExtraction)
{
   const std::string cut =
      "stime < 1088683300 or stime = (select s.stime from in_time s where s.stime = in_time.stime)";
   for (const char *connections : {"1", "3", "7"}) {
      SCOPED_TRACE(connections);
      setenv("QUORVEL_EXTRACT_CONNECTIONS", connections, 1);
      QuorvelSettings::Reload();
      const Result r = Extract("in_time", 0, cut);
      EXPECT_TRUE(r.entries.empty());
      EXPECT_NE(r.err.find("Subquery returns more than 1 row"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("no tree made"), std::string::npos) << r.err;
   }
   unsetenv("QUORVEL_EXTRACT_CONNECTIONS");
   QuorvelSettings::Reload();
}

} // namespace
