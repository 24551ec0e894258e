#include "widgets/HelpSystem.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/WindowConventions.h"

namespace pelmora {

namespace {
QPointer<THelpWindow>& Window()
{
    static QPointer<THelpWindow> window;
    return window;
}

THelpWindow& EnsureWindow()
{
    if (!Window())
        Window() = new THelpWindow();
    return *Window();
}

void Present(const QUrl& page)
{
    THelpWindow& window = EnsureWindow();
    window.ShowPage(page);
    window.show();
    window.raise();
    window.activateWindow();
}
}  // namespace

QUrl HelpContentsUrl() { return QUrl(QStringLiteral("qrc:/help/contents.html")); }

QUrl HelpTopicUrl(int topic)
{
    switch (topic) {
    case HelpMain:
        return QUrl(QStringLiteral("qrc:/help/overview.html"));
    case HelpBrowseData:
        return QUrl(QStringLiteral("qrc:/help/browsing-data.html"));
    case HelpBrowseCorrelations:
        return QUrl(QStringLiteral("qrc:/help/browsing-data.html#correlations"));
    case HelpParameters:
        return QUrl(QStringLiteral("qrc:/help/parameters.html"));
    case HelpConstraints:
        return QUrl(QStringLiteral("qrc:/help/constraints.html"));
    case HelpSelectSheet:
        return QUrl(QStringLiteral("qrc:/help/loading-prices.html#worksheet"));
    case HelpOptimization:
        return QUrl(QStringLiteral("qrc:/help/optimization.html"));
    case HelpOptimizationResults:
        return QUrl(QStringLiteral("qrc:/help/optimization.html#results"));
    case HelpOptimizationExact:
        return QUrl(QStringLiteral("qrc:/help/optimization.html#exact"));
    case HelpOptimizationFrontierWeights:
        return QUrl(QStringLiteral("qrc:/help/optimization.html#frontier-weights"));
    case HelpAbout:
        return QUrl(QStringLiteral("qrc:/help/about.html"));
    case HelpBacktest:
        return QUrl(QStringLiteral("qrc:/help/backtest.html"));
    default:
        return HelpContentsUrl();
    }
}

void ShowHelpContents() { Present(HelpContentsUrl()); }
void ShowHelpTopic(int topic) { Present(HelpTopicUrl(topic)); }

THelpWindow* OpenHelpWindow() { return Window() && Window()->isVisible() ? Window().data() : nullptr; }

void CloseHelpWindow()
{
    if (Window())
        Window()->close();
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Pelmora Help"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(WindowFont());
    resize(780, 580);

    FBrowser = new QTextBrowser(this);
    FBrowser->setObjectName(QStringLiteral("helpBrowser"));
    FBrowser->setOpenExternalLinks(true);
    QFile css(QStringLiteral(":/help/help.css"));
    if (css.open(QIODevice::ReadOnly))
        FBrowser->document()->setDefaultStyleSheet(QString::fromUtf8(css.readAll()));

    auto makeButton = [this](const QString& text, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        return button;
    };
    QToolButton* contents = makeButton(QStringLiteral("&Contents"), QStringLiteral("Show the table of contents"));
    QToolButton* back = makeButton(QStringLiteral("< &Back"), QStringLiteral("Back (Alt+Left)"));
    QToolButton* forward = makeButton(QStringLiteral("&Forward >"), QStringLiteral("Forward (Alt+Right)"));
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QToolButton::clicked, this, [this] { ShowPage(HelpContentsUrl()); });
    connect(back, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, FBrowser, &QTextBrowser::forward);
    connect(FBrowser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(FBrowser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = FBrowser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Pelmora Help") : QStringLiteral("Pelmora Help - ") + title);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(FBrowser);
}

void THelpWindow::ShowPage(const QUrl& page) { FBrowser->setSource(page); }

QUrl THelpWindow::CurrentPage() const { return FBrowser->source(); }

}  // namespace pelmora
