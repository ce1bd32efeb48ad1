#ifndef QUORVEL_INPUTBOX_H
#define QUORVEL_INPUTBOX_H

// A small non-modal dialog that edits one text string owned by the caller:
// a text entry above an OK and a Cancel button.  OK writes the entry's text
// into the string (and echoes it on standard output); Cancel leaves it alone.

#include "GuiTypes.h"
#include "TGFrame.h"

class TGButton;
class TGTextEntry;
class TGTextBuffer;
class TGLayoutHints;
class TString;

class InputBox : public TGTransientFrame {
public:
   InputBox(TString *text, const TGWindow *p, const TGWindow *main, UInt_t w, UInt_t h,
            UInt_t options = kVerticalFrame);
   ~InputBox() override;

   // Slots (connected by name).
   void DoOK();
   void DoCancel();

   // For scripts and tests.
   TGTextEntry *GetTextEntry() const { return fTxt1; }
   TGButton *GetOkButton() const { return fOkButton; }
   TGButton *GetCancelButton() const { return fCancelButton; }

private:
   TGButton *fOkButton = nullptr;
   TGButton *fCancelButton = nullptr;
   TGTextEntry *fTxt1 = nullptr;
   TGTextBuffer *_textbuf = nullptr;
   TGLayoutHints *fL1 = nullptr;
   TGLayoutHints *fL2 = nullptr;
   TGLayoutHints *fL3 = nullptr;
   TString *_text = nullptr;

   InputBox(const InputBox &) = delete;
   InputBox &operator=(const InputBox &) = delete;

   ClassDefOverride(InputBox, 0)
};

#endif
