#pragma once
// The file dialogs of the program: the open dialog of the import and the save dialogs of
// "Save chart as…" and "Save table as…". Every one runs through the dialog seam
// (widgets/DialogSeam.h), so tests answer them as they answer the other dialogs.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "model/DelimitedText.h"

class QFileDialog;
class QImage;
class QWidget;

namespace pelmora {

// Opens the dialog large enough to read the name, size, type and date of its files, within the
// screen it opens on.
void SizeFileDialog(QFileDialog& dialog);

// Shows the dialog at that size through the dialog seam; the file chosen, or std::nullopt when the
// dialog was cancelled.
std::optional<QString> ChooseFileIn(QFileDialog& dialog);

// Where the save dialogs start: the folder a file was saved to last, else the folder of the
// workbook loaded (set after each import), else the home folder. An empty folder forgets it.
void SetWorkbookFolder(const QString& folder);
// Forgets both folders, as at the program's start.
void ResetSaveFolders();
// The folder the next save dialog starts in.
QString SaveDialogFolder();

// The caption of the commands and of their dialogs.
inline constexpr const char* SaveChartCaption = "Save chart as";
inline constexpr const char* SaveTableCaption = "Save table as";
// The file types the save dialogs offer, in this order; the first is preselected.
inline constexpr const char* PngFilter = "PNG picture (*.png)";
inline constexpr const char* SvgFilter = "SVG drawing (*.svg)";
inline constexpr const char* CsvFilter = "CSV, for spreadsheets in this language (*.csv)";
inline constexpr const char* TabFilter = "Tab-separated text (*.txt *.tsv)";

// "Save chart as…": asks for a file (PNG picture or SVG drawing, by the type chosen or the name's
// extension) and writes the picture, or the SVG drawing `svg` makes, at the size shown. A file
// that cannot be written gets a message; an existing one is replaced only once the new one is
// complete. `baseName` is the name proposed, without extension.
void SaveChartAs(QWidget* owner, const QString& baseName, const QImage& picture,
                 const std::function<QByteArray()>& svg);

// "Save table as…": asks for a file (CSV in the user's locale or tab-separated text) and writes
// what `text` gives for that format in UTF-8. `text` returns std::nullopt when the table cannot
// be written as text; an empty function stands for an empty table, which is not saved.
void SaveTableAs(QWidget* owner, const QString& baseName,
                 const std::function<std::optional<std::string>(TDelimitedTextFormat)>& text);

// A text file of one fixed kind, such as the limits file: `filter` names the kind
// ("Constraints (*.csv)") and `extension` is given to a name typed without one.
struct TTextFileKind {
    QString Filter;
    QString Extension;
};

// Asks for a file of that kind and writes `content` (UTF-8) into it, replacing an existing one
// only once the new one is complete; a file that cannot be written gets a message. False when
// the dialog was cancelled or the file not written.
bool SaveTextFileAs(QWidget* owner, const QString& caption, const QString& baseName, const TTextFileKind& kind,
                    const std::string& content);

// Asks for an existing file of that kind and reads it whole; std::nullopt when the dialog was
// cancelled, or when the file cannot be read or is larger than `mostBytes` (then a message says
// so).
std::optional<QByteArray> OpenTextFile(QWidget* owner, const QString& caption, const TTextFileKind& kind,
                                       qint64 mostBytes);

}  // namespace pelmora
