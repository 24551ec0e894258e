/*
 * Builds the parameters window at fixed pixel positions, fills its controls from the parameter set
 * it holds by reference, and writes them back into that set on OK. The constructor lays out the
 * controls, moves those below the common-period option down, sets the tab chain and connects the
 * buttons. It then calls FormShow once, so the controls show the values the set had when the
 * window was built. OK parses the two edits, copies every other control into the set, emits
 * ParametersChanged and closes the window. Cancel and Escape close it without touching the set.
 */
#include "windows/frm_parameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/NumberFormat.h"
#include "model/Parameters.h"
#include "widgets/MdiChildPlacement.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WindowConventions.h"

namespace pelmora {

namespace {

// Fill of the heading bands; the darker colour below is for the narrow strip at each band's left
// end.
const QColor BandColor(90, 123, 194);
const QColor BandEdgeColor(47, 73, 128);

// The option for the exact long-only frontier stands below the first four check boxes; the
// controls under it sit one check box pitch further down than they were laid out, and the
// window is as much taller.
constexpr int CheckBoxPitch = 23;

// A plain coloured rectangle: with autoFillBackground the widget paints its whole area in the
// palette's Window colour.
QWidget* MakeShape(QWidget* parent, const char* name, const QColor& color, const QRect& place)
{
    auto* shape = new QWidget(parent);
    shape->setObjectName(QString::fromLatin1(name));
    shape->setAutoFillBackground(true);
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, color);
    shape->setPalette(palette);
    shape->setGeometry(place);
    return shape;
}

// Headings are drawn bold in white over a band, with a transparent background so the band's colour
// shows through.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint place, bool heading = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (heading) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    }
    // The label is sized to its text before it is moved, so only the top-left corner is given and
    // the width follows the text.
    label->adjustSize();
    label->move(place);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& place)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAlignment(Qt::AlignCenter);
    edit->setGeometry(place);
    return edit;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QString::fromLatin1(name));
    check->setGeometry(place);
    return check;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // With autoDefault off, a button does not take Enter itself, so keyPressEvent below decides
    // which button Enter presses.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TfrmParameters::TfrmParameters(TParameters& params, QWidget* parent) : QWidget(parent), FParams(params)
{
    setObjectName(QStringLiteral("frmParameters"));
    setWindowTitle(QStringLiteral("Parameters"));
    // A sub-window with a title bar, system menu and close button only; no minimise or maximise
    // buttons are asked for.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(WindowFont());
    // Height 342 for the laid-out controls plus one pitch each for the long-only, legend and
    // common-period options: 342 + 3 × 23 = 411.
    setFixedSize(413, 342 + 3 * CheckBoxPitch);
    SetHelpContext(this, HelpParameters);

    // Each band is a 29-pixel-high wide rectangle with a 10-pixel darker strip over its left end
    // at the same position.
    Shape1 = MakeShape(this, "Shape1", BandColor, {8, 8, 397, 29});
    Shape2 = MakeShape(this, "Shape2", BandEdgeColor, {8, 8, 10, 29});
    Label1 = MakeLabel(this, "Label1", QStringLiteral("Interest rates"), {26, 15}, true);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Annual risk-free rate:"), {32, 56});
    edit_RiskFreeRate = MakeEdit(this, "edit_RiskFreeRate", {160, 53, 89, 21});
    Label3 = MakeLabel(this, "Label3", QStringLiteral("%"), {255, 56});
    Label5 = MakeLabel(this, "Label5", QStringLiteral("Days per year:"), {32, 83});
    edit_DaysPerYear = MakeEdit(this, "edit_DaysPerYear", {160, 80, 89, 21});

    Shape3 = MakeShape(this, "Shape3", BandColor, {8, 120, 397, 29});
    Shape4 = MakeShape(this, "Shape4", BandEdgeColor, {8, 120, 10, 29});
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Graphic options"), {26, 127}, true);
    chk_ShowIndividualAssets = MakeCheck(this, "chk_ShowIndividualAssets",
                                         QStringLiteral("Show individual assets in chart"), {32, 161, 297, 17});
    chk_GraphRFAssetAndCAL =
        MakeCheck(this, "chk_GraphRFAssetAndCAL", QStringLiteral("Draw risk-free asset and Capital Allocation Line"),
                  {32, 184, 297, 17});
    chk_AnnualizeRetAndSD = MakeCheck(this, "chk_AnnualizeRetAndSD",
                                      QStringLiteral("Annualize returns and standard deviations"), {32, 207, 297, 17});
    chk_DrawShortSalesEfficientFrontier =
        MakeCheck(this, "chk_DrawShortSalesEfficientFrontier",
                  QStringLiteral("Draw efficient frontier with short-sales allowed"), {32, 230, 297, 17});
    chk_DrawLongOnlyFrontier =
        MakeCheck(this, "chk_DrawLongOnlyFrontier", QStringLiteral("Draw exact long-only frontier"),
                  {32, 230 + CheckBoxPitch, 297, 17});

    // The legend strip below the optimisation chart, after the options of what the chart draws.
    chk_ShowChartLegend = MakeCheck(this, "chk_ShowChartLegend", QStringLiteral("Show legend below the chart"),
                                    {32, 230 + 2 * CheckBoxPitch, 297, 17});

    // The palette row sits two pitches below where it was laid out, for the long-only and legend
    // options above it; the loop further down adds the third.
    Label6 = MakeLabel(this, "Label6", QStringLiteral("Color palette:"), {32, 263 + 2 * CheckBoxPitch});
    lst_Palettes = new QComboBox(this);
    lst_Palettes->setObjectName(QStringLiteral("lst_Palettes"));
    lst_Palettes->setEditable(false);
    lst_Palettes->setGeometry(104, 260 + 2 * CheckBoxPitch, 209, 21);

    // A one-pixel-high band serves as the rule above the buttons.
    Shape5 = MakeShape(this, "Shape5", BandColor, {8, 298 + 2 * CheckBoxPitch, 397, 1});
    // Example: OK is created at y = 307 + 46 = 353, moved to 376 by the loop below, and so ends at
    // 401, ten pixels above the window's bottom edge of 411.
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("&Cancel"), {249, 307 + 2 * CheckBoxPitch, 75, 25});
    btnOK = MakeButton(this, "btnOK", QStringLiteral("&OK"), {330, 307 + 2 * CheckBoxPitch, 75, 25});

    // "Use only the common period" belongs to the data, below the days per year: everything from
    // the graphic options down stands one check box pitch lower, and the window is as much taller.
    chk_CommonPeriodOnly =
        MakeCheck(this, "chk_CommonPeriodOnly", QStringLiteral("Use only the common period"), {32, 110, 297, 17});
    // The common-period option is created last but placed at y = 110, between the days field and
    // the graphic options band.
    chk_CommonPeriodOnly->setToolTip(
        QStringLiteral("Import only the rows from the first date on which every asset has a price to the last such "
                       "date, so that every statistic covers the same period. Takes effect at the next import."));
    // Only the widgets from the graphic options band down move; the interest rate section and the
    // common-period option keep their places.
    for (QWidget* below : std::initializer_list<QWidget*>{
             Shape3, Shape4, Label4, chk_ShowIndividualAssets, chk_GraphRFAssetAndCAL, chk_AnnualizeRetAndSD,
             chk_DrawShortSalesEfficientFrontier, chk_DrawLongOnlyFrontier, chk_ShowChartLegend, Label6, lst_Palettes,
             Shape5, btnCancel, btnOK})
        below->move(below->x(), below->y() + CheckBoxPitch);

    // The bands lie behind their headings.
    for (QWidget* band : {Shape2, Shape1, Shape4, Shape3})
        band->lower();

    // Tab order as the window was laid out: rate, OK, Cancel, the CAL option, days, the
    // annualise option, the frontier option, the assets option, the palette; the long-only
    // frontier option follows the other frontier option, the legend option them, the common-period
    // option the days.
    QWidget* order[] = {edit_RiskFreeRate,
                        btnOK,
                        btnCancel,
                        chk_GraphRFAssetAndCAL,
                        edit_DaysPerYear,
                        chk_CommonPeriodOnly,
                        chk_AnnualizeRetAndSD,
                        chk_DrawShortSalesEfficientFrontier,
                        chk_DrawLongOnlyFrontier,
                        chk_ShowChartLegend,
                        chk_ShowIndividualAssets,
                        lst_Palettes};
    // Chains the twelve widgets in pairs, eleven calls in all; each call puts the second widget
    // right after the first.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(btnOK, &QPushButton::clicked, this, &TfrmParameters::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmParameters::btnCancelClick);
    // Runs before the window is shown, so the controls already hold the set's values when it first
    // appears.
    FormShow();
}

