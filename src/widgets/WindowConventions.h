#pragma once
// What every window of the program shares: the window font and the help topic numbers.
#include <QFont>

class QWidget;

namespace pelmora {

// Help topic numbers of the windows and tabs.
enum THelpTopic : int {
    HelpMain = 1000,
    HelpBrowseData = 2000,
    HelpBrowseCorrelations = 2100,
    HelpParameters = 3000,
    HelpConstraints = 3100,
    HelpSelectSheet = 4000,
    HelpOptimization = 5000,
    HelpOptimizationResults = 5100,
    HelpOptimizationExact = 5200,
    HelpOptimizationFrontierWeights = 5300,
    HelpAbout = 6000,
    HelpBacktest = 7000,
};

// "Tahoma" at 8 points, the font of every window. The chart library's stand-in takes its place
// where the machine has no Tahoma.
QFont WindowFont();

// Gives a window, tab or control its help topic number (the dynamic property "helpContext").
void SetHelpContext(QWidget* widget, int topic);
// The topic of a widget: its own number, else the number of the nearest container with one;
// 0 when none has a number.
int HelpContextOf(const QWidget* widget);

// F1 in a modal dialog: the main window's commands are out of reach there, so the key shows
// the help topic of the focused control (or of the dialog).
void InstallDialogHelpKey(QWidget* dialog);

}  // namespace pelmora
