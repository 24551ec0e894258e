// The parameters window: its layout, how it shows the parameter set, and what OK and Cancel
// store, with the two validation messages.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "model/BasicParams.h"
#include "model/NumberFormat.h"
#include "support/GuiTestSupport.h"
#include "widgets/WindowConventions.h"
#include "windows/frm_parameters.h"

using namespace pelmora;
using namespace pelmora::test;

// Runs the parameters window against the shared parameter set. Each test opens its own window and
// reads Parameters() afterwards, so whatever the window stores is what the test sees.
class TestParameters : public QObject {
    Q_OBJECT
private:
    // A window over the one parameter set; deleted when it closes.
    QPointer<TfrmParameters> Open()
    {
        // Open() returns a QPointer, so the tests can wait for w.isNull() after closing the
        // window. A raw pointer would dangle once the window deletes itself.
        auto* window = new TfrmParameters(Parameters());
        window->show();
        return window;
    }

private slots:
    // Runs before each test function and before each data row. The expectations in
    // cancelAndEscapeChangeNothing (rate 0.0, 360 days, palette 1, individual assets and long-only
    // frontier on) depend on the state this leaves.
    void init() { ResetProgramState(); }

    void layout()
    {
        QPointer<TfrmParameters> w = Open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Parameters"));
        // A fifth and a sixth check box below the first four and the common-period option below the
        // days per year: the window is three pitches (23) taller, everything from the graphic
        // options down one, the palette and the buttons three.
        QCOMPARE(w->size(), QSize(413, 342 + 3 * 23));
        // Minimum and maximum sizes are equal, so the window has a fixed size that the user cannot
        // drag.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(pelmora::HelpContextOf(w), 3000);
        QCOMPARE(w->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(w->font().pointSize(), 8);

        // Expected geometries in window coordinates. The height is 342 + 69 = 411, and the buttons
        // at y 376 with height 25 end at 401, which leaves a 10-pixel margin at the bottom.
        const struct {
            QWidget* widget;
            QRect place;
        } controls[] = {
            {w->Shape1, {8, 8, 397, 29}},
            {w->Shape2, {8, 8, 10, 29}},
            {w->edit_RiskFreeRate, {160, 53, 89, 21}},
            {w->edit_DaysPerYear, {160, 80, 89, 21}},
            {w->chk_CommonPeriodOnly, {32, 110, 297, 17}},
            {w->Shape3, {8, 143, 397, 29}},
            {w->Shape4, {8, 143, 10, 29}},
            {w->chk_ShowIndividualAssets, {32, 184, 297, 17}},
            {w->chk_GraphRFAssetAndCAL, {32, 207, 297, 17}},
            {w->chk_AnnualizeRetAndSD, {32, 230, 297, 17}},
            {w->chk_DrawShortSalesEfficientFrontier, {32, 253, 297, 17}},
            {w->chk_DrawLongOnlyFrontier, {32, 276, 297, 17}},
            {w->chk_ShowChartLegend, {32, 299, 297, 17}},
            {w->lst_Palettes, {104, 329, 209, 21}},
            {w->Shape5, {8, 367, 397, 1}},
            {w->btnCancel, {249, 376, 75, 25}},
            {w->btnOK, {330, 376, 75, 25}},
        };
        // QVERIFY2 carries the widget's objectName, so a failed geometry names the control instead
        // of only showing two rectangles.
        for (const auto& c : controls)
            QVERIFY2(c.widget->geometry() == c.place, qPrintable(c.widget->objectName()));
        // Labels are checked only by their top-left corner and their text, not by their full
        // rectangle.
        const struct {
            QLabel* label;
            QPoint place;
            const char* text;
        } labels[] = {
            {w->Label1, {26, 15}, "Interest rates"},
            {w->Label2, {32, 56}, "Annual risk-free rate:"},
            {w->Label3, {255, 56}, "%"},
            {w->Label5, {32, 83}, "Days per year:"},
            {w->Label4, {26, 150}, "Graphic options"},
            {w->Label6, {32, 332}, "Color palette:"},
        };
        for (const auto& l : labels) {
            QCOMPARE(l.label->pos(), l.place);
            QCOMPARE(l.label->text(), QString::fromLatin1(l.text));
        }
        QVERIFY(w->Label1->font().bold());
        // Shape1 and Shape2 share the origin (8, 8). Shape2 is a 10-wide strip over the left end
        // of Shape1's band, drawn in the darker of the two colours.
        QCOMPARE(w->Shape1->palette().color(QPalette::Window), QColor(90, 123, 194));
        QCOMPARE(w->Shape2->palette().color(QPalette::Window), QColor(47, 73, 128));
        // Masking keeps only the horizontal bits, so any vertical alignment flags on the edit do
        // not affect the comparison.
        QCOMPARE(w->edit_RiskFreeRate->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(w->edit_DaysPerYear->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(!w->lst_Palettes->isEditable());
        // The five entries have indices 0 to 4. Elsewhere in this file the index is the stored
        // palette number minus one: palette 4 shows index 3, and choosing index 2 stores 3.
        QCOMPARE(w->lst_Palettes->count(), 5);
        QCOMPARE(w->lst_Palettes->itemText(0), QStringLiteral("Cold to Hot (Blue to Red)"));
        QCOMPARE(w->lst_Palettes->itemText(4), QStringLiteral("Monochrome (Black to Blue)"));
        QCOMPARE(w->btnOK->text(), QStringLiteral("&OK"));
        QCOMPARE(w->btnCancel->text(), QStringLiteral("&Cancel"));
        QCOMPARE(w->chk_DrawLongOnlyFrontier->text(), QStringLiteral("Draw exact long-only frontier"));
        QCOMPARE(w->chk_CommonPeriodOnly->text(), QStringLiteral("Use only the common period"));
        QCOMPARE(w->chk_ShowChartLegend->text(), QStringLiteral("Show legend below the chart"));

        // Tab order: rate, OK, Cancel, CAL, days, common period, annualise, the two frontiers, the
        // legend, assets, palette.
        const QWidget* order[] = {w->edit_RiskFreeRate,
                                  w->btnOK,
                                  w->btnCancel,
                                  w->chk_GraphRFAssetAndCAL,
                                  w->edit_DaysPerYear,
                                  w->chk_CommonPeriodOnly,
                                  w->chk_AnnualizeRetAndSD,
                                  w->chk_DrawShortSalesEfficientFrontier,
                                  w->chk_DrawLongOnlyFrontier,
                                  w->chk_ShowChartLegend,
                                  w->chk_ShowIndividualAssets,
                                  w->lst_Palettes};
        // The focus chain is walked from the rate edit. Widgets not in the list, such as labels
        // and shapes, are skipped, and collecting stops once as many widgets as expected have been
        // seen. Comparing the two lists therefore checks only the relative order of the listed
        // controls.
        QList<const QWidget*> expected(std::begin(order), std::end(order)), chain;
        for (const QWidget* next = order[0]; chain.size() < expected.size(); next = next->nextInFocusChain())
            if (expected.contains(next))
                chain << next;
        QCOMPARE(chain, expected);
        w->close();
    }

    void showsTheParameterSet()
    {
        // The values must be set before Open(), because the window reads the parameter set when it
        // is constructed.
        Parameters().FRiskFreeRate = 3.25;
        Parameters().FDaysPerYear = 252;
        Parameters().FColorPalette = 4;
        Parameters().FShowIndividualAssets = false;
        Parameters().FDrawShortSalesFrontier = false;
        Parameters().FDrawLongOnlyFrontier = false;
        Parameters().FCommonPeriodOnly = true;
        Parameters().FShowChartLegend = false;
        // With German format settings the rate is shown with a decimal comma: 3.25 appears as
        // "3,25".
        pelmora::SetFormatSettings(pelmora::TFormatSettings::German());
        QPointer<TfrmParameters> w = Open();
        QCOMPARE(w->edit_RiskFreeRate->text(), QStringLiteral("3,25"));
        QCOMPARE(w->edit_DaysPerYear->text(), QStringLiteral("252"));
        // Palette 4 maps to list index 3 (number minus one).
        QCOMPARE(w->lst_Palettes->currentIndex(), 3);
        QVERIFY(!w->chk_ShowIndividualAssets->isChecked());
        // These two boxes are not set above, so they show what ResetProgramState left, which is
        // checked.
        QVERIFY(w->chk_GraphRFAssetAndCAL->isChecked());
        QVERIFY(w->chk_AnnualizeRetAndSD->isChecked());
        QVERIFY(!w->chk_DrawShortSalesEfficientFrontier->isChecked());
        QVERIFY(!w->chk_DrawLongOnlyFrontier->isChecked());
        QVERIFY(w->chk_CommonPeriodOnly->isChecked());
        QVERIFY(!w->chk_ShowChartLegend->isChecked());
        w->close();
    }

    // Each row gives the texts typed, the values expected afterwards and the messages expected in
    // order. A rejected field keeps its earlier value: rate 1.0 from the test body and days 360
    // from the reset. The rows show that "-1.5e1" stores -15.0, "0x10" stores 16, and zero or
    // negative days pass without a message.
    void okStoresWhatParses_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("days");
        QTest::addColumn<double>("storedRate");
        QTest::addColumn<int>("storedDays");
        QTest::addColumn<QStringList>("messages");
        const QString rateMessage = QStringLiteral("Invalid risk-free rate. Please check your input.");
        const QString daysMessage = QStringLiteral("Invalid number of days per year. Please check your input.");
        QTest::newRow("both valid") << "4.5"
                                    << "250" << 4.5 << 250 << QStringList{};
        QTest::newRow("negative rate, exponent") << "-1.5e1"
                                                 << "0x10" << -15.0 << 16 << QStringList{};
        QTest::newRow("rate is text") << "abc"
                                      << "250" << 1.0 << 250 << QStringList{rateMessage};
        QTest::newRow("rate with a comma") << "3,5"
                                           << "250" << 1.0 << 250 << QStringList{rateMessage};
        QTest::newRow("days empty") << "2"
                                    << "" << 2.0 << 360 << QStringList{daysMessage};
        QTest::newRow("days decimal") << "2"
                                      << "12.5" << 2.0 << 360 << QStringList{daysMessage};
        QTest::newRow("both invalid") << ""
                                      << "x" << 1.0 << 360 << QStringList{rateMessage, daysMessage};
        QTest::newRow("zero and negative days accepted") << "0"
                                                         << "-5" << 0.0 << -5 << QStringList{};
    }
    void okStoresWhatParses()
    {
        QFETCH(QString, rate);
        QFETCH(QString, days);
        QFETCH(double, storedRate);
        QFETCH(int, storedDays);
        QFETCH(QStringList, messages);
        // A known rate that differs from the reset value, so the rows that reject the rate can
        // show that it stays at 1.0.
        Parameters().FRiskFreeRate = 1.0;
        QPointer<TfrmParameters> w = Open();
        w->edit_RiskFreeRate->setText(rate);
        w->edit_DaysPerYear->setText(days);
        // Index 2 is expected to be stored as palette 3.
        w->lst_Palettes->setCurrentIndex(2);
        w->chk_AnnualizeRetAndSD->setChecked(false);
        w->chk_DrawLongOnlyFrontier->setChecked(false);
        w->chk_CommonPeriodOnly->setChecked(true);
        w->chk_ShowChartLegend->setChecked(false);
        int changes = 0;
        // The lambda captures the local counter by reference. The connection ends when the window
        // is deleted, which happens before the function returns.
        connect(w, &TfrmParameters::ParametersChanged, this, [&] { ++changes; });
        // Message boxes raised while the recorder exists are read back through Texts() and
        // Boxes().
        TMessageBoxRecorder boxes;
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        // In "both invalid" the rate message must come before the days message.
        QCOMPARE(boxes.Texts(), messages);
        for (const TMessageBoxRequest& box : boxes.Boxes()) {
            QCOMPARE(box.Icon, TBoxIcon::Error);
            QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(box.Caption == QStringLiteral("Unable to save risk-free rate") ||
                    box.Caption == QStringLiteral("Unable to save number of days per year"));
            // The caption mentions "risk-free" exactly when the text does, so each caption belongs
            // to its own message.
            QCOMPARE(box.Caption.contains(QStringLiteral("risk-free")), box.Text.contains(QStringLiteral("risk-free")));
        }
        QCOMPARE(Parameters().FRiskFreeRate, storedRate);
        QCOMPARE(Parameters().FDaysPerYear, storedDays);
        // The rest is taken all the same, and the window closes even after a message.
        QCOMPARE(Parameters().FColorPalette, 3);
        QVERIFY(!Parameters().FAnnualizeReturnsAndSD);
        QVERIFY(!Parameters().FDrawLongOnlyFrontier);
        QVERIFY(Parameters().FCommonPeriodOnly);
        QVERIFY(!Parameters().FShowChartLegend);
        // The signal fires exactly once, even when one or both fields were rejected.
        QCOMPARE(changes, 1);  // the optimisation windows hear of it through the main window
        // The check polls until the window is gone, because deletion need not finish within the
        // click itself.
        QTRY_VERIFY(w.isNull());
    }

    void paletteOutsideTheListShowsNoneAndStoresZero()
    {
        // Seven is outside the list's five entries.
        Parameters().FColorPalette = 7;
        QPointer<TfrmParameters> w = Open();
        // An index of -1 means no entry is selected.
        QCOMPARE(w->lst_Palettes->currentIndex(), -1);
        TMessageBoxRecorder boxes;
        w->btnOK->click();
        // Nothing is selected, so the stored value is 0, one above the index of -1.
        QCOMPARE(Parameters().FColorPalette, 0);
        // An out-of-range palette raises no message, unlike the two number fields.
        QVERIFY(boxes.Boxes().empty());
    }

    void cancelAndEscapeChangeNothing_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelAndEscapeChangeNothing()
    {
        QFETCH(bool, byEscape);
        QPointer<TfrmParameters> w = Open();
        w->edit_RiskFreeRate->setText(QStringLiteral("9"));
        // Invalid days text is typed here to show that Cancel and Escape store nothing without
        // validating, so no message appears.
        w->edit_DaysPerYear->setText(QStringLiteral("abc"));
        w->chk_ShowIndividualAssets->setChecked(false);
        w->lst_Palettes->setCurrentIndex(4);
        w->chk_DrawLongOnlyFrontier->setChecked(false);
        int changes = 0;
        connect(w, &TfrmParameters::ParametersChanged, this, [&] { ++changes; });
        TMessageBoxRecorder boxes;
        // Escape is sent to the days edit while it holds "abc", which the OK path would reject.
        if (byEscape)
            QTest::keyClick(w->edit_DaysPerYear, Qt::Key_Escape);
        else
            QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        QVERIFY(boxes.Boxes().empty());
        // All five values are the ones left by ResetProgramState, none of the edits above.
        QCOMPARE(Parameters().FRiskFreeRate, 0.0);
        QCOMPARE(Parameters().FDaysPerYear, 360);
        QVERIFY(Parameters().FShowIndividualAssets);
        QCOMPARE(Parameters().FColorPalette, 1);
        QVERIFY(Parameters().FDrawLongOnlyFrontier);
        QCOMPARE(changes, 0);
        QTRY_VERIFY(w.isNull());
    }

    void enterAnswersOkUnlessCancelHasTheFocus()
    {
        QPointer<TfrmParameters> w = Open();
        w->edit_RiskFreeRate->setText(QStringLiteral("2.5"));
        // Return in the rate edit acts as OK: the typed rate is stored and the window closes.
        QTest::keyClick(w->edit_RiskFreeRate, Qt::Key_Return);
        QCOMPARE(Parameters().FRiskFreeRate, 2.5);
        QTRY_VERIFY(w.isNull());

        w = Open();
        w->edit_RiskFreeRate->setText(QStringLiteral("7"));
        // With the focus on Cancel, Return activates Cancel, so "7" is not stored. The 2.5 comes
        // from the first half of this test, because init() runs only between test functions.
        w->btnCancel->setFocus();
        QTest::keyClick(w->btnCancel, Qt::Key_Return);
        QCOMPARE(Parameters().FRiskFreeRate, 2.5);
        QTRY_VERIFY(w.isNull());
    }
};

// Creates the application object that the widgets need and runs every private slot as a test.
QTEST_MAIN(TestParameters)
#include "tst_parameters.moc"