void TfrmParameters::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus goes to the rate field on the first show only; later show events leave the focus where
    // the user put it.
    if (!FShown) {
        FShown = true;
        edit_RiskFreeRate->setFocus();
    }
}

// Fills the controls from the parameter set; the main window places the window when it
// shows it.
void TfrmParameters::FormShow()
{
    // Cleared first, so the list holds the palette names exactly once.
    lst_Palettes->clear();
    for (const char* name : PaletteNames)
        lst_Palettes->addItem(QString::fromUtf8(name));
    const int palette = FParams.FColorPalette;
    // The stored palette is 1-based: palette 3 selects item 2. A value outside 1 to 5 selects no
    // item.
    lst_Palettes->setCurrentIndex(palette >= 1 && palette <= 5 ? palette - 1 : -1);
    // The rate is shown as stored in the set; no percent conversion happens here.
    edit_RiskFreeRate->setText(QString::fromStdString(FormatGeneral(FParams.FRiskFreeRate)));
    edit_DaysPerYear->setText(QString::number(FParams.FDaysPerYear));
    chk_ShowIndividualAssets->setChecked(FParams.FShowIndividualAssets);
    chk_GraphRFAssetAndCAL->setChecked(FParams.FGraphRiskFreeAssetAndCAL);
    chk_AnnualizeRetAndSD->setChecked(FParams.FAnnualizeReturnsAndSD);
    chk_DrawShortSalesEfficientFrontier->setChecked(FParams.FDrawShortSalesFrontier);
    chk_DrawLongOnlyFrontier->setChecked(FParams.FDrawLongOnlyFrontier);
    chk_CommonPeriodOnly->setChecked(FParams.FCommonPeriodOnly);
    chk_ShowChartLegend->setChecked(FParams.FShowChartLegend);
}

