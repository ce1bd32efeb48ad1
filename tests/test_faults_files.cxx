// Files and directories that fail under the extraction and the exports: a
// working directory that is missing or cannot hold files, a full disk and
// the file-size limit, links as targets, an empty ROOT file, a tree whose
// every text is empty, and calibration files that are no files.
#include "CalibrationTable.h"
#include "PanelTestSupport.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "Sha256.h"
#include "TreeFileWriter.h"
#include "TreeMaker.h"
#include "TreeTextExport.h"
#include "tempa.h"
#include "tolven.h"

#include "TFile.h"
#include "TGTextEntry.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quorvel_test;
using namespace panel_test;

namespace {

const char *kDb = "faults_files";

void Tables()
{
   ASSERT_EQ(
      PrepareDatabase(kDb,
                      [] {
                         UseDatabaseSettings();
                         // 2^12 rows of 40-odd characters each: well over what a 64 kB disk holds.
                         std::string sql =
                            FreshDatabase(kDb) +
                            " CREATE TABLE temps (since_t BIGINT UNSIGNED, seqnr INT, stime INT, T00 DOUBLE,"
                            " chamber VARCHAR(40));"
                            " INSERT INTO temps VALUES (1, 1, 1719835210, 20.5, 'chamber-with-a-longish-name');";
                         for (int i = 0; i < 12; ++i)
                            sql += " INSERT INTO temps SELECT since_t + 1, seqnr + 1, stime, T00, chamber FROM temps;";
                         return sql;
                      }),
      0);
}

struct Extraction {
   std::string out, err;
   TTree *Run(TreeMaker &m, int output)
   {
      std::string host = Database().Host(), db = kDb, user = Database().user, pw = Database().password;
      std::string table = "temps", fields = "since_t,seqnr,stime,T00,chamber", cut;
      Capture o(1), e(2);
      TTree *t = m.GetCdbTree(&host[0], &db[0], &user[0], &pw[0], 2, &table[0], &fields[0], 2024, 7, 1, 12, 0, 0, 2024,
                              7, 1, 13, 0, 0, &cut[0], output);
      err = e.Stop();
      out = o.Stop();
      return t;
   }
};

void UsePath(const std::string &path)
{
   setenv("QUORVELPATH", path.c_str(), 1);
   QuorvelSettings::Reload();
}

// Runs body in a child process, which is killed if it has not ended after
// `seconds`; what it writes on standard output and error goes to *out.
// Returns the child's wait status.
int InChild(int seconds, const std::function<void()> &body, std::string *out)
{
   TempDir tmp;
   const std::string log = tmp / "child.log";
   std::fflush(nullptr);
   const pid_t pid = fork();
   if (pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      body();
      std::fflush(nullptr);
      _exit(0);
   }
   // Killed from here: ROOT takes SIGALRM for its timers, so an alarm in the
   // child would not end it.
   int status = -1;
   for (int tenths = 0; waitpid(pid, &status, WNOHANG) == 0; ++tenths) {
      if (tenths == seconds * 10)
         kill(pid, SIGKILL);
      usleep(100000);
   }
   *out = ReadFile(log);
   return status;
}

// Lowers this process's file-size limit (ulimit -f) while it lives: every
// file it writes is then full at `bytes`, as on a full disk, with no mount.
class FileSizeLimit {
public:
   explicit FileSizeLimit(rlim_t bytes)
   {
      getrlimit(RLIMIT_FSIZE, &fSaved);
      struct rlimit lower = fSaved;
      lower.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &lower);
   }
   ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &fSaved); }
   FileSizeLimit(const FileSizeLimit &) = delete;
   FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
   struct rlimit fSaved;
};

// Names in dir of work files left behind.
std::string WorkFilesIn(const std::string &dir)
{
   std::string found;
   Shell("ls -a '" + dir + "' | grep saving", &found);
   return found;
}

// The 4096-row temperature tree, written to path.
void WriteBigTree(const std::string &path)
{
   Tables();
   TreeMaker m(0);
   Extraction x;
   TTree *t = x.Run(m, 1);
   ASSERT_NE(t, nullptr);
   ASSERT_TRUE(quorvel::WriteTreeFile(t, path, "test"));
}

std::string Tools()
{
   return "'" + BinaryDir() + "/bin/quorvel-tools'";
}

