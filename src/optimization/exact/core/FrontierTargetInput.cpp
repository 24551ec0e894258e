#include "optimization/exact/core/FrontierTargetInput.h"

#include <cmath>

#include "optimization/chart/core/AxisLabels.h"

namespace pelmora {

namespace {

int HintDecimals(const TParameters& params) { return params.FAnnualizeReturnsAndSD ? 2 : 4; }

// The frontier's lower and upper end in the axes' units, in percent.
std::pair<double, double> RangeInAxisUnits(const TExactFrontier& f, TFrontierTargetKind kind, const TParameters& params)
{
    const TExactTurningPoint& top = f.TurningPoints.front();
    const TExactTurningPoint& bottom = f.TurningPoints.back();
    if (kind == TFrontierTargetKind::Return)
        return {100 * ReturnInAxisUnits(bottom.Return, params), 100 * ReturnInAxisUnits(top.Return, params)};
    return {100 * StdDevInAxisUnits(bottom.StdDev, params), 100 * StdDevInAxisUnits(top.StdDev, params)};
}

// The out-of-range sentences write their numbers with a point; the fields' own numbers follow the
// locale, and so should the sentence under them.
std::string WithDecimalSeparator(std::string sentence, const TFormatSettings& fs)
{
    if (fs.DecimalSeparator == ".")
        return sentence;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        if (sentence[i] == '.' && i > 0 && i + 1 < sentence.size() && digit(sentence[i - 1]) && digit(sentence[i + 1]))
            out += fs.DecimalSeparator;
        else
            out += sentence[i];
    }
    return out;
}

}  // namespace

std::string FrontierTargetHint(const TExactFrontier& frontier, TFrontierTargetKind kind, const TParameters& params,
                               const TFormatSettings& fs)
{
    if (!frontier.Ok() || frontier.TurningPoints.empty())
        return {};
    const auto [low, high] = RangeInAxisUnits(frontier, kind, params);
    const int decimals = HintDecimals(params);
    return FormatN(low, decimals, fs) + " to " + FormatN(high, decimals, fs);
}

TFrontierTarget FrontierAtTargetText(const TExactFrontier& frontier, TFrontierTargetKind kind, std::string_view text,
                                     const TParameters& params, const TFormatSettings& fs)
{
    const bool isReturn = kind == TFrontierTargetKind::Return;
    std::string_view number = text;
    while (!number.empty() && (number.back() == ' ' || number.back() == '%'))
        number.remove_suffix(1);
    double percent = 0.0;
    if (number.empty() || !TryParseFloat(number, percent, fs) || !std::isfinite(percent))
        return {std::nullopt, std::string("Type the target ") + (isReturn ? "return" : "std. dev.") +
                                  " in percent, such as " + FormatN(isReturn ? 8.5 : 12.5, 1, fs) + "."};
    // A target that reads as an end of the hint is that end, so that the hint's numbers work.
    const auto [low, high] = RangeInAxisUnits(frontier, kind, params);
    const int decimals = HintDecimals(params);
    const std::string typed = FormatN(percent, decimals, fs);
    if (typed == FormatN(low, decimals, fs))
        percent = low;
    else if (typed == FormatN(high, decimals, fs))
        percent = high;
    // The sentences speak in the units of the axes, as the fields do: daily axes, daily figures.
    const int days = params.FAnnualizeReturnsAndSD ? params.FDaysPerYear : 1;
    TFrontierTarget found = isReturn
                                ? FrontierAtReturn(frontier, DailyReturnFromAxisUnits(percent / 100, params), days)
                                : FrontierAtStdDev(frontier, DailyStdDevFromAxisUnits(percent / 100, params), days);
    found.Problem = WithDecimalSeparator(std::move(found.Problem), fs);
    return found;
}

}  // namespace pelmora
