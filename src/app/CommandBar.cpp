#include "app/CommandBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelmora {

namespace {

// A long caption goes on two lines under its image, split at the blank nearest the middle.
QString TwoLineCaption(const QString& caption)
{
    if (caption.size() <= 14)
        return caption;
    const int middle = caption.size() / 2;
    int best = -1;
    for (int i = 0; i < caption.size(); ++i)
        if (caption[i] == u' ' && (best < 0 || qAbs(i - middle) < qAbs(best - middle)))
            best = i;
    if (best < 0)
        return caption;
    QString split = caption;
    split[best] = u'\n';
    return split;
}

const char* BarStyle = R"(
TCommandBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dfe9f5, stop:1 #c4d6ec); }
QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e8f0fa);
               border: 1px solid #8da8cf; border-bottom: none; border-top-left-radius: 3px;
               border-top-right-radius: 3px; padding: 3px 12px; margin-top: 2px; color: #15428b; }
QFrame#commandPanel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fd, stop:0.6 #e3ecf7, stop:1 #d3e1f1);
                      border: 1px solid #8da8cf; border-radius: 3px; }
QFrame[commandGroup="true"] { background: transparent; border: none; border-right: 1px solid #b3c7e3; }
QLabel[groupCaption="true"] { color: #3e6aaa; padding: 1px 4px 2px 4px; }
QToolButton[largeCommand="true"] { border: 1px solid transparent; border-radius: 3px; padding: 2px 3px;
                                   color: #15428b; }
QToolButton[largeCommand="true"]:hover { border-color: #dbce99; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffbe6, stop:1 #ffe08a); }
QToolButton[largeCommand="true"]:pressed { border-color: #c29b29; background: #ffc85e; }
QToolButton#applicationMenuButton { border: 1px solid #2f4980; border-radius: 4px; padding: 1px 6px;
                                    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5a7bc2, stop:1 #2f4980); }
QToolButton#applicationMenuButton::menu-indicator { image: none; }
QToolButton#ribbonHelpButton { border: 1px solid transparent; border-radius: 3px; }
QToolButton#ribbonHelpButton:hover { border-color: #dbce99; background: #ffe08a; }
)";

}  // namespace

TCommandBar::TCommandBar(const QString& tabCaption, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ribbon_Main"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(BarStyle));

    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("applicationMenu"));

    FMenuButton = new QToolButton(this);
    FMenuButton->setObjectName(QStringLiteral("applicationMenuButton"));
    FMenuButton->setIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    FMenuButton->setIconSize(QSize(18, 18));
    FMenuButton->setToolTip(QStringLiteral("Application menu (Alt+F)"));
    FMenuButton->setMenu(FMenu);
    FMenuButton->setPopupMode(QToolButton::InstantPopup);

    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("ribbonTabs"));
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    FTabs->addTab(tabCaption);

    FHelpButton = new QToolButton(this);
    FHelpButton->setObjectName(QStringLiteral("ribbonHelpButton"));
    FHelpButton->setIconSize(QSize(16, 16));
    FHelpButton->setAutoRaise(true);

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(4, 3, 4, 0);
    tabRow->setSpacing(6);
    tabRow->addWidget(FMenuButton, 0, Qt::AlignBottom);
    tabRow->addWidget(FTabs, 0, Qt::AlignBottom);
    tabRow->addStretch();
    tabRow->addWidget(FHelpButton, 0, Qt::AlignVCenter);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("commandPanel"));
    FGroupRow = new QHBoxLayout(panel);
    FGroupRow->setContentsMargins(2, 2, 2, 1);
    FGroupRow->setSpacing(0);
    FGroupRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 3);
    layout->setSpacing(0);
    layout->addLayout(tabRow);
    auto* panelRow = new QHBoxLayout;
    panelRow->setContentsMargins(3, 0, 3, 0);
    panelRow->addWidget(panel);
    layout->addLayout(panelRow);
}

void TCommandBar::AddGroup(const QString& caption, const QList<QAction*>& actions)
{
    auto* group = new QFrame(this);
    group->setObjectName(QStringLiteral("group_") + caption);
    group->setProperty("commandGroup", true);
    group->setProperty("caption", caption);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(3, 1, 3, 0);
    buttons->setSpacing(2);
    for (QAction* action : actions) {
        auto* button = new QToolButton(group);
        button->setObjectName(QStringLiteral("button_") + action->objectName());
        button->setProperty("largeCommand", true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        button->setDefaultAction(action);
        // the caption with its accelerator letter, which the button's own text would drop
        button->setText(TwoLineCaption(action->text()));
        button->setMinimumWidth(58);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        connect(action, &QAction::changed, button,
                [button, action] { button->setText(TwoLineCaption(action->text())); });
        buttons->addWidget(button, 0, Qt::AlignTop);
    }

    auto* label = new QLabel(caption, group);
    label->setProperty("groupCaption", true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);

    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons, 1);
    layout->addWidget(label);

    FGroupRow->insertWidget(FGroups.size(), group);
    FGroups.append(group);
}

void TCommandBar::SetApplicationMenu(const QList<QAction*>& actions)
{
    FMenu->clear();
    for (QAction* action : actions)
        FMenu->addAction(action);
}

QStringList TCommandBar::GroupCaptions() const
{
    QStringList captions;
    for (QWidget* group : FGroups)
        captions << group->property("caption").toString();
    return captions;
}

QList<QToolButton*> TCommandBar::GroupButtons(const QString& caption) const
{
    for (QWidget* group : FGroups)
        if (group->property("caption").toString() == caption)
            return group->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    return {};
}

QString TCommandBar::TabCaption() const { return FTabs->tabText(0); }

void TCommandBar::PopUpApplicationMenu() { FMenuButton->showMenu(); }

}  // namespace pelmora
