// quorvel::Extract, the extraction without a panel, against the harness's server.
#include "Extract.h"
#include "QuorvelTest.h"

#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace quorvel_test;

namespace {

// The temperature preset's table, three readings on 2024-07-01 12:00:10..30 UTC.
void PrepareTemperatures()
{
   // The shared readings are created as "temps" and then renamed to the table the extraction is
   // expected to read for data type 2.
   ASSERT_EQ(PrepareDatabase("cosmics", [] {
                std::string sql = FreshDatabase("cosmics") + kThreeTemps;
                return sql + " RENAME TABLE temps TO data_tbl_onl_4_1;";
             }),
             0);
   UseDatabaseSettings();
}

} // namespace

TEST(AppExtract, GivesTheTreeAndItsRecordOrTheReason)
{
   // The window texts are local dates, so UTC makes "2024-07-01 12:00" the 1719835200 expected
   // below.
   setenv("TZ", "UTC", 1);
   PrepareTemperatures();

   // The end at 12:00:25 takes in the readings at :10 and :20 and leaves out the one at :30, hence
   // two entries.
   quorvel::ExtractResult r = quorvel::Extract({2, "2024-07-01 12:00", "2024-07-01 12:00:25"});
   ASSERT_TRUE(r) << r.Reason();
   EXPECT_EQ(r.Value().tree->GetEntries(), 2);
   EXPECT_EQ(r.Value().record.kind, "extraction");
   EXPECT_EQ(r.Value().record.startUnix, 1719835200);
   EXPECT_EQ(r.Value().table, "data_tbl_onl_4_1");

   // The same start in Unix seconds; the end, 100 s later, is 12:01:40, so all three readings fall
   // inside.
   quorvel::ExtractResult bySeconds = quorvel::Extract({2, 1719835200LL, 1719835300LL});
   ASSERT_TRUE(bySeconds) << bySeconds.Reason();
   EXPECT_EQ(bySeconds.Value().tree->GetEntries(), 3);

   const struct {
      quorvel::ExtractRequest request;
      const char *reason;
   } refused[] = {
      {{2, "2024-07-01 13:00", "2024-07-01 12:00"}, "the start of the window is not before its end"},
      {{2, "yesterday", "2024-07-01 12:00"}, "\"yesterday\" is not a local date"},
      {{7, "2024-07-01 12:00", "2024-07-01 13:00"}, "data type 7 has no table"},
      {{2, "2024-07-01 12:00", "2024-07-01 13:00", "*", "nosuchcolumn > 1"}, "nosuchcolumn"},
   };
   // Each reason is matched as a fragment, so the text around it may change without failing the
   // test.
   for (const auto &c : refused) {
      quorvel::ExtractResult no = quorvel::Extract(c.request);
      EXPECT_FALSE(no);
      EXPECT_NE(no.Reason().find(c.reason), std::string::npos) << no.Reason();
   }
}
