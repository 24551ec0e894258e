/*
 * A child window for editing the weight limits of the current assets: a minimum and maximum
 * percent per asset, an optional group per asset, and a minimum and maximum percent per group. The
 * tables show and edit FLimits, which is rebuilt from FParams.FWeightLimits for the asset names of
 * FGroup. Each cell edit parses into FLimits. Cells that fail to parse are kept in FCellFaults,
 * keyed by (table, row, column), with table 0 for assets and 1 for groups. LimitsEdited writes
 * FLimits back to the parameters and emits WeightLimitsChanged only when no fault remains.
 * FFilling is set during writes made by the code itself, so that the itemChanged handlers ignore
 * them.
 */
#include "optimization/exact/window/frm_constraints.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "model/AssetGroup.h"
#include "model/NumberFormat.h"
#include "model/Parameters.h"
#include "optimization/exact/core/WeightLimitsFile.h"
#include "widgets/FileDialogs.h"
#include "widgets/MdiChildPlacement.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WindowConventions.h"

namespace pelmora {

namespace {

constexpr QSize ClientSize(640, 460);
// A limits file holds a row per asset; anything larger than this is no limits file.
constexpr qint64 MostLimitsFileBytes = qint64(16) << 20;

// Dark red marks a cell that failed to parse, and a feasibility text that reports a problem.
const QColor FaultColor(176, 0, 0);

TTextFileKind LimitsFileKind() { return {QStringLiteral("Constraints (*.csv)"), QStringLiteral("csv")}; }

// Limits are held as fractions and shown as percents, so 0.25 is shown through FormatGeneral(25).
QString PercentCell(double fraction) { return QString::fromStdString(FormatGeneral(fraction * 100)); }

// The flags leave out Qt::ItemIsEditable, so the ID and name columns can be selected but not
// edited.
QTableWidgetItem* ReadOnlyItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

// Keeps the default item flags, which include editing.
QTableWidgetItem* EditableItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

// Rows are selected one at a time. Editing starts on a double click, on the platform edit key, or
// on typing into a cell.
QTableWidget* MakeTable(const char* name, const QStringList& captions)
{
    auto* table = new QTableWidget(0, int(captions.size()));
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(captions);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    return table;
}

QPushButton* MakeButton(const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    // Without auto-default, a focused button does not become the default that Enter would press.
    button->setAutoDefault(false);
    return button;
}

// The group of an asset is picked from the groups there are, or a new one is typed.
class TGroupDelegate : public QStyledItemDelegate {
public:
    // FLimits is held by reference, so each new editor lists the groups as they are at that
    // moment.
    TGroupDelegate(const TWeightLimits& limits, QObject* parent) : QStyledItemDelegate(parent), FLimits(limits) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        // The empty first entry lets the user clear an asset's group, which AssetCellChanged maps
        // to -1.
        box->addItem(QString());
        for (const TWeightGroup& group : FLimits.Groups)
            box->addItem(QString::fromStdString(group.Name));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // This write fires itemChanged, so AssetCellChanged turns the name into a group index and
        // adds the group if it is new.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText().trimmed());
    }

private:
    const TWeightLimits& FLimits;
};

}  // namespace

TfrmConstraints::TfrmConstraints(TAssetGroup& group, TParameters& params, QWidget* parent)
    : QWidget(parent), FGroup(group), FParams(params)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmConstraints"));
    setWindowTitle(QStringLiteral("Constraints"));
    setFont(WindowFont());
    SetHelpContext(this, HelpConstraints);
    resize(ClientSize);
    // Controls must exist before WorkbookReplaced fills the tables and the feasibility label.
    BuildControls();
    WorkbookReplaced();
}

QSize TfrmConstraints::sizeHint() const { return ClientSize; }

