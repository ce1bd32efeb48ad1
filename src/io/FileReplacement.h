#ifndef QUORVEL_FILEREPLACEMENT_H
#define QUORVEL_FILEREPLACEMENT_H
// Writing a file without ever destroying the one it replaces: the new content
// goes to a work file beside the target, and only a complete write is moved
// into place with rename(2), which is atomic on one file system. A signal,
// an exception or a write error at any point leaves the previous target
// byte for byte; the work file is removed unless committed.
//
//    quorvel::FileReplacement out("tolven.root", "ExtractTree");
//    if (!out.Ok()) return;                 // reason already reported
//    write everything to out.WorkPath();
//    if (!out.Commit()) return;             // reason already reported
#include <string>

namespace quorvel {

class FileReplacement {
public:
   // target: the file to be replaced or created. where: the function name
   // used in messages (ROOT's Error). Symbolic links are followed, so the
   // link stays and the file it names is replaced or, for a dangling link,
   // created, as a shell redirection does. A target that exists and
   // is no regular file (directory, device, FIFO) is refused: replacing it
   // would remove it, and opening it could block for ever.
   FileReplacement(const std::string &target, const char *where);
   ~FileReplacement();
   FileReplacement(const FileReplacement &) = delete;
   FileReplacement &operator=(const FileReplacement &) = delete;

   bool Ok() const { return fOk; }
   // The file to write; it lives in the target's directory.
   const std::string &WorkPath() const { return fWork; }
   // The file that will be replaced (links resolved).
   const std::string &Target() const { return fTarget; }

   // Moves the work file into place, keeping an existing target's
   // permissions. Returns false, with a message, if that fails or the work
   // file reached the file-size limit (it may then be cut short, whether or
   // not the writer noticed); the work file is then removed and the target
   // is untouched.
   bool Commit();
   // Removes the work file; the target stays as it was. A work file that
   // reached the file-size limit is reported as such, unless `quiet` (the
   // caller reports it).
   void Discard(bool quiet = false);
   // The work file is as large as the file-size limit (ulimit -f) allows.
   bool ReachedSizeLimit() const;

   // Work files of this process not yet committed are removed by a handler
   // of SIGINT, SIGTERM and SIGHUP before the signal takes its usual course.
   static void RemovePendingWorkFiles();

private:
   std::string fTarget;
   std::string fWork;
   const char *fWhere;
   bool fOk = false;
   bool fExisted = false;
   unsigned fMode = 0;
   bool fDone = false;
};

// The reason for a failed write with errno err, as users are told it:
// "file size limit reached" for EFBIG, else the system's text.
const char *WriteErrorText(int err);

// True for a path that names a regular file (links followed). Used before
// opening a file the user named, so a FIFO or device never blocks the session.
bool IsRegularFile(const std::string &path);

} // namespace quorvel

#endif
