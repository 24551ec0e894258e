#include "support/MdiHost.h"

#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace pelmora;

namespace pelmora::test {

TMdiHost::TMdiHost(QSize size, int ribbonHeight) : Area(new QMdiArea)
{
    Main.setCentralWidget(Area);
    if (ribbonHeight >= 0) {
        auto* ribbon = new QWidget;
        ribbon->setFixedHeight(ribbonHeight);
        Main.setMenuWidget(ribbon);
    }
    Main.resize(size);
    Main.show();
}

QMdiSubWindow* TMdiHost::Open(QWidget* child)
{
    QMdiSubWindow* sub = Area->addSubWindow(child);
    sub->setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));  // as the main window gives its children
    sub->show();
    return sub;
}

QString ScreenshotFolder() { return qEnvironmentVariable("PELMORA_SCREENSHOTS"); }

}  // namespace pelmora::test
