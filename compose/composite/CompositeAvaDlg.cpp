/*
 * Edits the order of a private copy of the channels and shows their names in a list. A move or
 * removal changes the vector first and then refills the whole list from it, so a list row is also
 * the index of its channel. Refilling picks the row to select and refreshes the buttons. The
 * caller's own channels stay untouched until it reads the edited copy back.
 */
#include "compose/composite/CompositeAvaDlg.h"

#include "libs/parlo/parlo.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

CCompositeAvaDlg::CCompositeAvaDlg(std::vector<CompositeChannel> channels, QWidget* parent)
    : CDialog(parent), m_channels(std::move(channels))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Source Images"));
    setSizeGripEnabled(true);
    auto* layout = new QGridLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(ControlName(1136));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 0, 0, 4, 1);
    const struct
    {
        int id;
        const char* text;
        void (CCompositeAvaDlg::*action)();
    } buttons[] = {{1346, "Up", &CCompositeAvaDlg::MoveUp},
                   {1350, "Down", &CCompositeAvaDlg::MoveDown},
                   {1343, "Remove", &CCompositeAvaDlg::Remove}};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(buttons[i].text), this);
        button->setObjectName(ControlName(buttons[i].id));
        // In a dialog, Enter could otherwise press one of these buttons instead of OK.
        button->setAutoDefault(false);
        layout->addWidget(button, i, 1, Qt::AlignTop);
        connect(button, &QPushButton::clicked, this, buttons[i].action);
    }
    // The spare height goes to the empty fourth row, which keeps the three buttons together at the
    // top.
    layout->setRowStretch(3, 1);
    layout->addWidget(MakeOkCancelButtons(), 4, 0, 1, 2, Qt::AlignRight);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CCompositeAvaDlg::UpdateButtons);
}

void CCompositeAvaDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COMPOSITE_AVA"));
    Fill(-1);
}

// Clearing the list drops the selection, so callers name the row to select again; -1 leaves none
// and the buttons disabled.
void CCompositeAvaDlg::Fill(int selected)
{
    m_list->clear();
    for (const CompositeChannel& channel : m_channels)
        m_list->addItem(QString::fromStdU16String(channel.name));
    if (selected >= 0)
        m_list->setCurrentRow(selected);
    UpdateButtons();
}

int CCompositeAvaDlg::Selected() const
{
    const QList<QListWidgetItem*> items = m_list->selectedItems();
    return items.size() == 1 ? m_list->row(items.front()) : -1;
}

void CCompositeAvaDlg::UpdateButtons()
{
    // The last channel can't be removed, so the list never becomes empty through Remove. Up stays
    // enabled on the first row, where MoveUp returns without a change.
    const bool on = Selected() >= 0 && m_channels.size() >= 2;
    for (int id : {1346, 1350, 1343})
        GetDlgItem(id)->setEnabled(on);
}

void CCompositeAvaDlg::MoveUp()
{
    const int row = Selected();
    if (row <= 0 || m_channels.size() < 2)
        return;
    std::swap(m_channels[std::size_t(row)], m_channels[std::size_t(row - 1)]);
    Fill(row - 1);
}

void CCompositeAvaDlg::MoveDown()
{
    const int row = Selected();
    if (row < 0 || row + 1 >= int(m_channels.size()))
        return;
    std::swap(m_channels[std::size_t(row)], m_channels[std::size_t(row + 1)]);
    Fill(row + 1);
}

void CCompositeAvaDlg::Remove()
{
    const int row = Selected();
    if (row < 0 || m_channels.size() < 2)
        return;
    m_channels.erase(m_channels.begin() + row);
    // Selects the channel that slid into the gap, or the new last one: removing row 2 of three
    // gives min(2, 1) = 1.
    Fill(std::min(row, int(m_channels.size()) - 1));
}
