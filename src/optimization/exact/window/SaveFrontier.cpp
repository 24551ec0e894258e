/*
 * Writes the exact frontier as a CSV file the user picks; when the frontier failed or has no
 * turning points, a warning shows instead, with the frontier's error appended when there is one.
 */
#include "optimization/exact/window/SaveFrontier.h"

#include "optimization/exact/core/FrontierCsv.h"
#include "widgets/FileDialogs.h"
#include "widgets/MessageBoxes.h"

namespace pelmora {

void SaveFrontierAs(QWidget* owner, const TExactFrontier& frontier, const std::vector<std::string>& assetNames,
                    int daysPerYear)
{
    const QString caption = QString::fromUtf8(SaveFrontierCaption);
    if (!frontier.Ok() || frontier.TurningPoints.empty()) {
        const QString why = QString::fromStdString(frontier.Error);
        ShowMessage(owner,
                    why.isEmpty() ? QStringLiteral("There is no exact frontier to save.")
                                  : QStringLiteral("There is no exact frontier to save: ") + why,
                    caption, TBoxIcon::Warning);
        return;
    }
    // Only reached with a usable frontier, so the table is never built from an empty or failed
    // one.
    SaveTextFileAs(owner, caption, QStringLiteral("exact-frontier"),
                   {QString::fromUtf8(CsvFilter), QStringLiteral("csv")},
                   FrontierCsv(frontier, assetNames, daysPerYear));
}

}  // namespace pelmora
