#include "optimization/chart/draw/ChartLibrary.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <mutex>

// The resources of a static library are registered by name, from outside any namespace.
static void InitChartFontResources() { Q_INIT_RESOURCE(pelmora_chart_fonts); }

namespace {

struct TStandIn {
    const char* Requested;
    const char* Family;
};

constexpr TStandIn StandIns[] = {
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Arial", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans Condensed"},
};

constexpr const char* FontFiles[] = {
    ":/pelmora/fonts/LiberationSansNarrow-Regular.ttf", ":/pelmora/fonts/LiberationSansNarrow-Bold.ttf",
    ":/pelmora/fonts/LiberationSans-Regular.ttf",       ":/pelmora/fonts/LiberationSans-Bold.ttf",
    ":/pelmora/fonts/DejaVuSansCondensed.ttf",          ":/pelmora/fonts/DejaVuSansCondensed-Bold.ttf",
};

}  // namespace

namespace pelmora {

void EnsureChartFonts()
{
    static std::once_flag once;
    // Concurrent callers wait until the one running body has finished, so none of them sees a
    // half-loaded font database.
    std::call_once(once, [] {
        InitChartFontResources();
        for (const char* file : FontFiles)
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        const QStringList installed = QFontDatabase::families();
        for (const TStandIn& s : StandIns) {
            const QString requested = QString::fromLatin1(s.Requested);
            if (requested != QLatin1String(s.Family) && !installed.contains(requested, Qt::CaseInsensitive))
                QFont::insertSubstitution(requested, QString::fromLatin1(s.Family));
        }
    });
}

QString ChartFontFamily(const QString& requested)
{
    // The match is case-insensitive and on the whole name: "arial narrow" gives Liberation Sans
    // Narrow, and "Arial Black" comes back unchanged.
    for (const TStandIn& s : StandIns)
        if (requested.compare(QLatin1String(s.Requested), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.Family);
    return requested;
}

}  // namespace pelmora