bool EndedWell(int status)
{
   return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(FileFaults, WorkingDirectoryThatCannotHoldFiles)
{
   SetTZ("UTC");
   Tables();
   // Missing, and below a plain file (which even the superuser cannot write in).
   TempDir tmp;
   ASSERT_TRUE(WriteFile(tmp / "plain", "x"));
   for (const std::string &path : {tmp / "missing", tmp / "plain/sub"}) {
      SCOPED_TRACE(path);
      UsePath(path);
      TreeMaker m(0);
      Extraction x;
      TTree *t = x.Run(m, 1);
      // The dump cannot be written, and the user hears of it; the tree is made.
      EXPECT_NE(x.err.find("cannot write the dump file " + path + "/data/tree_temporary.dat"), std::string::npos)
         << x.err;
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetEntries(), 4096);

      // A tree whose file cannot be created stays in memory and works.
      char name[] = "made";
      Capture err(2);
      m.CreateTree(name);
      err.Stop();
      ASSERT_NE(m.tree, nullptr);
      EXPECT_EQ(m.tree->GetDirectory(), nullptr);
   }
   UsePath(WorkDir());
}

TEST(FileFaults, FullDiskIsReportedAndEarlierFilesStay)
{
   SetTZ("UTC");
   Tables();
   TempDir disk;
   Shell("mkdir -p '" + disk / "data" + "'");
   ASSERT_TRUE(WriteFile(disk / "earlier.txt", "kept\n"));
   UsePath(disk.Path());
   TreeMaker m(0);
   Extraction x;
   std::string why;
   long exported = 0;
   {
      FileSizeLimit full(64 * 1024);
      TTree *t = x.Run(m, 1);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetEntries(), 4096);
      // The text export onto the full disk says it failed, with the reason.
      exported = TreeTextExport::WriteFile(t, (disk / "earlier.txt").c_str(), &why);
   }
   EXPECT_NE(x.err.find("writing the dump file " + disk / "data/tree_temporary.dat failed: file size limit reached"),
             std::string::npos)
      << x.err;
   EXPECT_EQ(exported, -1);
   EXPECT_EQ(why, "file size limit reached");
   EXPECT_EQ(ReadFile(disk / "earlier.txt"), "kept\n");
   EXPECT_EQ(WorkFilesIn(disk.Path()) + WorkFilesIn(disk / "data"), "");
   UsePath(WorkDir());
}

TEST(FileFaults, WritersAtTheFileSizeLimitSayItAndKeepTheOldFile)
{
   SetTZ("UTC");
   TempDir tmp;
   WriteBigTree(tmp / "big.root");
   const struct {
      const char *what;
      std::function<std::string(const std::string &)> write; // what the user is told
   } writers[] = {
      {"quorvel export",
       [](const std::string &target) {
          // The shell runs it with SIGXFSZ as the system sets it, not as
          // this process has it.
          std::string out;
          const int status = Shell("ulimit -f 32 && env --default-signal=XFSZ " + Tools() + " export '" +
                                      target.substr(0, target.rfind('/')) + "/big.root' --csv '" + target +
                                      "' 2>&1 </dev/null",
                                   &out);
          return "status " + std::to_string(status) + "\n" + out;
       }},
      {"Save Tree",
       [&tmp](const std::string &target) {
          TFile in((tmp / "big.root").c_str());
          TTree *t = in.Get<TTree>("tree");
          Capture err(2);
          bool ok;
          {
             FileSizeLimit full(16 * 1024);
             ok = quorvel::WriteTreeFile(t, target, "SaveTree");
          }
          return std::string(ok ? "status 0" : "status 1") + "\n" + err.Stop();
       }},
   };
   for (const auto &w : writers) {
      SCOPED_TRACE(w.what);
      const std::string target = tmp / "old.out";
      ASSERT_TRUE(WriteFile(target, "kept\n"));
      const std::string told = w.write(target);
      EXPECT_EQ(told.find("status 0\n"), std::string::npos) << told;
      EXPECT_NE(told.find("file size limit reached"), std::string::npos) << told;
      EXPECT_EQ(ReadFile(target), "kept\n");
      EXPECT_EQ(WorkFilesIn(tmp.Path()), "");
   }
}

