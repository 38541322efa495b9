/*
 * Edits which statistic rows and which columns the measurement list shows. Moves, defaults and
 * column ticks stay in the page's own copy of the slots, while the statistic boxes hold their
 * state themselves until OnApply compares both with the live settings. OnApply writes just the
 * differences and rebuilds the list if its pane exists. A list row and a slot share the same
 * index, so the ticks must be read into the copy before its slots are reordered.
 */
#include "measure/settings/MeasureListPage.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/panes/MeasureList.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/settings/ColumnSlotEdit.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The store value and option flag of each statistic check box.
struct StatisticFlag
{
    const char* name;
    bool MeasureSettings::*flag;
};
// Entry i belongs to check box i, whose id is kStatisticIds[i]; the pairing is by position alone,
// so the two arrays must change together.
constexpr std::array<StatisticFlag, 6> kStatisticFlags = {{
    {"StaCount", &MeasureSettings::staCount},
    {"StaMean", &MeasureSettings::staMean},
    {"StaPopulation", &MeasureSettings::staPopulation},
    {"StaMax", &MeasureSettings::staMax},
    {"StaMin", &MeasureSettings::staMin},
    {"StaSample", &MeasureSettings::staSample},
}};

// The buttons below the column list, in the order they stand.
constexpr int kButtonIds[] = {1092, 1101, 1131, 1115, 1123, 1111, 1095, 1636, 1093};

} // namespace

// The working copy is taken here, while m_columns stays a reference to the live layout for OnApply
// to compare with and replace.
CMeasureListPage::CMeasureListPage(MeasureColumnTable& liveColumns, MeasureTableSet& tables, QWidget* parent)
    : CMFCPropertyPage(parent),
      m_columns(liveColumns),
      m_tables(tables),
      m_table(liveColumns),
      m_list(new QListWidget(this))
{
    m_list->setObjectName(QString::number(kListId));
    auto* statistics = new QGroupBox(this);
    statistics->setObjectName(QStringLiteral("statisticsGroup"));
    auto* grid = new QGridLayout(statistics);
    for (std::size_t i = 0; i < m_statistics.size(); ++i) {
        m_statistics[i] = new QCheckBox(statistics);
        m_statistics[i]->setObjectName(QString::number(kStatisticIds[i]));
        // Three boxes stand in a row: box 4 goes to row 1, column 1.
        grid->addWidget(m_statistics[i], int(i / 3), int(i % 3));
    }

    auto* columns = new QGroupBox(this);
    columns->setObjectName(QStringLiteral("columnsGroup"));
    auto* buttons = new QVBoxLayout;
    // Nine buttons stand in the page's fixed height: at the style's spacing the
    // last one would be cut.
    buttons->setSpacing(DpiScaleY(2));
    for (int id : kButtonIds) {
        auto* button = new QPushButton(columns);
        button->setObjectName(QString::number(id));
        // Room for the style's margins beside the longest caption ("Custom Caculation...").
        button->setMinimumWidth(DpiScaleX(144));
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* columnRow = new QHBoxLayout(columns);
    columnRow->addWidget(m_list, 1);
    columnRow->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(statistics);
    layout->addWidget(columns, 1);

    // Button() finds its result by object name, so these connections must follow the loop that
    // names the buttons.
    connect(Button(kUpId), &QPushButton::clicked, this, &CMeasureListPage::OnUp);
    connect(Button(kDownId), &QPushButton::clicked, this, &CMeasureListPage::OnDown);
    connect(Button(kDefaultId), &QPushButton::clicked, this, &CMeasureListPage::OnDefault);
    connect(Button(kExportId), &QPushButton::clicked, this, &CMeasureListPage::OnExportTables);
    connect(Button(kImportId), &QPushButton::clicked, this, &CMeasureListPage::OnImportTables);
    connect(Button(kCustomObjectId), &QPushButton::clicked, this, &CMeasureListPage::OnCustomObject);
    connect(Button(kCustomColumnId), &QPushButton::clicked, this, &CMeasureListPage::OnCustomColumn);
    connect(Button(kCustomRowId), &QPushButton::clicked, this, &CMeasureListPage::OnCustomRow);
    connect(Button(kCustomCalculationId), &QPushButton::clicked, this, &CMeasureListPage::OnCustomCalculation);
    connect(m_list, &QListWidget::currentRowChanged, this, &CMeasureListPage::UpdateButtons);
    connect(m_list, &QListWidget::itemChanged, this, [this] { SetModified(); });
}

// The search goes down through the group box the buttons sit in. It gives null for an id no button
// carries, and the callers here use the result unchecked.
QPushButton* CMeasureListPage::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

void CMeasureListPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_MEASURELIST"));
    const MeasureSettings& options = MeasureOptions();
    for (std::size_t i = 0; i < m_statistics.size(); ++i)
        m_statistics[i]->setChecked(options.*kStatisticFlags[i].flag);
    // The boxes are connected after their first values are set, so opening the page does not mark
    // it as modified.
    for (QCheckBox* box : m_statistics)
        connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
    FillColumnList(-1, true);
}