void TfrmConstraints::BuildControls()
{
    grid_Assets = MakeTable("grid_Assets", {QStringLiteral("ID"), QStringLiteral("Asset"), QStringLiteral("Min %"),
                                            QStringLiteral("Max %"), QStringLiteral("Group")});
    // The delegate is parented to the grid, so it is freed along with the grid.
    grid_Assets->setItemDelegateForColumn(colGroup, new TGroupDelegate(FLimits, grid_Assets));
    QHeaderView* header = grid_Assets->horizontalHeader();
    header->setSectionResizeMode(colAsset, QHeaderView::Stretch);
    header->resizeSection(colID, 40);
    header->resizeSection(colMin, 60);
    header->resizeSection(colMax, 60);
    header->resizeSection(colGroup, 110);
    grid_Groups = MakeTable("grid_Groups", {QStringLiteral("Group"), QStringLiteral("Min %"), QStringLiteral("Max %")});
    grid_Groups->horizontalHeader()->setSectionResizeMode(colGroupName, QHeaderView::Stretch);
    grid_Groups->horizontalHeader()->resizeSection(colGroupMin, 60);
    grid_Groups->horizontalHeader()->resizeSection(colGroupMax, 60);
    // itemChanged also fires for text set by code, which is why every writer sets FFilling around
    // its writes.
    connect(grid_Assets, &QTableWidget::itemChanged, this, &TfrmConstraints::AssetCellChanged);
    connect(grid_Groups, &QTableWidget::itemChanged, this, &TfrmConstraints::GroupCellChanged);

    btn_AddGroup = MakeButton("btn_AddGroup", QStringLiteral("&Add group"));
    btn_RemoveGroup = MakeButton("btn_RemoveGroup", QStringLiteral("Re&move group"));
    lbl_MaxForEvery = new QLabel(QStringLiteral("Max % for every asset:"));
    lbl_MaxForEvery->setObjectName(QStringLiteral("lbl_MaxForEvery"));
    edit_MaxForEvery = new QLineEdit;
    edit_MaxForEvery->setObjectName(QStringLiteral("edit_MaxForEvery"));
    edit_MaxForEvery->setAlignment(Qt::AlignCenter);
    edit_MaxForEvery->setFixedWidth(70);
    lbl_MaxForEvery->setBuddy(edit_MaxForEvery);
    btn_FillMax = MakeButton("btn_FillMax", QStringLiteral("&Fill"));
    lbl_Feasibility = new QLabel;
    lbl_Feasibility->setObjectName(QStringLiteral("lbl_Feasibility"));
    lbl_Feasibility->setTextFormat(Qt::PlainText);
    lbl_Feasibility->setWordWrap(true);
    lbl_Feasibility->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btn_Reset = MakeButton("btn_Reset", QStringLiteral("&Reset"));
    btn_Load = MakeButton("btn_Load", QString::fromUtf8("&Load constraints\u2026"));
    btn_Save = MakeButton("btn_Save", QString::fromUtf8("&Save constraints as\u2026"));
    btn_Close = MakeButton("btn_Close", QStringLiteral("&Close"));

    connect(btn_AddGroup, &QPushButton::clicked, this, &TfrmConstraints::btn_AddGroupClick);
    connect(btn_RemoveGroup, &QPushButton::clicked, this, &TfrmConstraints::btn_RemoveGroupClick);
    connect(btn_FillMax, &QPushButton::clicked, this, &TfrmConstraints::btn_FillMaxClick);
    // Enter in the field fills the column the same way the button does.
    connect(edit_MaxForEvery, &QLineEdit::returnPressed, this, &TfrmConstraints::btn_FillMaxClick);
    connect(btn_Reset, &QPushButton::clicked, this, &TfrmConstraints::btn_ResetClick);
    connect(btn_Load, &QPushButton::clicked, this, &TfrmConstraints::btn_LoadClick);
    connect(btn_Save, &QPushButton::clicked, this, &TfrmConstraints::btn_SaveClick);
    connect(btn_Close, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });

    auto* groupsColumn = new QVBoxLayout;
    groupsColumn->addWidget(grid_Groups, 1);
    auto* groupButtons = new QHBoxLayout;
    groupButtons->addWidget(btn_AddGroup);
    groupButtons->addWidget(btn_RemoveGroup);
    groupsColumn->addLayout(groupButtons);
    auto* tables = new QHBoxLayout;
    tables->addWidget(grid_Assets, 3);
    tables->addLayout(groupsColumn, 2);

    auto* fillRow = new QHBoxLayout;
    fillRow->addWidget(lbl_MaxForEvery);
    fillRow->addWidget(edit_MaxForEvery);
    fillRow->addWidget(btn_FillMax);
    fillRow->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_Reset);
    buttons->addStretch(1);
    buttons->addWidget(btn_Load);
    buttons->addWidget(btn_Save);
    buttons->addWidget(btn_Close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tables, 1);
    layout->addLayout(fillRow);
    layout->addWidget(lbl_Feasibility);
    layout->addLayout(buttons);
}