void TfrmParameters::btnOKClick()
{
    // A rate or day count that does not parse leaves the stored value as it was; a message box is
    // shown, but the other controls are still copied and the window still closes.
    double rate = 0.0;
    if (TryParseFloat(edit_RiskFreeRate->text().toStdString(), rate))
        FParams.FRiskFreeRate = rate;
    else
        ShowMessage(this, QStringLiteral("Invalid risk-free rate. Please check your input."),
                    QStringLiteral("Unable to save risk-free rate"), TBoxIcon::Error);

    int32_t days = 0;
    if (TryParseInteger(edit_DaysPerYear->text().toStdString(), days))
        FParams.FDaysPerYear = days;
    else
        ShowMessage(this, QStringLiteral("Invalid number of days per year. Please check your input."),
                    QStringLiteral("Unable to save number of days per year"), TBoxIcon::Error);

    // Converts back to the 1-based palette number; with no item selected currentIndex is -1, so 0
    // is stored.
    FParams.FColorPalette = lst_Palettes->currentIndex() + 1;
    FParams.FShowIndividualAssets = chk_ShowIndividualAssets->isChecked();
    FParams.FGraphRiskFreeAssetAndCAL = chk_GraphRFAssetAndCAL->isChecked();
    FParams.FAnnualizeReturnsAndSD = chk_AnnualizeRetAndSD->isChecked();
    FParams.FDrawShortSalesFrontier = chk_DrawShortSalesEfficientFrontier->isChecked();
    FParams.FDrawLongOnlyFrontier = chk_DrawLongOnlyFrontier->isChecked();
    FParams.FCommonPeriodOnly = chk_CommonPeriodOnly->isChecked();
    FParams.FShowChartLegend = chk_ShowChartLegend->isChecked();
    // Emitted after all fields are written, so receivers read the complete new set.
    emit ParametersChanged();
    CloseChildWindow(this);
}

// Closes without reading any control, so the set keeps the values it had.
void TfrmParameters::btnCancelClick() { CloseChildWindow(this); }

// Escape answers Cancel; Enter answers OK, or the button that has the focus.
void TfrmParameters::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        btnCancel->click();
        return;
    // Return and Enter, the keypad key, are treated alike.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // If the focus is on a push button, for example Cancel, that button is pressed; from any
        // other control Enter presses OK.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            btnOK->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

}  // namespace pelmora
