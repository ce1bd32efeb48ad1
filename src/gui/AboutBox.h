#ifndef QUORVEL_ABOUTBOX_H
#define QUORVEL_ABOUTBOX_H

// Help > About Quorvel: a small non-modal window that says which Quorvel and ROOT
// run, which settings file was read, where the session works and where the
// guide is, above an OK button. It deletes itself when closed; it carries
// kMustCleanup, so that whoever keeps a pointer to it hears of that through
// RecursiveRemove.

#include "TGFrame.h"

#include <string>
#include <vector>

class TGLabel;
class TGTextButton;

class AboutBox : public TGTransientFrame {
public:
   AboutBox(const TGWindow *p, const TGWindow *main);

   // The lines the window shows, one a label.
   static std::vector<std::string> Lines();

   // For scripts and tests: the lines as shown, and the button (owned by
   // the window).
   std::vector<std::string> ShownLines() const;
   TGTextButton *GetOkButton() const { return fOk; }

private:
   TGTextButton *fOk = nullptr;
   std::vector<TGLabel *> fLabels; // owned by the window

   AboutBox(const AboutBox &) = delete;
   AboutBox &operator=(const AboutBox &) = delete;

   ClassDefOverride(AboutBox, 0) // Help > About Quorvel: versions, settings, directories, guide
};

#endif
