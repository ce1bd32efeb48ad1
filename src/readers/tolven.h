#ifndef QUORVEL_TOLVEN_H
#define QUORVEL_TOLVEN_H
// Entry-by-entry reader of an alignment tree ("tree" in "tolven.root").
#include "Rtypes.h"
#include "QuorvelReaderText.h"
#include "SensorReaderSupport.h"

class TTree;
class TBranch;

class tolven {
public:
   TTree *fChain;  //! pointer to the analyzed TTree or TChain
   Int_t fCurrent; //! current Tree number in a TChain

   ULong64_t since_t;
   ULong64_t till_t;
   Char_t name[10];
   Int_t chanid;
   Int_t seqnr;
   Int_t glob_err;
   Int_t anal_err;
   Int_t stime;
   Char_t ctime[9];
   Double_t x;
   Double_t y;
   Double_t scale;
   Double_t rotZ;
   Double_t x_err;
   Double_t y_err;
   Double_t scale_err;
   Double_t rotZ_err;
   Int_t chapos;
   Int_t bolnr;

   TBranch *b_since_t;
   TBranch *b_till_t;
   TBranch *b_name;
   TBranch *b_chanid;
   TBranch *b_seqnr;
   TBranch *b_glob_err;
   TBranch *b_anal_err;
   TBranch *b_stime;
   TBranch *b_ctime;
   TBranch *b_x;
   TBranch *b_y;
   TBranch *b_scale;
   TBranch *b_rotZ;
   TBranch *b_x_err;
   TBranch *b_y_err;
   TBranch *b_scale_err;
   TBranch *b_rotZ_err;
   TBranch *b_chapos;
   TBranch *b_bolnr;

   tolven(TTree *tree = 0);
   // A reader closes its file when destroyed: copies would close it twice.
   tolven(const tolven &) = delete;
   tolven &operator=(const tolven &) = delete;
   virtual ~tolven();
   void Init(TTree *tree);
   Bool_t Notify();
   Int_t GetEntry(Int_t entry);
   Int_t LoadTree(Int_t entry);
   void Show(Int_t entry = -1);
   Int_t Cut(Int_t entry);
   void Loop();
   // False when a branch was refused because its entries are not one value
   // of its member's type (an array, another type): that member stays unread.
   Bool_t BranchesFit() const { return fRefused == 0; }
   // The texts of "name" and "ctime" read last, before they were cut to fit
   // the members; "" when the branch is not read. Owned by the reader, valid
   // until its next GetEntry.
   const char *NameText() const { return fNameText.Text(); }
   const char *CtimeText() const { return fCtimeText.Text(); }

private:
   template<class Reader>
   friend Int_t quorvel::SensorReaderSupport::GetEntry(Reader &, TTree *, Int_t);
   template<class Reader>
   friend void quorvel::SensorReaderSupport::Show(Reader &, TTree *, Int_t);
   void CopyTexts();
   std::vector<quorvel::SensorReaderSupport::Slot> Slots();
   Int_t fRefused;               //! branches refused for their shape
   QuorvelReaderText fNameText;  //! text of "name" before it is cut to fit
   QuorvelReaderText fCtimeText; //! text of "ctime" before it is cut to fit

   ClassDef(tolven, 0) // Reader of an alignment tree, one member per branch
};

#endif
