#pragma once
// The two target fields above the exact optimum's table, "Target return %" and "Target std.
// dev. %", with the frontier's range as their hint: Enter chooses the efficient portfolio with
// that return or std. dev., and a target that has none gets its sentence beside them.
#include <QWidget>
#include <functional>

#include "model/Parameters.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/FrontierExplorer.h"

class QLabel;
class QLineEdit;

namespace pelmora {

class TFrontierTargetFields : public QWidget {
public:
    using TChooser = std::function<void(const TFrontierPortfolio&)>;

    TFrontierTargetFields(const TExactFrontier& frontier, const TParameters& params, TChooser choose,
                          QWidget* parent = nullptr);

    // The frontier or the parameters have changed: new hints, and the sentence of an earlier
    // target is gone.
    void FrontierChanged();

    QLineEdit* ReturnField() const { return edit_TargetReturn; }
    QLineEdit* StdDevField() const { return edit_TargetStdDev; }
    QLabel* ProblemLabel() const { return lbl_TargetProblem; }

private:
    void TargetEntered(QLineEdit* field);

    const TExactFrontier& FFrontier;
    const TParameters& FParams;
    TChooser FChoose;
    QLineEdit* edit_TargetReturn = nullptr;
    QLineEdit* edit_TargetStdDev = nullptr;
    QLabel* lbl_TargetProblem = nullptr;
};

}  // namespace pelmora
