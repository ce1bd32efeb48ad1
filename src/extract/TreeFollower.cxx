#include "TreeFollower.h"

#include "AlignmentCalibration.h"
#include "CdbQuery.h"
#include "EmptyTreeClone.h"
#include "Provenance.h"
#include "RecordedQuery.h"
#include "TableRequest.h"
#include "TreeComparison.h"

#include "TDirectory.h"
#include "TEntryList.h"
#include "TLeaf.h"
#include "TList.h"
#include "TROOT.h"
#include "TTree.h"

#include <map>
#include <vector>

namespace quorvel {

namespace {

constexpr int kWholeTableFlag = 4;
constexpr int kAlignmentFlag = 0;

// The newest reading time of the tree; `fallback` for a tree without entries.
long long Newest(TTree *tree, const char *branch, long long fallback)
{
   return tree->GetEntries() > 0 ? static_cast<long long>(tree->GetMaximum(branch)) : fallback;
}

// The rows of the tree read at second `t`, as texts, counted.
std::map<std::vector<std::string>, int> RowsAt(TTree *tree, const char *branch, long long t)
{
   std::map<std::vector<std::string>, int> rows;
   TLeaf *time = tree->GetLeaf(branch);
   for (Long64_t e = 0; e < tree->GetEntries(); ++e) {
      tree->GetEntry(e);
      if (static_cast<long long>(time->GetValue()) == t)
         ++rows[EntryTexts(tree, e)];
   }
   return rows;
}

// The entries of `fresh` that `current` does not hold yet.
std::unique_ptr<TEntryList> NewEntries(TTree *current, TTree *fresh, const char *branch, long long newest)
{
   auto seen = RowsAt(current, branch, newest);
   auto list = std::make_unique<TEntryList>("follow", "rows not yet in the tree", fresh);
   TLeaf *time = fresh->GetLeaf(branch);
   for (Long64_t e = 0; e < fresh->GetEntries(); ++e) {
      fresh->GetEntry(e);
      if (static_cast<long long>(time->GetValue()) == newest) {
         auto it = seen.find(EntryTexts(fresh, e));
         if (it != seen.end() && it->second > 0) {
            --it->second;
            continue;
         }
      }
      list->Enter(e);
   }
   return list;
}

// A copy of `tree` that belongs to no file and points at no caller's buffers.
std::unique_ptr<TTree> MemoryCopy(TTree *tree, TEntryList *only = nullptr)
{
   TDirectory::TContext context(gROOT);
   tree->SetEntryList(only);
   // A followed tree grows without end; CloneTree would garble it past 1 GB.
   std::unique_ptr<TTree> copy(only ? tree->CopyTree("") : CloneEmptyTree(*tree));
   if (copy && !only)
      copy->CopyEntries(tree, -1);
   tree->SetEntryList(nullptr);
   if (!copy)
      return nullptr;
   copy->SetDirectory(nullptr);
   copy->ResetBranchAddresses();
   tree->ResetBranchAddresses();
   return copy;
}

FollowUpdate Failed(const std::string &why)
{
   FollowUpdate u;
   u.problem = why;
   return u;
}

// The window's end goes just past now, as the follower's own queries ask
// up to and including now: the record then repeats what the tree holds.
void MoveWindowEnd(TTree &tree, ProvenanceRecord r, long long now, Long64_t added)
{
   SetWindow(r, r.startUnix, now + 1);
   r.query = CdbQueryText(r.tableFlag, r.fields.c_str(), r.table.c_str(), static_cast<int>(r.startUnix),
                          static_cast<int>(r.endUnix), r.cut.c_str());
   r.rows += added;
   r.entries = tree.GetEntries();
   AttachProvenance(&tree, r);
}

} // namespace

const char *TimeBranch(int tableFlag)
{
   if (tableFlag == kWholeTableFlag || tableFlag < 0)
      return nullptr;
   return tableFlag == 1 ? "tsec" : "stime";
}

TreeFollower::TreeFollower() = default;
TreeFollower::~TreeFollower() = default;

// Only alignment rows are corrected: other tables need no calibration read.
AlignmentCalibration &TreeFollower::Calibration(int tableFlag)
{
   const bool needCalibration = tableFlag == kAlignmentFlag;
   if (!fCalibration || (needCalibration && !fCalibration->IsRead()))
      fCalibration = std::make_unique<AlignmentCalibration>(needCalibration);
   return *fCalibration;
}

FollowUpdate TreeFollower::Start(const ProvenanceRecord &source, long long t1, long long now)
{
   if (!TimeBranch(source.tableFlag))
      return Failed("table flag " + std::to_string(source.tableFlag) + " has no time window to follow");
   TreeResult made = ExtractTable(RecordedRequest(source, t1, now + 1), Calibration(source.tableFlag));
   if (!made)
      return Failed("the extraction failed: " + made.Reason());
   ProvenanceRecord r;
   ReadProvenance(made.Value().get(), &r);
   FollowUpdate u;
   u.tree = MemoryCopy(made.Value().get());
   if (!u.tree)
      return Failed("the tree could not be copied");
   u.added = u.tree->GetEntries();
   MoveWindowEnd(*u.tree, r, now, 0);
   return u;
}

FollowUpdate TreeFollower::Update(TTree *current, long long now, bool trusted)
{
   ProvenanceRecord r;
   if (!current || !ReadProvenance(current, &r) || r.kind != "extraction")
      return Failed("the tree has no extraction record to follow");
   if (const std::string why = trusted ? "" : RecordedQuery(r).Refusal(false); !why.empty())
      return Failed(why + "; the tree is not followed");
   const char *branch = TimeBranch(r.tableFlag);
   if (!branch || !current->GetLeaf(branch))
      return Failed("the tree has no reading time to follow");
   // The newest second again: rows of it may have come after the last look.
   const long long newest = Newest(current, branch, r.startUnix + 1);
   TreeResult made = ExtractTable(RecordedRequest(r, newest - 1, now + 1), Calibration(r.tableFlag));
   if (!made)
      return Failed("the update failed: " + made.Reason() + "; the tree is kept as it was");
   TTree *fresh = made.Value().get();
   std::unique_ptr<TEntryList> list = NewEntries(current, fresh, branch, newest);
   FollowUpdate u;
   u.tree = MemoryCopy(current);
   std::unique_ptr<TTree> extra = MemoryCopy(fresh, list.get());
   if (!u.tree || !extra)
      return Failed("the tree could not be copied; it is kept as it was");
   u.added = extra->GetEntries();
   const Long64_t before = u.tree->GetEntries();
   if (u.added > 0 && (u.tree->CopyEntries(extra.get(), -1, "", true) < 0 || u.tree->GetEntries() != before + u.added))
      return Failed("the new rows could not be appended; the tree is kept as it was");
   u.tree->ResetBranchAddresses();
   MoveWindowEnd(*u.tree, r, now, u.added);
   return u;
}

} // namespace quorvel
