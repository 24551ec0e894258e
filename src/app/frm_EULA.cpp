#include "app/frm_EULA.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "app/RtfTextDocument.h"
#include "widgets/DialogSeam.h"
#include "widgets/WindowConventions.h"

namespace pelmora {

TfrmEULA::TfrmEULA(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmEULA"));
    setWindowTitle(QStringLiteral("Tessary :: License agreement"));
    setFont(WindowFont());
    setFixedSize(510, 381);

    richedit_EULA = new QTextEdit(this);
    richedit_EULA->setObjectName(QStringLiteral("richedit_EULA"));
    richedit_EULA->setReadOnly(true);
    richedit_EULA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    richedit_EULA->setGeometry(8, 8, 494, 324);

    chkbox_AcceptEULA = new QCheckBox(QStringLiteral("I accept the terms of the license agreement"), this);
    chkbox_AcceptEULA->setObjectName(QStringLiteral("chkbox_AcceptEULA"));
    chkbox_AcceptEULA->setGeometry(18, 348, 311, 17);

    btn_Proceed = new QPushButton(QStringLiteral("Exit program"), this);
    btn_Proceed->setObjectName(QStringLiteral("btn_Proceed"));
    btn_Proceed->setGeometry(387, 344, 110, 25);
    btn_Proceed->setDefault(true);

    connect(chkbox_AcceptEULA, &QCheckBox::toggled, this, &TfrmEULA::chkbox_AcceptEULAClick);
    connect(btn_Proceed, &QPushButton::clicked, this, &TfrmEULA::btn_ProceedClick);
    chkbox_AcceptEULA->setFocus();
}

bool TfrmEULA::Accepted() const { return chkbox_AcceptEULA->isChecked(); }

void TfrmEULA::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmEULA::FormShow()
{
    QFile resource(QStringLiteral(":/EULA"));
    const QByteArray text = resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
    FillTextDocumentFromRtf(*richedit_EULA->document(), std::string_view(text.constData(), size_t(text.size())),
                            font());
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmEULA::chkbox_AcceptEULAClick()
{
    btn_Proceed->setText(chkbox_AcceptEULA->isChecked() ? QStringLiteral("Start program")
                                                        : QStringLiteral("Exit program"));
}

void TfrmEULA::btn_ProceedClick()
{
    if (chkbox_AcceptEULA->isChecked())
        accept();
    else
        reject();
}

bool RunAgreementDialog()
{
    TfrmEULA dialog;
    ExecDialog(dialog);
    return dialog.Accepted();
}

}  // namespace pelmora
