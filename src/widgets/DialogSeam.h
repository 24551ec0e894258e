#pragma once
// The one seam for the modal dialogs the program shows (agreement, about box, open dialog,
// worksheet dialog). Every such dialog is run through ExecDialog; tests install a responder
// that operates the shown dialog (ticks boxes, picks entries, presses buttons) instead of a
// person, so the dialogs' own handlers run exactly as they do for a user.
#include <functional>

class QDialog;

namespace pelmora {

using TDialogResponder = std::function<void(QDialog&)>;

// Installs a responder (tests); an empty function restores the real modal loop.
void SetDialogResponder(TDialogResponder responder);

// Shows the dialog modally and returns its result code. With a responder the dialog is shown,
// handed to the responder, and closed like its close box would if the responder left it open.
int ExecDialog(QDialog& dialog);

// Dialogs that show while the program works on, without a modal loop of their own (the
// progress of a long import), go through ShowDialog; tests install a responder of their own
// for them, which gets each such dialog once it is shown and may press its buttons.
void SetShownDialogResponder(TDialogResponder responder);
void ShowDialog(QDialog& dialog);

}  // namespace pelmora
