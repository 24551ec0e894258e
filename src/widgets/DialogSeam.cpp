#include "widgets/DialogSeam.h"

#include <QDialog>

namespace pelmora {

namespace {
TDialogResponder& Responder()
{
    static TDialogResponder responder;
    return responder;
}

TDialogResponder& ShownResponder()
{
    static TDialogResponder responder;
    return responder;
}
}  // namespace

void SetDialogResponder(TDialogResponder responder) { Responder() = std::move(responder); }

int ExecDialog(QDialog& dialog)
{
    if (!Responder())
        return dialog.exec();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    Responder()(dialog);
    if (dialog.isVisible())
        dialog.close();
    return dialog.result();
}

void SetShownDialogResponder(TDialogResponder responder) { ShownResponder() = std::move(responder); }

void ShowDialog(QDialog& dialog)
{
    dialog.show();
    if (ShownResponder())
        ShownResponder()(dialog);
}

}  // namespace pelmora
