// The main of every test executable: GoogleTest's, except that a run in
// which every selected case was skipped (and none failed) ends with
// kSkippedStatus, which CTest reports as skipped rather than passed. A run
// in which only some cases skipped passes, with GoogleTest's "[  SKIPPED ]"
// lines in its output: the others did run. A run that selects no case at
// all (a filter naming a case that is gone) fails.
#include <gtest/gtest.h>

#include <cstdio>

namespace {
constexpr int kSkippedStatus = 77; // SKIP_RETURN_CODE in tests/CMakeLists.txt
}

int main(int argc, char **argv)
{
   ::testing::InitGoogleTest(&argc, argv);
   const int status = RUN_ALL_TESTS();
   const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
   if (run.test_to_run_count() == 0 && !::testing::GTEST_FLAG(list_tests)) {
      fprintf(stderr, "no test case matches the filter \"%s\"\n", ::testing::GTEST_FLAG(filter).c_str());
      return 1;
   }
   if (status == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
      return kSkippedStatus;
   return status;
}
