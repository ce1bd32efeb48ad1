/*
 * Checks a save request before anything is written, passes the tree to WriteTreeFile and turns its
 * plain yes or no into a Result that carries the file name or the reason for refusal.
 */
#include "Save.h"

#include "TreeFileWriter.h"

#include "TError.h"

namespace quorvel {

SaveResult Save(const SaveRequest &request)
{
   if (!request.tree)
      return SaveResult::Refused("no tree to save: extract or load one first");
   if (request.file.empty()) {
      Error(request.where, "no file name given");
      return SaveResult::Refused("no file name given");
   }
   if (!WriteTreeFile(request.tree, request.file, request.where)) {
      const std::string why = request.file + " could not be written; nothing was saved";
      Error(request.where, "%s", why.c_str());
      return SaveResult::Refused(why);
   }
   return SaveResult::Done(request.file);
}

} // namespace quorvel
