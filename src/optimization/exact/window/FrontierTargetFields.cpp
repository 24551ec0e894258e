/*
 * Shows two target entries, return and std. dev., with a hidden problem label below them. Both
 * fields read the frontier and the parameters through references, so the owner must keep these
 * objects alive and call FrontierChanged after changing them. The constructor ends with
 * FrontierChanged, which sets the range hints as placeholders. Pressing Enter in either field runs
 * TargetEntered: FrontierAtTargetText turns the text into a portfolio, which goes to the chooser,
 * or into a sentence, which the label shows.
 */
#include "optimization/exact/window/FrontierTargetFields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "optimization/exact/core/FrontierTargetInput.h"

namespace pelmora {

TFrontierTargetFields::TFrontierTargetFields(const TExactFrontier& frontier, const TParameters& params, TChooser choose,
                                             QWidget* parent)
    : QWidget(parent), FFrontier(frontier), FParams(params), FChoose(std::move(choose))
{
    setObjectName(QStringLiteral("FrontierTargetFields"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(6);
    const auto addField = [&](const char* name, const QString& caption) {
        auto* label = new QLabel(caption);
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFixedWidth(120);
        label->setBuddy(edit);
        fields->addWidget(label);
        fields->addWidget(edit);
        // The captured edit tells TargetEntered which field was entered, so one method serves both
        // fields.
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { TargetEntered(edit); });
        return edit;
    };
    edit_TargetReturn = addField("edit_TargetReturn", QStringLiteral("Target &return %"));
    fields->addSpacing(12);
    edit_TargetStdDev = addField("edit_TargetStdDev", QStringLiteral("Target &std. dev. %"));
    fields->addStretch(1);
    layout->addLayout(fields);
    lbl_TargetProblem = new QLabel;
    lbl_TargetProblem->setObjectName(QStringLiteral("lbl_TargetProblem"));
    // Plain text format keeps a problem sentence from being read as rich text.
    lbl_TargetProblem->setTextFormat(Qt::PlainText);
    lbl_TargetProblem->setWordWrap(true);
    lbl_TargetProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbl_TargetProblem->hide();
    layout->addWidget(lbl_TargetProblem);
    FrontierChanged();
}

void TFrontierTargetFields::FrontierChanged()
{
    edit_TargetReturn->setPlaceholderText(
        QString::fromStdString(FrontierTargetHint(FFrontier, TFrontierTargetKind::Return, FParams)));
    edit_TargetStdDev->setPlaceholderText(
        QString::fromStdString(FrontierTargetHint(FFrontier, TFrontierTargetKind::StdDev, FParams)));
    // Cleared and hidden so that a sentence from an earlier target does not stay under new hints.
    lbl_TargetProblem->clear();
    lbl_TargetProblem->hide();
}

void TFrontierTargetFields::TargetEntered(QLineEdit* field)
{
    // Without a computed frontier with turning points, Enter does nothing and the label keeps its
    // state.
    if (!FFrontier.Ok() || FFrontier.TurningPoints.empty())
        return;
    const TFrontierTargetKind kind =
        field == edit_TargetReturn ? TFrontierTargetKind::Return : TFrontierTargetKind::StdDev;
    const TFrontierTarget target = FrontierAtTargetText(FFrontier, kind, field->text().toStdString(), FParams);
    lbl_TargetProblem->setText(QString::fromStdString(target.Problem));
    // The label shows only when no portfolio was found.
    lbl_TargetProblem->setVisible(!target.Portfolio);
    if (target.Portfolio)
        FChoose(*target.Portfolio);
}

}  // namespace pelmora
