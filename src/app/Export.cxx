/*
 * Refuses a null tree, then picks the CSV or text writer by format; a negative count from either
 * becomes a refusal with the writer's reason, while zero still counts as done.
 */
#include "Export.h"

#include "TreeCsvExport.h"
#include "TreeTextExport.h"

namespace quorvel {

ExportResult Export(const ExportRequest &request)
{
   if (!request.tree)
      return ExportResult::Refused("there is no tree to export");
   std::string why;
   const long n = request.format == ExportFormat::kCsv
                     ? TreeCsvExport(request.tree).WriteFile(request.file, &why)
                     : TreeTextExport::WriteFile(request.tree, request.file.c_str(), &why);
   return n < 0 ? ExportResult::Refused(why) : ExportResult::Done(n);
}

} // namespace quorvel
