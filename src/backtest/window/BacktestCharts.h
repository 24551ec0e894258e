#pragma once
// The two charts of the backtest window, drawn with QPainter: the value of each portfolio over
// the test window with its drawdowns below, and the weights of one portfolio over time as
// stacked areas.
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

#include "backtest/core/Backtest.h"

namespace pelmora {

// The colour of a portfolio's line, the same in both charts and in the legend.
QColor BacktestPortfolioColor(TBacktestPortfolioKind kind);

class TBacktestValueChart : public QWidget {
public:
    explicit TBacktestValueChart(QWidget* parent = nullptr);
    // The result and the portfolios to draw (indices into its Portfolios); the chart keeps a copy
    // of what it draws.
    void SetResult(const TBacktestResult& result, const std::vector<std::size_t>& shown);
    void Clear();
    void SetLogScale(bool logScale);
    bool LogScale() const { return FLogScale; }
    std::size_t LineCount() const { return FLines.size(); }
    // The chart as drawn at the given size.
    QImage Picture(QSize size) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct TLine {
        TBacktestPortfolioKind Kind;
        std::vector<double> Values;
    };
    void Draw(QPainter& painter, QRect area) const;
    std::vector<double> FDates;
    std::vector<TLine> FLines;
    bool FLogScale = false;
};

class TBacktestWeightsChart : public QWidget {
public:
    explicit TBacktestWeightsChart(QWidget* parent = nullptr);
    // The daily weights of one portfolio (rows of TBacktestPortfolio::DailyWeights) and the dates.
    void SetWeights(const std::vector<double>& dates, const std::vector<std::vector<float>>& weights,
                    const std::vector<std::string>& names, const QString& title);
    void Clear();
    bool Empty() const { return FWeights.empty(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<double> FDates;
    std::vector<std::vector<float>> FWeights;
    std::vector<std::string> FNames;
    QString FTitle;
};

}  // namespace pelmora
