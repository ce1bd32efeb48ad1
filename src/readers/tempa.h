#ifndef QUORVEL_TEMPA_H
#define QUORVEL_TEMPA_H
// Entry-by-entry reader of a temperature tree ("tree" in "tempa.root").
// No dictionary declaration and no virtual functions: the interpreter
// registration comes from the class list of the dictionary alone.
#include "Rtypes.h"

#include <array>
#include "QuorvelReaderText.h"
#include "SensorReaderSupport.h"

class TTree;
class TBranch;

class tempa {
public:
   TTree *fChain;  //! pointer to the analyzed TTree or TChain
   Int_t fCurrent; //! current Tree number in a TChain

   ULong64_t since_t;
   ULong64_t till_t;
   Char_t chamber[4];
   Int_t seqnr;
   Int_t stime;
   Double_t T00;
   Double_t T01;
   Double_t T02;
   Double_t T03;
   Double_t T04;
   Double_t T05;
   Double_t T06;
   Double_t T07;
   Double_t T08;
   Double_t T09;
   Double_t T10;
   Double_t T11;
   Double_t T12;
   Double_t T13;
   Double_t T14;
   Double_t T15;
   Double_t T16;
   Double_t T17;
   Double_t T18;
   Double_t T19;
   Double_t T20;
   Double_t T21;
   Double_t T22;
   Double_t T23;
   Double_t T24;
   Double_t T25;
   Double_t T26;
   Double_t T27;
   Double_t T28;
   Double_t T29;

   TBranch *b_since_t;
   TBranch *b_till_t;
   TBranch *b_chamber;
   TBranch *b_seqnr;
   TBranch *b_stime;
   TBranch *b_T00;
   TBranch *b_T01;
   TBranch *b_T02;
   TBranch *b_T03;
   TBranch *b_T04;
   TBranch *b_T05;
   TBranch *b_T06;
   TBranch *b_T07;
   TBranch *b_T08;
   TBranch *b_T09;
   TBranch *b_T10;
   TBranch *b_T11;
   TBranch *b_T12;
   TBranch *b_T13;
   TBranch *b_T14;
   TBranch *b_T15;
   TBranch *b_T16;
   TBranch *b_T17;
   TBranch *b_T18;
   TBranch *b_T19;
   TBranch *b_T20;
   TBranch *b_T21;
   TBranch *b_T22;
   TBranch *b_T23;
   TBranch *b_T24;
   TBranch *b_T25;
   TBranch *b_T26;
   TBranch *b_T27;
   TBranch *b_T28;
   TBranch *b_T29;

   tempa(TTree *tree = 0);
   // A reader closes its file when destroyed: copies would close it twice.
   tempa(const tempa &) = delete;
   tempa &operator=(const tempa &) = delete;
   ~tempa();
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

private:
   template<class Reader>
   friend Int_t quorvel::SensorReaderSupport::GetEntry(Reader &, TTree *, Int_t);
   template<class Reader>
   friend void quorvel::SensorReaderSupport::Show(Reader &, TTree *, Int_t);
   void CopyTexts();
   std::vector<quorvel::SensorReaderSupport::Slot> Slots();
   Int_t fRefused; //! branches refused for their shape
   static std::array<Double_t *, 30> Temperatures(tempa &t);
   static std::array<TBranch **, 30> TemperatureBranches(tempa &t);
   QuorvelReaderText fChamberText; //! text of "chamber" before it is cut to fit
};

#endif