void TfrmConstraints::WorkbookReplaced()
{
    // Names are taken in asset order, so table row i, FNames[i] and the per-asset vectors of
    // FLimits all refer to the same asset.
    FNames.clear();
    for (const auto& asset : FGroup.Items)
        FNames.push_back(asset->FName);
    // Limits are rebuilt from the stored parameters, so edits that were never stored because of a
    // fault are dropped here.
    FLimits = WeightLimitsFor(FParams.FWeightLimits, FNames);
    FillTables();
    ShowFeasibility();
}

void TfrmConstraints::FillTables()
{
    // Every cell is about to be rewritten from FLimits, so no faulty text remains and every
    // recorded fault is void.
    FCellFaults.clear();
    FFilling = true;
    grid_Assets->setRowCount(int(FNames.size()));
    for (int i = 0; i < int(FNames.size()); ++i) {
        // IDs shown to the user count from 1.
        grid_Assets->setItem(i, colID, ReadOnlyItem(QString::number(i + 1), Qt::AlignHCenter));
        grid_Assets->setItem(i, colAsset, ReadOnlyItem(QString::fromStdString(FNames[std::size_t(i)]), Qt::AlignLeft));
        grid_Assets->setItem(i, colMin, EditableItem(PercentCell(FLimits.Min[std::size_t(i)]), Qt::AlignRight));
        grid_Assets->setItem(i, colMax, EditableItem(PercentCell(FLimits.Max[std::size_t(i)]), Qt::AlignRight));
        // Left empty here; FillGroupColumn writes the group names once every row exists.
        grid_Assets->setItem(i, colGroup, EditableItem(QString(), Qt::AlignLeft));
    }
    FFilling = false;
    FillGroupColumn();
    FillGroups();
}

void TfrmConstraints::FillGroups()
{
    // Only rows of the groups table are rewritten, so only its faults (table 1) are dropped;
    // faults in the asset table remain.
    std::erase_if(FCellFaults, [](const auto& fault) { return std::get<0>(fault.first) == 1; });
    FFilling = true;
    grid_Groups->setRowCount(int(FLimits.Groups.size()));
    for (int g = 0; g < int(FLimits.Groups.size()); ++g) {
        const TWeightGroup& group = FLimits.Groups[std::size_t(g)];
        grid_Groups->setItem(g, colGroupName, EditableItem(QString::fromStdString(group.Name), Qt::AlignLeft));
        grid_Groups->setItem(g, colGroupMin, EditableItem(PercentCell(group.Min), Qt::AlignRight));
        grid_Groups->setItem(g, colGroupMax, EditableItem(PercentCell(group.Max), Qt::AlignRight));
    }
    FFilling = false;
}

void TfrmConstraints::FillGroupColumn()
{
    FFilling = true;
    for (int i = 0; i < grid_Assets->rowCount(); ++i) {
        // g is an index into FLimits.Groups, or -1 for an asset in no group.
        const int32_t g = FLimits.Group[std::size_t(i)];
        // A cell with a recorded fault keeps the text the user typed.
        if (FCellFaults.count({0, i, colGroup}) == 0)
            grid_Assets->item(i, colGroup)
                ->setText(g >= 0 ? QString::fromStdString(FLimits.Groups[std::size_t(g)].Name) : QString());
    }
    FFilling = false;
}

// On failure, records a message under the cell's place, colours the cell and leaves fraction as it
// was. On success, clears the fault and the colour and stores percent / 100, so "12.5" gives
// 0.125.
bool TfrmConstraints::ReadPercent(QTableWidgetItem* item, const std::string& what, double& fraction)
{
    const int table = item->tableWidget() == grid_Assets ? 0 : 1;
    const std::tuple<int, int, int> place{table, item->row(), item->column()};
    double percent = 0.0;
    const std::string text = item->text().trimmed().toStdString();
    if (!TryParseFloat(text, percent) || !std::isfinite(percent)) {
        FCellFaults[place] = what + " is not a percentage: \"" + text + "\".";
        item->setForeground(FaultColor);
        return false;
    }
    FCellFaults.erase(place);
    item->setData(Qt::ForegroundRole, QVariant());
    fraction = percent / 100;
    return true;
}

