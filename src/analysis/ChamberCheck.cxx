#include "ChamberCheck.h"

#include "qreco.h"

#include <cstdio>

namespace quorvel {

bool CheckSameChambers(qreco &reco, const int times[3])
{
   int numbers[3][5];
   int sums[3];
   for (int p = 0; p < 3; ++p) {
      sums[p] = 0;
      for (int c = 0; c < 5; ++c) {
         numbers[p][c] = reco.Chamber_Production_Number(c, times[p]);
         sums[p] += numbers[p][c];
      }
   }
   if (sums[0] == sums[1] && sums[1] == sums[2])
      return true;
   // The banner is part of the output users look for; its words stay as they are.
   printf("=============================================\n");
   printf("===========FATAL---------====================\n");
   printf("Set with different BOL number over time \n");
   for (auto &row : numbers)
      printf("%d %d %d %d %d\n", row[0], row[1], row[2], row[3], row[4]);
   printf("===========FATAL---------====================\n");
   printf("=============================================\n");
   return false;
}

} // namespace quorvel
