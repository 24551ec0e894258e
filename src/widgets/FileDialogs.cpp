#include "widgets/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "widgets/DialogSeam.h"
#include "widgets/MessageBoxes.h"

namespace pelmora {

namespace {

// Wide enough for Qt's own dialog to show its name, size, type and date columns side by side
// next to the list of places.
constexpr QSize FileDialogSize(960, 600);

// A file type of a save dialog: its filter entry and the extensions that name it, the first one
// the default.
struct TFileType {
    QString Filter;
    QStringList Extensions;
};

// Where the save dialogs open: the folder of the file saved last in this session, else the
// folder of the workbook loaded.
QString& LastSaveFolder()
{
    static QString folder;
    return folder;
}

QString& WorkbookFolder()
{
    static QString folder;
    return folder;
}

struct TSaveChoice {
    QString File;
    std::size_t Type = 0;
};

std::optional<TSaveChoice> AskSaveFile(QWidget* owner, const QString& caption, const QString& baseName,
                                       const std::vector<TFileType>& types)
{
    QFileDialog dialog(owner, caption);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const TFileType& type : types)
        filters << type.Filter;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(types.front().Extensions.front());
    // A name typed without an extension gets the one of the type chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &types](const QString& filter) {
        for (const TFileType& type : types)
            if (type.Filter == filter)
                dialog.setDefaultSuffix(type.Extensions.front());
    });
    dialog.setDirectory(SaveDialogFolder());
    dialog.selectFile(baseName + QLatin1Char('.') + types.front().Extensions.front());
    const std::optional<QString> file = ChooseFileIn(dialog);
    if (!file)
        return std::nullopt;
    TSaveChoice choice;
    choice.File = *file;
    LastSaveFolder() = QFileInfo(choice.File).absolutePath();
    // The extension of the name decides where it names one of the types, else the type chosen.
    const QString extension = QFileInfo(choice.File).suffix().toLower();
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].Filter == dialog.selectedNameFilter())
            choice.Type = i;
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].Extensions.contains(extension))
            choice.Type = i;
    return choice;
}

// Writes the file through a temporary one that replaces it only when complete; `write` returns
// an error text, empty on success. Tells the user when the file could not be written.
bool WriteFile(QWidget* owner, const QString& caption, const QString& file,
               const std::function<QString(QIODevice&)>& write)
{
    QSaveFile out(file);
    out.setDirectWriteFallback(true);  // a folder where only the file itself may be written
    QString error;
    if (!out.open(QIODevice::WriteOnly))
        error = out.errorString();
    else if (error = write(out); error.isEmpty() && !out.commit())
        error = out.errorString();
    if (error.isEmpty())
        return true;
    out.cancelWriting();
    ShowMessage(owner, QStringLiteral("Cannot write the file %1: %2.").arg(QDir::toNativeSeparators(file), error),
                caption, TBoxIcon::Error);
    return false;
}

QString WriteBytes(QIODevice& out, const QByteArray& bytes)
{
    return out.write(bytes) == bytes.size() ? QString() : out.errorString();
}

}  // namespace

void SetWorkbookFolder(const QString& folder) { WorkbookFolder() = folder; }

void ResetSaveFolders()
{
    LastSaveFolder().clear();
    WorkbookFolder().clear();
}

