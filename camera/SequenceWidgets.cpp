/*
 * Decides which step cells look unused and builds the drop-down menu of saved sequences. The list
 * asks a callback for the sequence type whenever it colours a cell, and the items keep those
 * colours until UpdateCellColours runs again. The button rebuilds its menu from the library
 * pointer on each click and passes the id of the chosen item to the handler.
 */
#include "camera/SequenceWidgets.h"

#include "capture/SequenceRules.h"
#include "platform/OwnedMenus.h"
#include "libs/parlo/parlo.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"

#include <QHeaderView>
#include <QMenu>

namespace {

constexpr UINT kSequenceMenu = 561;

} // namespace

CMFCListCtrlSequence::CMFCListCtrlSequence(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setColumnCount(4);
}

// The row 0 test comes first, so its exposure and gain are grey for every type. Without a type
// source the type counts as 0. In row 1, type 1 greys nothing and type 2 only the delay.
bool CMFCListCtrlSequence::IsGreyCell(int row, int column) const
{
    if (row == 0 && (column == kExposureColumn || column == kGainColumn))
        return true;
    const int type = m_type ? m_type() : 0;
    if (type == 0)
        return column != kIndexColumn;
    return type == 2 && column == kDelayColumn;
}

QColor CMFCListCtrlSequence::OnGetCellTextColor(int row, int column) const
{
    return palette().color(IsGreyCell(row, column) ? QPalette::Disabled : QPalette::Active, QPalette::Text);
}

void CMFCListCtrlSequence::UpdateCellColours()
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        for (int column = 0; column < columnCount(); ++column)
            topLevelItem(row)->setForeground(column, OnGetCellTextColor(row, column));
    viewport()->update();
}

CMFCMenuButtonSequence::CMFCMenuButtonSequence(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (QMenu* menu = OnShowMenu())
            menu->exec(mapToGlobal(rect().bottomLeft()));
    });
}

CMFCMenuButtonSequence::~CMFCMenuButtonSequence() = default;

// The button owns the returned menu, and the next call replaces it, so a caller must not keep the
// pointer.
QMenu* CMFCMenuButtonSequence::OnShowMenu()
{
    m_menu = BuildPopupMenu(kSequenceMenu, this);
    if (!m_menu)
        return nullptr;
    // The button answers its items itself.
    LeaveMenuToOwner(m_menu.get());
    // Only Save, Management and the separator of the resource stay.
    const QList<QAction*> actions = m_menu->actions();
    for (qsizetype i = 3; i < actions.size(); ++i)
        m_menu->removeAction(actions[i]);
    parlo_menu(m_menu.get());
    if (m_library) {
        // The cap bounds the ids handed out; the third entry gets ID_SEQUENCE_FIRST + 2.
        const std::size_t count = std::min<std::size_t>(m_library->size(), kSequenceLibraryMax);
        for (std::size_t i = 0; i < count; ++i) {
            // A menu shows "&&" as "&", so the name appears as it was given.
            QString text = (*m_library)[i].name;
            text.replace(QLatin1Char('&'), QStringLiteral("&&"));
            QAction* action = m_menu->addAction(text);
            action->setData(ID_SEQUENCE_FIRST + UINT(i));
        }
    }
    for (QAction* action : m_menu->actions()) {
        if (action->isSeparator() || !action->data().isValid())
            continue;
        const UINT id = action->data().toUInt();
        // Clears earlier connections, so that one click reaches m_handler once.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_handler)
                m_handler(id);
        });
    }
    return m_menu.get();
}
