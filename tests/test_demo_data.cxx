// The demo data generator, loaded into the real test server.
#include "QuorvelTest.h"
#include "InstallationSchedule.h"
#include "TreeLayouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

using namespace quorvel_test;

namespace {

int Generate(const std::string &out, const std::string &extra = "", std::string *log = nullptr)
{
   std::string cmd = "python3 '" + SourceDir() + "/scripts/make_demo_data.py' --out '" + out + "' " + extra + " 2>&1";
   return Shell(cmd, log);
}

// "name type" per column, in table order, as the server describes them.
std::string Columns(const std::string &db, const std::string &table)
{
   return Database().Query("select group_concat(concat(column_name,' ',column_type) order by ordinal_position "
                           "separator ', ') from information_schema.columns where table_schema='" +
                           db + "' and table_name='" + table + "'");
}

std::string Types(const std::string &layout)
{
   // "name code, ..." -> "name sqltype, ..."
   std::string r;
   std::istringstream in(layout);
   std::string item;
   while (std::getline(in, item, ',')) {
      std::istringstream f(item);
      std::string name, code;
      f >> name >> code;
      std::string type = code == "l"   ? "bigint(20) unsigned"
                         : code == "I" ? "int(11)"
                         : code == "D" ? "double"
                                       : "varchar(50)";
      r += (r.empty() ? "" : ", ") + name + " " + type;
   }
   return r + "\n";
}

// "name code, ..." of the database fields of a table flag's layout.
std::string LayoutText(int itable)
{
   const quorvel::TreeLayout layout = quorvel::ExtractionLayout(itable);
   std::string r;
   for (int i = 0; i < layout.nfields; ++i)
      r += (i ? ", " : "") + std::string(layout.fields[i].name) + " " + layout.fields[i].code;
   return r;
}

} // namespace

TEST(DemoData, LoadsTheLayoutsOfEveryPreset)
{
   setenv("TZ", "Europe/Amsterdam", 1);
   tzset();
   TempDir dir;
   MariaDB &db = Database();
   std::string log;
   // The server's administrator is the user running the tests, over the socket.
   ASSERT_EQ(Generate(dir.Path(), "--rows 960 --socket '" + db.socket + "' --user \"$(id -un)\"", &log), 0) << log;

   // The columns are those of the extraction's own layouts; the table of
   // flag 5 has the Irvo columns and a time.
   struct Table {
      const char *db, *table;
      std::string layout;
   } tables[] = {
      {"cosmics", "data_tbl_onl_7_1", LayoutText(0)},
      {"conditions_pilo_2004", "data_tbl_onl_396_1", LayoutText(1)},
      {"cosmics", "data_tbl_onl_4_1", LayoutText(2)},
      {"conditions_pilo_2004", "data_tbl_onl_2584_1", LayoutText(3)},
      {"IrvoAlignv2_pilo_2004", "data_tbl_onl_6_1", LayoutText(4)},
      {"cosmics", "data_tbl_onl_9_1", LayoutText(5) + ", stime I"},
   };
   for (const auto &t : tables) {
      SCOPED_TRACE(t.table);
      EXPECT_EQ(Columns(t.db, t.table), Types(t.layout));
      EXPECT_NE(db.Query(std::string("select count(*) from ") + t.table, t.db), "0\n");
   }

   // Alignment: the requested rows, channel names by channel id, some error
   // flags, and every reading inside the first installation period
   // (1 Apr 2004 .. 5 Nov 2004 local time).
   EXPECT_EQ(db.Query("select count(*), count(distinct chanid) from data_tbl_onl_7_1", "cosmics"), "960\t48\n");
   EXPECT_EQ(db.Query("select name from data_tbl_onl_7_1 where chanid in (2001,2020,2021,2036) group by chanid "
                      "order by chanid",
                      "cosmics"),
             "ChP0_Inp1\nChP4_Inp4\nNE_012\nSW_234\n");
   EXPECT_EQ(db.Query("select min(stime) > 1080770400 and max(stime) < 1099609200 from data_tbl_onl_7_1", "cosmics"),
             "1\n");
   EXPECT_EQ(db.Query("select min(stime) from data_tbl_onl_7_1", "cosmics"), "1088632800\n"); // 1 Jul 2004 00:00 CEST
   EXPECT_EQ(db.Query("select sum(glob_err<>0 or anal_err<>0) > 0 from data_tbl_onl_7_1", "cosmics"), "1\n");
   // Temperatures of the five positions exist; sensors a chamber lacks are NULL.
   EXPECT_EQ(db.Query("select count(distinct chamber), sum(chamber='Ch0' and T14 is not null and T15 is null) > 0 "
                      "from data_tbl_onl_4_1",
                      "cosmics"),
             "12\t1\n");

   // Calibration and browser files in the formats the library reads.
   for (int n : {0, 8, 100}) {
      std::istringstream f(ReadFile(dir / ("monitor/bol" + std::to_string(n) + "/db.dat")));
      std::string label;
      double v[5];
      int records = 0;
      while (f >> label >> v[0] >> v[1] >> v[2] >> v[3] >> v[4])
         ++records;
      EXPECT_EQ(records, 4) << n;
   }
   EXPECT_EQ(Lines(ReadFile(dir / "vertcal.dat")).size(), 12u);
   EXPECT_EQ(ReadFile(dir / "vertcal.dat").substr(0, 12), "NE_012 2021 ");
   EXPECT_FALSE(ReadFile(dir / "intervals.txt").empty());
   EXPECT_NE(ReadFile(dir / "channels.dat").find("inp_"), std::string::npos);
}

