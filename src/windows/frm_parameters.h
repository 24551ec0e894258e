#pragma once
// The parameters window: the risk-free rate, the days per year, the drawing options and the
// palette of the one parameter set. OK takes the values at once; Cancel drops them.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pelmora {

class TParameters;

class TfrmParameters : public QWidget {
    Q_OBJECT
public:
    explicit TfrmParameters(TParameters& params, QWidget* parent = nullptr);

    QWidget* Shape1;
    QWidget* Shape2;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* edit_RiskFreeRate;
    QLabel* Label3;
    QLabel* Label5;
    QLineEdit* edit_DaysPerYear;
    QWidget* Shape3;
    QWidget* Shape4;
    QLabel* Label4;
    QCheckBox* chk_ShowIndividualAssets;
    QCheckBox* chk_GraphRFAssetAndCAL;
    QCheckBox* chk_AnnualizeRetAndSD;
    QCheckBox* chk_DrawShortSalesEfficientFrontier;
    QCheckBox* chk_DrawLongOnlyFrontier;
    QCheckBox* chk_CommonPeriodOnly;
    QCheckBox* chk_ShowChartLegend;
    QLabel* Label6;
    QComboBox* lst_Palettes;
    QWidget* Shape5;
    QPushButton* btnCancel;
    QPushButton* btnOK;

signals:
    // OK has stored the values in the parameter set (also when a field did not parse).
    void ParametersChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void btnOKClick();
    void btnCancelClick();

    TParameters& FParams;
    bool FShown = false;
};

}  // namespace pelmora
