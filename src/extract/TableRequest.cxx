/*
 * Turns a table request into an extraction: the table flag picks the credentials, the request
 * supplies the rest, and the caller's calibration object runs it.
 */
#include "TableRequest.h"

#include "AlignmentCalibration.h"
#include "Provenance.h"
#include "TimeWindow.h"

#include "TTree.h"

namespace quorvel {

namespace {

constexpr int kIrvoTableFlag = 4;

} // namespace

const QuorvelSettings::Credentials &CredentialsFor(int tableFlag)
{
   return tableFlag == kIrvoTableFlag ? QuorvelSettings::Irvo() : QuorvelSettings::Main();
}

TableRequest RecordedRequest(const ProvenanceRecord &r, long long t1, long long t2)
{
   TableRequest q;
   q.dataType = r.dataType;
   q.tableFlag = r.tableFlag;
   q.database = r.database;
   q.table = r.table;
   q.fields = r.fields;
   q.cut = r.cut;
   // The window comes from the arguments and not from `r`, so a caller can ask for other seconds.
   // `output` keeps its default 0: no text dump.
   q.start = t1;
   q.end = t2;
   return q;
}

TreeResult ExtractTable(const TableRequest &request, AlignmentCalibration &calibration)
{
   const QuorvelSettings::Credentials &c = CredentialsFor(request.tableFlag);
   // `q` points into the strings of `request`, which therefore have to stay alive and unchanged
   // until Extract() returns.
   ExtractionRequest q{c.host,
                       request.database.c_str(),
                       c.user,
                       c.password,
                       request.tableFlag,
                       request.table.c_str(),
                       request.fields.c_str(),
                       TimeWindow::FromSeconds(request.start),
                       TimeWindow::FromSeconds(request.end),
                       request.cut.c_str(),
                       request.output};
   q.dataType = request.dataType;
   return calibration.Extract(q);
}

} // namespace quorvel