QString SaveDialogFolder()
{
    for (const QString& folder : {LastSaveFolder(), WorkbookFolder()})
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

void SizeFileDialog(QFileDialog& dialog)
{
    QSize size = FileDialogSize;
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size);
    // Size, type and date as wide as their captions at least; the name takes the room they leave.
    if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = files->header();
        for (int c = 1; c < header->count(); ++c)
            header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

std::optional<QString> ChooseFileIn(QFileDialog& dialog)
{
    SizeFileDialog(dialog);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    return files.front();
}

void SaveChartAs(QWidget* owner, const QString& baseName, const QImage& picture, const std::function<QByteArray()>& svg)
{
    const QString caption = QString::fromUtf8(SaveChartCaption);
    if (picture.isNull()) {
        ShowMessage(owner, QStringLiteral("The chart shows no picture to save."), caption, TBoxIcon::Warning);
        return;
    }
    const std::vector<TFileType> types = {{QString::fromUtf8(PngFilter), {QStringLiteral("png")}},
                                          {QString::fromUtf8(SvgFilter), {QStringLiteral("svg")}}};
    const std::optional<TSaveChoice> choice = AskSaveFile(owner, caption, baseName, types);
    if (!choice)
        return;
    if (choice->Type == 0) {
        WriteFile(owner, caption, choice->File, [&](QIODevice& out) {
            QImageWriter writer(&out, "png");
            return writer.write(picture) ? QString() : writer.errorString();
        });
    } else {
        const QByteArray drawing = svg();
        WriteFile(owner, caption, choice->File, [&](QIODevice& out) { return WriteBytes(out, drawing); });
    }
}

void SaveTableAs(QWidget* owner, const QString& baseName,
                 const std::function<std::optional<std::string>(TDelimitedTextFormat)>& text)
{
    const QString caption = QString::fromUtf8(SaveTableCaption);
    if (!text) {
        ShowMessage(owner, QStringLiteral("The table is empty."), caption, TBoxIcon::Warning);
        return;
    }
    const std::vector<TFileType> types = {
        {QString::fromUtf8(CsvFilter), {QStringLiteral("csv")}},
        {QString::fromUtf8(TabFilter), {QStringLiteral("txt"), QStringLiteral("tsv")}}};
    const std::optional<TSaveChoice> choice = AskSaveFile(owner, caption, baseName, types);
    if (!choice)
        return;
    const std::optional<std::string> content =
        text(choice->Type == 0 ? TDelimitedTextFormat::Csv() : TDelimitedTextFormat::TabSeparated());
    if (!content) {
        ShowMessage(owner, QStringLiteral("The table cannot be written as text: a row is missing cells."), caption,
                    TBoxIcon::Error);
        return;
    }
    WriteFile(owner, caption, choice->File, [&](QIODevice& out) {
        return WriteBytes(out, QByteArray::fromRawData(content->data(), qsizetype(content->size())));
    });
}

bool SaveTextFileAs(QWidget* owner, const QString& caption, const QString& baseName, const TTextFileKind& kind,
                    const std::string& content)
{
    const std::optional<TSaveChoice> choice = AskSaveFile(owner, caption, baseName, {{kind.Filter, {kind.Extension}}});
    if (!choice)
        return false;
    return WriteFile(owner, caption, choice->File, [&](QIODevice& out) {
        return WriteBytes(out, QByteArray::fromRawData(content.data(), qsizetype(content.size())));
    });
}

std::optional<QByteArray> OpenTextFile(QWidget* owner, const QString& caption, const TTextFileKind& kind,
                                       qint64 mostBytes)
{
    QFileDialog dialog(owner, caption);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({kind.Filter, QStringLiteral("All files (*)")});
    const QString folder = LastSaveFolder();
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
    const std::optional<QString> file = ChooseFileIn(dialog);
    if (!file)
        return std::nullopt;
    LastSaveFolder() = QFileInfo(*file).absolutePath();
    QFile in(*file);
    QString error;
    QByteArray bytes;
    if (!QFileInfo(*file).isFile())
        error = QStringLiteral("it is not a file");
    else if (!in.open(QIODevice::ReadOnly))
        error = in.errorString();
    else if (in.size() > mostBytes)
        error = QStringLiteral("it is larger than %1 bytes").arg(mostBytes);
    else if (bytes = in.readAll(); in.error() != QFileDevice::NoError)
        error = in.errorString();
    if (error.isEmpty())
        return bytes;
    ShowMessage(owner, QStringLiteral("Cannot read the file %1: %2.").arg(QDir::toNativeSeparators(*file), error),
                caption, TBoxIcon::Error);
    return std::nullopt;
}

}  // namespace pelmora
