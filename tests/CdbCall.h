#ifndef QUORVEL_CDB_CALL_H
#define QUORVEL_CDB_CALL_H
// One extraction of a table of the harness's server, 12:00 to 13:00 on
// 2024-07-01, as the tests of the extraction's limits and faults make it:
// what it printed, and how long it took.

#include "QuorvelTest.h"
#include "TreeMaker.h"

#include <chrono>
#include <string>

class TTree;

namespace quorvel_test {

struct CdbCall {
   explicit CdbCall(const char *database) : db(database) {}
   std::string host = Database().Host(), db, user = Database().user, password = Database().password;
   std::string table = "temps", fields = "since_t,seqnr,stime,T00", cut;
   int output = 0;
   std::string out, err;
   double seconds = 0;
   // The maker's tree (owned by it), or null.
   TTree *Run(TreeMaker &m)
   {
      auto t0 = std::chrono::steady_clock::now();
      Capture o(1), e(2);
      TTree *t = m.GetCdbTree(&host[0], &db[0], &user[0], &password[0], 2, &table[0], &fields[0], 2024, 7, 1, 12, 0, 0,
                              2024, 7, 1, 13, 0, 0, &cut[0], output);
      err = e.Stop();
      out = o.Stop();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      return t;
   }
};

} // namespace quorvel_test

#endif