TEST(DemoData, SameSeedSameData)
{
   setenv("TZ", "UTC", 1);
   tzset();
   TempDir dir;
   ASSERT_EQ(Generate(dir / "a", "--rows 200 --seed 7"), 0);
   ASSERT_EQ(Generate(dir / "b", "--rows 200 --seed 7"), 0);
   ASSERT_EQ(Generate(dir / "c", "--rows 200 --seed 8"), 0);
   const std::string f = "/sql/cosmics.data_tbl_onl_7_1.tsv";
   EXPECT_EQ(ReadFile(dir / ("a" + f)), ReadFile(dir / ("b" + f)));
   EXPECT_NE(ReadFile(dir / ("a" + f)), ReadFile(dir / ("c" + f)));
   EXPECT_EQ(Lines(ReadFile(dir / ("a" + f))).size(), 200u);
}

// What the generator takes from the library, as it prints it for the demo's
// cache key: the schedule in the zone of the run and the tables' layouts are
// the library's own, so that a library with other ones makes other data.
TEST(DemoData, PrintsTheInputsItReadsFromTheLibrary)
{
   setenv("TZ", "America/New_York", 1);
   tzset();
   std::string inputs;
   ASSERT_EQ(Shell("python3 '" + SourceDir() + "/scripts/make_demo_data.py' --print-inputs", &inputs), 0) << inputs;

   std::string intervals;
   for (const quorvel::InstallationInterval &i : quorvel::InstallationIntervals()) {
      intervals += "interval " + std::to_string(i.start) + " " + std::to_string(i.end);
      for (int n : i.numbers)
         intervals += " " + std::to_string(n);
      intervals += "\n";
   }
   EXPECT_NE(inputs.find(intervals), std::string::npos) << inputs;
   EXPECT_NE(inputs.find("table cosmics data_tbl_onl_7_1 0 " + LayoutText(0) + " stime\n"), std::string::npos)
      << inputs;
   EXPECT_NE(inputs.find("table cosmics data_tbl_onl_9_1 5 " + LayoutText(5) + ", stime I stime\n"),
             std::string::npos)
      << inputs;
   EXPECT_NE(inputs.find("sensors ChP0_Inp1 "), std::string::npos) << inputs;
}