// Copies the ticks into the slots by row number. This is right only while the list still shows the
// slots in their present order, so it has to run before a reorder or a replacement of the working
// table.
void CMeasureListPage::ReadChecks()
{
    for (int row = 0; row < m_list->count() && row < kColumnSlots; ++row)
        m_table.visible[std::size_t(row)] = m_list->item(row)->checkState() == Qt::Checked ? 1 : 0;
}

void CMeasureListPage::FillColumnList(int kind, bool keepFlags)
{
    if (!keepFlags)
        ReadChecks();
    // Refilling would otherwise raise itemChanged and mark the page as modified. The blocker also
    // holds back currentRowChanged, which is why UpdateButtons is called by hand at the end.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    int selected = -1;
    for (int slot = 0; slot < kColumnSlots; ++slot) {
        // Kind 0 ends the columns, except in slot 0, which is listed whatever its kind. For the
        // same reason 0 is a kind that can be asked for, and -1 means no selection.
        if (slot > 0 && m_table.kind[std::size_t(slot)] == 0)
            break;
        auto* item = new QListWidgetItem(m_table.title[std::size_t(slot)], m_list);
        item->setData(Qt::UserRole, m_table.kind[std::size_t(slot)]);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_table.visible[std::size_t(slot)] ? Qt::Checked : Qt::Unchecked);
        if (selected < 0 && kind >= 0 && m_table.kind[std::size_t(slot)] == kind)
            selected = slot;
    }
    if (selected >= 0)
        m_list->setCurrentRow(selected);
    UpdateButtons();
}

void CMeasureListPage::UpdateButtons()
{
    const int row = m_list->currentRow();
    // Row 2 can go down but not up, since going up would push the fixed second column out of
    // place. Without a current row the index is -1 and both buttons are off.
    Button(kUpId)->setEnabled(row > 2);
    Button(kDownId)->setEnabled(row > 1);
}

// The user's ticks go into the slots before the swap, so the refill can keep the slots' flags.
// After the swap slot `to` holds the moved column, and its kind brings the selection back to it.
void CMeasureListPage::Move(int from, int to)
{
    ReadChecks();
    SwapColumnSlots(m_table, from, to);
    FillColumnList(m_table.kind[std::size_t(to)], true);
    SetModified();
}

void CMeasureListPage::OnUp()
{
    const int row = m_list->currentRow();
    if (row >= 3)
        Move(row, row - 1);
}

void CMeasureListPage::OnDown()
{
    const int row = m_list->currentRow();
    // The first two columns stay in place; the last one has nothing below it.
    if (row >= 2 && row + 1 < kColumnSlots && m_table.kind[std::size_t(row + 1)] != 0)
        Move(row, row + 1);
}

void CMeasureListPage::OnDefault()
{
    SetDefaultColumnOrder(m_tables, m_table);
    // The flags are kept because the list still shows the old order; reading its ticks now would
    // put them on the wrong columns.
    FillColumnList(-1, true);
    SetModified();
}

bool CMeasureListPage::OnApply()
{
    MeasureSettings& options = MeasureOptions();
    bool statisticsChanged = false;
    for (std::size_t i = 0; i < m_statistics.size(); ++i) {
        const bool checked = m_statistics[i]->isChecked();
        bool& flag = options.*kStatisticFlags[i].flag;
        // An unchanged box is neither stored nor counted, so the rows are rebuilt only when a
        // statistic was really switched.
        if (checked == flag)
            continue;
        flag = checked;
        AppUserStore().SetValue(MeasureSettingsKey(), QLatin1String(kStatisticFlags[i].name),
                                RegValue::FromDword(checked ? 1 : 0));
        statisticsChanged = true;
    }
    CMeasurementPane* pane = CMeasurementPane::Instance();
    // Without a pane there is no list to refresh, but the options and the live columns are still
    // updated.
    CMeasureList* list = pane ? pane->List() : nullptr;
    if (statisticsChanged) {
        RebuildStatisticRows(m_tables);
        if (list) {
            list->RebuildRows();
            list->TrackSelectedShape();
        }
    }

    // Ticks are not copied when the user clicks them, so they must be read before the comparison
    // or a change of visibility alone would be missed.
    ReadChecks();
    if (!SameColumnTables(m_table, m_columns)) {
        // The widths are stored while the live slots still describe the columns on screen; once
        // the new layout is assigned, the two no longer match.
        if (list)
            list->StoreColumnWidths();
        m_columns = m_table;
        if (list) {
            // The columns are made anew before the rows that fill them.
            list->CreateColumns();
            list->RebuildRows();
        }
    }
    return true;
}