// Looks for an exact name match first. An unknown name adds a group with limits 0 to 1 and refills
// the groups table, and the new group's index is returned.
int32_t TfrmConstraints::GroupNamed(const std::string& name)
{
    for (std::size_t g = 0; g < FLimits.Groups.size(); ++g)
        if (FLimits.Groups[g].Name == name)
            return int32_t(g);
    // Refilling the groups table drops its faults, so a faulty group cell is reset to its stored
    // value whenever a group is added.
    FLimits.Groups.push_back({name, 0.0, 1.0});
    FillGroups();
    return int32_t(FLimits.Groups.size() - 1);
}

void TfrmConstraints::AssetCellChanged(QTableWidgetItem* item)
{
    if (FFilling)
        return;
    // The row indexes FNames and the per-asset vectors of FLimits alike.
    const auto i = std::size_t(item->row());
    const std::string& name = FNames[i];
    switch (item->column()) {
    case colMin:
        ReadPercent(item, "Min % of " + name, FLimits.Min[i]);
        break;
    case colMax:
        ReadPercent(item, "Max % of " + name, FLimits.Max[i]);
        break;
    case colGroup: {
        const std::string group = item->text().trimmed().toStdString();
        // Changing an asset's group never removes the old group, even when no asset is left in it.
        FLimits.Group[i] = group.empty() ? -1 : GroupNamed(group);
        break;
    }
    default:
        // The ID and Asset columns are read-only, so edits there do not count as limit edits.
        return;
    }
    LimitsEdited();
}

void TfrmConstraints::GroupCellChanged(QTableWidgetItem* item)
{
    if (FFilling)
        return;
    const auto g = std::size_t(item->row());
    TWeightGroup& group = FLimits.Groups[g];
    switch (item->column()) {
    case colGroupName: {
        const std::string name = item->text().trimmed().toStdString();
        const std::tuple<int, int, int> place{1, item->row(), item->column()};
        // An empty name is recorded as a fault and the group keeps its old name; a valid name is
        // applied at once to the Group column of the asset table.
        if (name.empty()) {
            FCellFaults[place] = "Group " + std::to_string(g + 1) + " needs a name.";
        } else {
            FCellFaults.erase(place);
            group.Name = name;
            FillGroupColumn();
        }
        break;
    }
    case colGroupMin:
        // Fault messages use the group's current name.
        ReadPercent(item, "Min % of group " + group.Name, group.Min);
        break;
    case colGroupMax:
        ReadPercent(item, "Max % of group " + group.Name, group.Max);
        break;
    default:
        return;
    }
    LimitsEdited();
}

// The feasibility text always updates. While any cell fault remains, nothing is stored or
// signalled, so listeners only see limits in which every cell parsed.
void TfrmConstraints::LimitsEdited()
{
    ShowFeasibility();
    if (!FCellFaults.empty())
        return;
    RememberWeightLimits(FParams.FWeightLimits, FLimits, FNames);
    emit WeightLimitsChanged();
}

// Precedence: a cell fault is shown first, then whatever WeightLimitsProblem reports, then a
// message that the limits can be met. Only the last is drawn in the normal text colour.
void TfrmConstraints::ShowFeasibility()
{
    std::string text;
    bool fault = true;
    if (!FCellFaults.empty()) {
        text = FCellFaults.begin()->second;
    } else if (std::string problem = WeightLimitsProblem(FLimits, FNames); !problem.empty()) {
        text = std::move(problem);
    } else {
        fault = false;
        text = FLimits.Unlimited() ? "No limits: the exact frontier spans every long-only portfolio."
                                   : "Some portfolio meets these limits.";
    }
    lbl_Feasibility->setText(QString::fromStdString(text));
    QPalette palette = lbl_Feasibility->palette();
    palette.setColor(QPalette::WindowText, fault ? FaultColor : palette.color(QPalette::Text));
    lbl_Feasibility->setPalette(palette);
}

