#include "widgets/WindowConventions.h"

#include <QApplication>
#include <QShortcut>
#include <QVariant>
#include <QWidget>

#include "optimization/chart/draw/ChartLibrary.h"
#include "widgets/HelpSystem.h"

namespace pelmora {

namespace {
constexpr const char* HelpContextProperty = "helpContext";
}  // namespace

QFont WindowFont()
{
    EnsureChartFonts();  // the Tahoma stand-in where the machine has no Tahoma
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

void SetHelpContext(QWidget* widget, int topic) { widget->setProperty(HelpContextProperty, topic); }

int HelpContextOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(HelpContextProperty);
        if (value.isValid() && value.toInt() != 0)
            return value.toInt();
    }
    return 0;
}

void InstallDialogHelpKey(QWidget* dialog)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, dialog, [dialog] {
        QWidget* focus = QApplication::focusWidget();
        const bool inside = focus && (focus == dialog || dialog->isAncestorOf(focus));
        ShowHelpTopic(HelpContextOf(inside ? focus : dialog));
    });
}

}  // namespace pelmora
