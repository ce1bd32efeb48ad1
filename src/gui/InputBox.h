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
   // Widget ids of the dialog.
   enum WidgetIdentifiers { kTextEntryId = -1, kOkId = 1, kCancelId = 2 };

   InputBox(TString *text, const TGWindow *p, const TGWindow *main, UInt_t w, UInt_t h,
            UInt_t options = kVerticalFrame);
   ~InputBox() override;

   // Slots (connected by name).
   void DoOK();
   void DoCancel();

   // Told by the framework when an object goes away: when it is the main
   // window, the string belonged to it, and the dialog closes untouched.
   void RecursiveRemove(TObject *obj) final;

   // For scripts and tests; the widgets belong to the dialog.
   TGTextEntry *GetTextEntry() const { return fTxt1; }
   TGButton *GetOkButton() const { return fOkButton; }
   TGButton *GetCancelButton() const { return fCancelButton; }

private:
   TGButton *fOkButton = nullptr;
   TGButton *fCancelButton = nullptr;
   TGTextEntry *fTxt1 = nullptr;
   TGTextBuffer *_textbuf = nullptr;
   TGLayoutHints *fL1 = nullptr;
   TGLayoutHints *fL2 = nullptr; // owned and attached to no frame: one of the dialog's known members
   TGLayoutHints *fL3 = nullptr;
   TString *_text = nullptr;
   Bool_t _mainGone = kFALSE;

   InputBox(const InputBox &) = delete;
   InputBox &operator=(const InputBox &) = delete;

   ClassDefOverride(InputBox, 0) // Dialog that edits one text string of its caller
};

#endif