TEST(FileFaults, ExportThroughALinkWritesTheFileItNamesDanglingOrNot)
{
   SetTZ("UTC");
   TempDir tmp;
   WriteBigTree(tmp / "big.root");
   ASSERT_EQ(Shell("cd '" + tmp.Path() + "' && " + Tools() + " export big.root --csv plain.csv </dev/null"), 0);
   const std::string csv = ReadFile(tmp / "plain.csv");
   ASSERT_FALSE(csv.empty());
   ASSERT_TRUE(WriteFile(tmp / "real.csv", "old\n"));
   const struct {
      const char *link, *to;
   } links[] = {{"live.csv", "real.csv"}, {"dangling.csv", "absent.csv"}, {"chain.csv", "dangling.csv"}};
   for (const auto &l : links)
      ASSERT_EQ(symlink(l.to, (tmp / l.link).c_str()), 0);
   for (const auto &l : links) {
      SCOPED_TRACE(l.link);
      EXPECT_EQ(Shell("cd '" + tmp.Path() + "' && " + Tools() + " export big.root --csv " + l.link + " </dev/null"), 0);
      struct stat st;
      ASSERT_EQ(lstat((tmp / l.link).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
      EXPECT_TRUE(ReadFile(tmp / l.link) == csv) << "not the CSV of the tree";
   }
   EXPECT_TRUE(ReadFile(tmp / "absent.csv") == csv) << "not the CSV of the tree";
   EXPECT_EQ(WorkFilesIn(tmp.Path()), "");
   // A loop of links names no file: nothing is written, and the user hears why.
   ASSERT_EQ(symlink("loop.csv", (tmp / "loop.csv").c_str()), 0);
   std::string out;
   EXPECT_NE(Shell("cd '" + tmp.Path() + "' && " + Tools() + " export big.root --csv loop.csv 2>&1 </dev/null", &out), 0);
   EXPECT_NE(out.find("loop.csv: Too many levels of symbolic links"), std::string::npos) << out;
}

TEST(FileFaults, EntriesWhoseTextsAreAllEmptyAreExported)
{
   // An entry of empty texts reads no bytes; the export must go on past it.
   char a[8] = "", b[8] = "";
   TTree t("tree", "texts");
   t.SetDirectory(nullptr);
   t.Branch("a", a, "a/C");
   t.Branch("b", b, "b/C");
   t.Fill();
   std::strcpy(a, "x");
   t.Fill();
   a[0] = '\0';
   t.Fill();
   t.ResetBranchAddresses();
   TempDir tmp;
   EXPECT_EQ(TreeTextExport::WriteFile(&t, (tmp / "out.txt").c_str()), 3);
   EXPECT_EQ(ReadFile(tmp / "out.txt"), "  \n x \n  \n");
}

TEST(FileFaults, EmptyRootFileLoadsNoTreeAndThePanelGoesOn)
{
   auto p = NewPanel();
   TempDir tmp;
   ASSERT_TRUE(WriteFile(tmp / "empty.root", ""));
   {
      TDirectory::TContext ctx;
      TFile f((tmp / "good.root").c_str(), "recreate");
      Int_t v = 4;
      TTree good("tree", "t");
      good.Branch("v", &v, "v/I");
      good.Fill();
      good.Write();
   }
   std::string good = tmp / "good.root";
   p->LoadCurrentTree(&good[0]);
   ASSERT_NE(p->CurrentTree, nullptr);
   std::string empty = tmp / "empty.root";
   Capture out(1), err(2);
   p->LoadCurrentTree(&empty[0]);
   std::string msg = err.Stop();
   out.Stop();
   EXPECT_EQ(p->CurrentTree, nullptr);
   EXPECT_FALSE(msg.empty());
   p->LoadCurrentTree(&good[0]);
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 1);
}

TEST(FileFaults, ReadersOfATreeWithoutTheirBranches)
{
   // A "tree" of one unrelated branch, and one whose expected branches hold
   // another type: the framework complains, nothing is read, nothing breaks.
   Int_t v = 3;
   Float_t x = 1;
   TTree unrelated("tree", "unrelated");
   unrelated.SetDirectory(nullptr);
   unrelated.Branch("v", &v, "v/I");
   TTree wrongTypes("tree", "wrong types");
   wrongTypes.SetDirectory(nullptr);
   wrongTypes.Branch("x", &x, "x/F");
   wrongTypes.Branch("chamber", &v, "chamber/I");
   wrongTypes.Branch("name", &v, "name/I");
   for (int i = 0; i < 3; ++i) {
      unrelated.Fill();
      wrongTypes.Fill();
   }
   for (TTree *t : {&unrelated, &wrongTypes}) {
      SCOPED_TRACE(t->GetTitle());
      Capture err(2), out(1);
      {
         tolven r(t);
         tempa p(t);
         EXPECT_GE(r.GetEntry(1), 0);
         EXPECT_GE(p.GetEntry(1), 0);
         r.Show(2);
         p.Show(2);
         r.Loop();
         p.Loop();
      }
      out.Stop();
      err.Stop();
      EXPECT_EQ(t->GetEntries(), 3);
   }
}

TEST(FileFaults, ExtractionWhileAReadOnlyFileIsCurrent)
{
   SetTZ("UTC");
   Tables();
   TempDir tmp;
   const std::string path = tmp / "read.root";
   {
      TDirectory::TContext ctx;
      TFile f(path.c_str(), "recreate");
   }
   std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
   ASSERT_TRUE(f && !f->IsZombie());
   ASSERT_EQ(gDirectory, f.get());
   TreeMaker m(0);
   Extraction x;
   TTree *t = x.Run(m, 0);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(x.err.find("Error"), std::string::npos) << x.err;
   ASSERT_EQ(t->GetEntries(), 4096);
   Double_t T00 = 0;
   Int_t seqnr = 0;
   t->SetBranchAddress("T00", &T00);
   t->SetBranchAddress("seqnr", &seqnr);
   t->GetEntry(4095);
   EXPECT_EQ(T00, 20.5);
   EXPECT_EQ(seqnr, 13);
   t->ResetBranchAddresses();
}

TEST(FileFaults, CalibrationFilesThatAreNoFilesCountAsMissing)
{
   // A FIFO would block the reader until a writer came, and /dev/zero never
   // ends; a link to a regular file is read as that file.
   TempDir tmp;
   const std::string monitor = tmp / "monitor";
   const std::string good = " a 1 2 3 4 5\n b 1 2 3 4 5\n c 1 2 3 4 5\n d 1 2 3 4 5\n";
   ASSERT_TRUE(WriteFile(monitor + "/bol1/db.dat", good));
   Shell("mkdir -p '" + monitor + "/bol2' '" + monitor + "/bol3' '" + monitor + "/bol4' '" + tmp / "cwd" + "'");
   ASSERT_EQ(symlink((monitor + "/bol1/db.dat").c_str(), (monitor + "/bol2/db.dat").c_str()), 0);
   ASSERT_EQ(mkfifo((monitor + "/bol3/db.dat").c_str(), 0600), 0);
   ASSERT_EQ(symlink("/dev/zero", (monitor + "/bol4/db.dat").c_str()), 0);
   const struct {
      const char *what;
      std::function<int(const std::string &)> make;
   } verticals[] = {
      {"FIFO", [](const std::string &p) { return mkfifo(p.c_str(), 0600); }},
      {"link to /dev/zero", [](const std::string &p) { return symlink("/dev/zero", p.c_str()); }},
   };
   for (const auto &v : verticals) {
      SCOPED_TRACE(v.what);
      const std::string vertical = tmp / "cwd/vertcal.dat";
      std::remove(vertical.c_str());
      ASSERT_EQ(v.make(vertical), 0);
      std::string out;
      const int status = InChild(
         60,
         [&] {
            setenv("QUORVEL_MONITOR_DIR", monitor.c_str(), 1);
            QuorvelSettings::Reload();
            if (chdir((tmp / "cwd").c_str()) != 0)
               _exit(3);
            TreeMaker made;
            // Read again for the digests, its lines not counted.
            std::fflush(stdout);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            static Float_t x[301][4], y[301][4], sc[301][4], rz[301][4], rm[301][4];
            std::vector<quorvel::CalibrationDigest> digests;
            quorvel::ReadCalibrationFiles(monitor, "vertcal.dat", {x, y, sc, rz, rm}, &digests);
            for (const auto &d : digests)
               std::fprintf(stderr, "digest %s %s\n", d.file.c_str(), d.sha256.c_str());
         },
         &out);
      ASSERT_TRUE(EndedWell(status)) << "status " << status << "\n" << out;
      const std::vector<std::string> lines = Lines(out);
      auto has = [&lines](const std::string &l) { return std::count(lines.begin(), lines.end(), l); };
      EXPECT_EQ(has(" Calibratie read in for bol1"), 1) << out;
      EXPECT_EQ(has(" Calibratie read in for bol2"), 1) << out;
      EXPECT_EQ(has("TOLVEN CALIBRATIE FILE CORRUPT: " + monitor + "/bol3/db.dat"), 1) << out;
      EXPECT_EQ(has("TOLVEN CALIBRATIE FILE CORRUPT: " + monitor + "/bol4/db.dat"), 1) << out;
      for (int k = 0; k < 12; ++k)
         EXPECT_EQ(has("VERTCAL CALIBRATIE FILE CORRUPT: " + std::to_string(k) + " vertcal.dat"), 1) << out;
      EXPECT_EQ(has(" Problem in calibration reading for bol200"), 1) << out;
      // Only the files read have a digest, that of the bytes read.
      const std::string sha = quorvel::Sha256Hex(good);
      EXPECT_EQ(has("digest bol1/db.dat " + sha), 1) << out;
      EXPECT_EQ(has("digest bol2/db.dat " + sha), 1) << out;
      EXPECT_EQ(out.find("digest bol3"), std::string::npos) << out;
      EXPECT_EQ(out.find("digest bol4"), std::string::npos) << out;
      EXPECT_EQ(out.find("digest vertcal"), std::string::npos) << out;
   }
}
