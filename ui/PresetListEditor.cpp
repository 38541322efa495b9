/*
 * Keeps a two-column list and its buttons in step with presets held by a source. Each removal or
 * move changes the source first, then rebuilds the rows through Fill, which numbers them again and
 * restores a selection. Row numbers therefore serve as preset indices, and the source must outlive
 * any call that reads it.
 */
#include "ui/PresetListEditor.h"

#include "platform/Dpi.h"
#include "ui/Texts.h"

#include <QPushButton>
#include <QTreeWidget>

// The rename button is not connected here, because renaming needs a question that only the owner
// can ask, passed to RenameSelected.
PresetListEditor::PresetListEditor(QTreeWidget* list, PresetListSource& source, PresetListButtons buttons,
                                   QObject* parent)
    : QObject(parent), m_list(list), m_source(source), m_buttons(buttons)
{
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(2);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &PresetListEditor::UpdateButtons);
    if (m_buttons.remove)
        connect(m_buttons.remove, &QPushButton::clicked, this, &PresetListEditor::RemoveSelected);
    if (m_buttons.up)
        connect(m_buttons.up, &QPushButton::clicked, this, &PresetListEditor::MoveSelectedUp);
    if (m_buttons.down)
        connect(m_buttons.down, &QPushButton::clicked, this, &PresetListEditor::MoveSelectedDown);
}

int PresetListEditor::IndexWidth()
{
    return DpiScaleX(50);
}

void PresetListEditor::SetHeaders(int nameWidth)
{
    m_list->setHeaderLabels({Text(u"ids_index"), Text(u"ids_name")});
    m_list->setColumnWidth(0, IndexWidth());
    m_list->setColumnWidth(1, nameWidth);
}

void PresetListEditor::Fill(int selected)
{
    m_list->clear();
    const int count = m_source.PresetCount();
    for (int i = 0; i < count; ++i)
        new QTreeWidgetItem(m_list, {QString::number(i + 1), m_source.PresetName(i)});
    SelectRow(selected);
}

void PresetListEditor::SelectRow(int row)
{
    m_list->clearSelection();
    if (row >= 0 && row < m_list->topLevelItemCount()) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        item->setSelected(true);
        m_list->setCurrentItem(item);
    }
    // Called directly because an unchanged selection emits no signal, while the number of rows,
    // which governs export and moving, may have changed.
    UpdateButtons();
}

int PresetListEditor::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // Several selected rows count as none, so no action has to choose between them.
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

void PresetListEditor::ShowName(int row, const QString& name)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setText(1, name);
}

void PresetListEditor::RenameSelected(const std::function<std::optional<QString>(int row)>& ask)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const std::optional<QString> name = ask(row);
    if (!name)
        return;
    m_source.RenamePreset(row, *name);
    // The name is read back from the source, so the row shows what was stored even if the source
    // altered or ignored the answer.
    ShowName(row, m_source.PresetName(row));
}

void PresetListEditor::RemoveSelected()
{
    const int row = SelectedRow();
    if (row < 0 || row >= m_source.PresetCount())
        return;
    m_source.RemovePreset(row);
    // Nothing stays selected, which disables the remove button, so a second click cannot take the
    // next preset as well.
    Fill(-1);
}

void PresetListEditor::MoveSelectedUp()
{
    MoveSelected(-1);
}

void PresetListEditor::MoveSelectedDown()
{
    MoveSelected(1);
}

// The selection follows the moved preset, so repeated clicks carry it further.
void PresetListEditor::MoveSelected(int step)
{
    const int row = SelectedRow();
    const int other = row + step;
    // The test of row is needed besides that of other: with no selection, row -1 and step 1 give
    // 0, a valid index. Among three presets, moving row 2 down gives 3 and does nothing.
    if (row < 0 || other < 0 || other >= m_source.PresetCount())
        return;
    m_source.SwapPresets(row, other);
    Fill(other);
}

// Reads only the list, which shows the presets as they are after every change:
// the list also signals while its dialog is torn down, when the presets are gone.
void PresetListEditor::UpdateButtons()
{
    const bool one = SelectedRow() >= 0;
    const int count = m_list->topLevelItemCount();
    for (QPushButton* button : {m_buttons.rename, m_buttons.remove})
        if (button)
            button->setEnabled(one);
    // Up and down stay enabled on the first and last rows too; MoveSelected ignores a step past
    // either end.
    for (QPushButton* button : {m_buttons.up, m_buttons.down})
        if (button)
            button->setEnabled(one && count > 1);
    if (m_buttons.exportButton)
        m_buttons.exportButton->setEnabled(count > 0);
}
