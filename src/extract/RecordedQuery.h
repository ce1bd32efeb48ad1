#ifndef QUORVEL_RECORDEDQUERY_H
#define QUORVEL_RECORDEDQUERY_H
// What of a provenance record would reach the server if its extraction ran
// again. A record read from a file is outside input: anyone can write one.
// Its database, table and fields must be plain names (or "*") and its query
// exactly the one its parts give, or it is not run at all (Problem()); the
// SQL it carries of its own, a cut, runs only once the user has seen it
// (Shown()) and said yes.
//
//    quorvel::RecordedQuery q(record);
//    if (!q.Problem().empty()) refuse(q.Problem());
//    else if (q.NeedsConfirmation() && !ask(q.Shown())) refuse(q.Refusal(false));

#include <string>

namespace quorvel {

struct ProvenanceRecord;

class RecordedQuery {
public:
   explicit RecordedQuery(const ProvenanceRecord &r);

   // Why the record is not run, naming its part; empty when it may be.
   const std::string &Problem() const { return fProblem; }
   bool NeedsConfirmation() const { return !fCut.empty(); }
   // "  cut: TEXT\n", control characters escaped; empty without a cut.
   std::string Shown() const;
   // Why the record is not run, `cutConfirmed` or not; empty when it may be.
   std::string Refusal(bool cutConfirmed) const;

private:
   std::string fProblem;
   std::string fCut;
};

// A plain SQL name: letters, digits and '_', not digits only.
bool IsPlainName(const std::string &name);

// A list of columns: "*" or plain names, each maybe after "table.", joined
// by commas, blanks around them.
bool IsColumnList(const std::string &fields);

} // namespace quorvel

#endif
