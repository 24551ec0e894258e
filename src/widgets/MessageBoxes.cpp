#include "widgets/MessageBoxes.h"

#include <QAbstractButton>
#include <QPushButton>

#include "model/ErrorText.h"

namespace pelmora {

namespace {
TMessageBoxResponder& Responder()
{
    static TMessageBoxResponder responder;
    return responder;
}

QMessageBox::Icon ToQtIcon(TBoxIcon icon)
{
    switch (icon) {
    case TBoxIcon::Information:
        return QMessageBox::Information;
    case TBoxIcon::Warning:
        return QMessageBox::Warning;
    case TBoxIcon::Error:
        return QMessageBox::Critical;
    case TBoxIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

void SetMessageBoxResponder(TMessageBoxResponder responder) { Responder() = std::move(responder); }

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const TMessageBoxRequest& request)
{
    if (Responder())
        return Responder()(request);
    QMessageBox box(ToQtIcon(request.Icon), request.Caption, request.Text, request.Buttons, parent);
    box.setDefaultButton(request.DefaultButton);
    if (QAbstractButton* yes = box.button(QMessageBox::Yes))
        yes->setText(QObject::tr("&Yes"));
    if (QAbstractButton* no = box.button(QMessageBox::No))
        no->setText(QObject::tr("&No"));
    return QMessageBox::StandardButton(box.exec());
}

void ShowMessage(QWidget* parent, const QString& text, const QString& caption, TBoxIcon icon)
{
    ShowMessageBox(parent, {text, caption, icon, QMessageBox::Ok, QMessageBox::Ok});
}

bool Confirm(QWidget* parent, const QString& text)
{
    return ShowMessageBox(parent, {text, QStringLiteral("Confirm"), TBoxIcon::Question,
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) == QMessageBox::Yes;
}

QString ErrorBoxText(const QString& message) { return QString::fromStdString(AsErrorBoxText(message.toStdString())); }

void ShowErrorBox(QWidget* parent, const QString& message)
{
    ShowMessage(parent, ErrorBoxText(message), QStringLiteral("Pelmora"), TBoxIcon::Error);
}

}  // namespace pelmora