// Bad input shows a message and changes nothing. Input "30" sets every asset's maximum to 0.3 and
// discards the recorded faults of the Max column.
void TfrmConstraints::btn_FillMaxClick()
{
    double percent = 0.0;
    if (!TryParseFloat(edit_MaxForEvery->text().trimmed().toStdString(), percent) || !std::isfinite(percent)) {
        ShowMessage(this, QStringLiteral("Invalid percentage. Please check your input."),
                    QStringLiteral("Max % for every asset"), TBoxIcon::Error);
        return;
    }
    std::fill(FLimits.Max.begin(), FLimits.Max.end(), percent / 100);
    std::erase_if(FCellFaults, [](const auto& fault) { return std::get<2>(fault.first) == colMax; });
    // The cells are rewritten under FFilling, so AssetCellChanged does not re-parse each one, and
    // their fault colour is cleared by hand.
    FFilling = true;
    for (int i = 0; i < grid_Assets->rowCount(); ++i) {
        grid_Assets->item(i, colMax)->setText(PercentCell(percent / 100));
        grid_Assets->item(i, colMax)->setData(Qt::ForegroundRole, QVariant());
    }
    FFilling = false;
    LimitsEdited();
}

void TfrmConstraints::btn_ResetClick()
{
    // Replaces all limits and groups with unlimited ones for the current number of assets.
    // FillTables clears every fault, so LimitsEdited stores the result.
    FLimits = UnlimitedWeights(FNames.size());
    FillTables();
    LimitsEdited();
}

void TfrmConstraints::btn_AddGroupClick()
{
    std::string name;
    // Tries names from the group count upward. With groups "Group 1" and "Group 3", k starts at 3,
    // finds "Group 3" taken, and settles on "Group 4".
    for (int k = int(FLimits.Groups.size()) + 1; name.empty(); ++k) {
        name = "Group " + std::to_string(k);
        for (const TWeightGroup& group : FLimits.Groups)
            if (group.Name == name)
                name.clear();
    }
    GroupNamed(name);
    // Moves the current cell to the new group's name, ready for renaming.
    grid_Groups->setCurrentCell(grid_Groups->rowCount() - 1, colGroupName);
    LimitsEdited();
}

void TfrmConstraints::btn_RemoveGroupClick()
{
    // Without a current row nothing is removed.
    const int g = grid_Groups->currentRow();
    if (g < 0 || g >= int(FLimits.Groups.size()))
        return;
    FLimits.Groups.erase(FLimits.Groups.begin() + g);
    // Assets in the removed group lose their group, and higher indices move down by one. Removing
    // group 1 of groups 0, 1 and 2 turns members of 2 into members of 1.
    for (int32_t& member : FLimits.Group)
        if (member == g)
            member = -1;
        else if (member > g)
            --member;
    FillGroups();
    FillGroupColumn();
    LimitsEdited();
}

void TfrmConstraints::btn_SaveClick()
{
    // Only limits in which every cell parsed are written. The first recorded fault is named in the
    // warning.
    if (!FCellFaults.empty()) {
        ShowMessage(this, QString::fromStdString(FCellFaults.begin()->second + " Mend it before saving."),
                    QStringLiteral("Save constraints as"), TBoxIcon::Warning);
        return;
    }
    SaveTextFileAs(this, QStringLiteral("Save constraints as"), QStringLiteral("constraints"), LimitsFileKind(),
                   WeightLimitsCsv(NamedWeightLimits(FLimits, FNames)));
}

void TfrmConstraints::btn_LoadClick()
{
    const QString caption = QStringLiteral("Load constraints");
    // Files over MostLimitsFileBytes are rejected. A cancelled or failed open gives no value.
    const std::optional<QByteArray> bytes = OpenTextFile(this, caption, LimitsFileKind(), MostLimitsFileBytes);
    if (!bytes)
        return;
    TWeightLimits read;
    // Parsing goes into a separate value matched against the current asset names, so a file that
    // fails to read leaves FLimits as it was.
    const std::string error =
        ReadWeightLimitsCsv(std::string_view(bytes->constData(), std::size_t(bytes->size())), FNames, read);
    if (!error.empty()) {
        ShowMessage(this, QString::fromStdString(error), caption, TBoxIcon::Error);
        return;
    }
    // A successful read replaces every limit and group, clears cell faults through FillTables, and
    // is stored at once.
    FLimits = std::move(read);
    FillTables();
    LimitsEdited();
}

}  // namespace pelmora
