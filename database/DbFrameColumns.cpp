// The database window's column commands: the header's column menu, hiding and
// choosing the shown columns, their order, and adding, changing and deleting a
// column of the record table.

#include "database/Db.h"
#include "database/DbColumnDlg.h"
#include "database/DbColumnStatements.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbShowDlg.h"
#include "database/odbc/DbTransaction.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

constexpr UINT kColumnMenu = 1705;

// A CDb object can exist while its connection is closed, so both are tested; the commands below
// that talk to the database start with this check or repeat it in their update handler.
bool Connected(const CDb* db)
{
    return db && db->IsOpen();
}

// Runs the statement; a failure is shown. True on success.
bool Run(CDb& db, const DbStatement& statement)
{
    const DbError error = db.ExecuteSQL(statement);
    if (error.Failed()) {
        ReportDbException(error);
        return false;
    }
    return true;
}

// Runs the statements in one transaction; the first failure is shown and rolls
// everything back. True when all ran and were committed.
bool RunAll(CDb& db, const std::vector<DbStatement>& statements)
{
    // All statements go through the one connection on which the transaction was opened. An early
    // return leaves the function without Commit, and the transaction object's end then undoes what
    // had already run, so callers may change their own state only after a true result.
    DbWaitCursor cursor;
    DbTransaction transaction(&db.Connection());
    for (const DbStatement& statement : statements)
        if (!Run(db, statement))
            return false;
    if (const DbError error = transaction.Commit(); error.Failed()) {
        ReportDbException(error);
        return false;
    }
    return true;
}

} // namespace

void SaveColumnVisibility(CDb* db, int index)
{
    // The statement is built from the column as it stands in memory, so the caller sets the new
    // `visible` flag before calling. An index outside the columns, such as the -1 of a failed
    // lookup, is ignored without a message.
    if (!db || index < 0 || std::size_t(index) >= db->columns.size())
        return;
    DbWaitCursor cursor;
    Run(*db, BuildVisibilityUpdate(db->columns[std::size_t(index)], db->kind));
}

bool SaveColumnOrders(CDb* db)
{
    if (!db)
        return false;
    // One update is built for each column, moved or not, so the stored orders always match the
    // whole list in memory.
    std::vector<DbStatement> statements;
    for (const DbColumn& column : db->columns)
        statements.push_back(BuildOrderUpdate(column, db->kind));
    return RunAll(*db, statements);
}

void CDbFrame::RegisterColumnCommands()
{
    OnCommand(ID_DBCOLUMN_HIDE, [this] { OnHideColumn(); });
    OnCommand(ID_DBCOLUMN_SELECT, [this] { OnSelectColumns(); });
    OnCommand(ID_DBCOLUMN_MODIFY, [this] { OnModifyColumn(); });
    OnCommand(ID_DBCOLUMN_ADD, [this] { OnAddColumn(); });
    OnCommand(ID_DBCOLUMN_DELETE, [this] { OnDeleteColumn(); });
    // Hiding is offered only while the list has more than two columns: with three, one may go and
    // two remain; with two, the item is grey. The upper bound guards against a menuColumn left
    // from a time when the list was wider.
    OnUpdateCommand(ID_DBCOLUMN_HIDE, [this](CommandUi& ui) {
        const int count = m_list->columnCount();
        ui.Enable(count > 2 && menuColumn >= 0 && menuColumn < count);
    });
    OnUpdateCommand(ID_DBCOLUMN_SELECT, [](CommandUi& ui) { ui.Enable(true); });
    OnUpdateCommand(ID_DBCOLUMN_MODIFY,
                    [this](CommandUi& ui) {
                        ui.Enable(Connected(m_session.db) && DbColumnAtListPosition(m_session.db, menuColumn) >= 0);
                    });
    OnUpdateCommand(ID_DBCOLUMN_ADD, [this](CommandUi& ui) { ui.Enable(Connected(m_session.db)); });
    // Column indexes 0 to 2 are the built-in ones and cannot be deleted. The lookup gives -1 when
    // nothing is at menuColumn, which the same comparison rejects.
    OnUpdateCommand(ID_DBCOLUMN_DELETE,
                    [this](CommandUi& ui) {
                        ui.Enable(Connected(m_session.db) && DbColumnAtListPosition(m_session.db, menuColumn) >= 3);
                    });
}

std::unique_ptr<QMenu> CDbFrame::BuildColumnMenu()
{
    std::unique_ptr<QMenu> menu = BuildPopupMenu(kColumnMenu, this);
    if (!menu)
        return nullptr;
    parlo_menu(menu.get());
    // Enabling is worked out here, once, from menuColumn, so menuColumn must be set before the
    // menu is built. A menu kept for a later click would show the old states.
    RouteMenuCommands(menu.get(), false);
    return menu;
}

void CDbFrame::RouteMenuCommands(QMenu* menu, bool intoSubmenus)
{
    for (QAction* action : menu->actions()) {
        // Without `intoSubmenus` an item that opens a submenu falls through to the test below, and
        // its children keep the routing they had.
        if (intoSubmenus && action->menu()) {
            RouteMenuCommands(action->menu(), true);
            continue;
        }
        if (action->isSeparator() || !action->data().isValid())
            continue;
        const UINT id = action->data().toUInt();
        // Whatever was connected to the item before is cut off first; otherwise one click would
        // run the earlier handler as well as this window's.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        CommandUi ui(id);
        RunUpdate(ui);
        action->setEnabled(ui.IsEnabled());
    }
}

void CDbFrame::ShowColumnsAgain()
{
    // RebuildColumns can drop the sort when its column is no longer shown, so the old text is kept
    // for comparison. A changed sort means the records must be queried again, which is posted to
    // run after the current command; with the same sort it is enough to refill the current page.
    const QString orderBy = m_orderBy;
    RebuildColumns();
    if (orderBy != m_orderBy)
        PostMessage(this, wm::DbRequery, 1);
    else
        GoToPage(m_page);
}

void CDbFrame::OnHideColumn()
{
    if (!m_session.db)
        return;
    const int index = DbColumnAtListPosition(m_session.db, menuColumn);
    // The flag in memory changes first because SaveColumnVisibility builds its statement from it.
    // A column that is already hidden is not written again.
    if (index >= 0 && m_session.db->columns[std::size_t(index)].visible) {
        m_session.db->columns[std::size_t(index)].visible = false;
        SaveColumnVisibility(m_session.db, index);
    }
    ShowColumnsAgain();
}

void CDbFrame::OnSelectColumns()
{
    bool changed = false;
    CDbShowDlg dialog(m_session.db, &changed, this);
    // The dialog reports through `changed` whether the visibility really differs, so confirming it
    // without a change does not rebuild the list.
    if (dialog.DoModal() == IDOK && changed)
        ShowColumnsAgain();
}

void CDbFrame::OnColumnsReordered()
{
    if (!Connected(m_session.db))
        return;
    auto& columns = m_session.db->columns;
    const QHeaderView* header = m_list->horizontalHeader();
    // One entry per column, whatever their number.
    std::vector<int> orders(columns.size(), -1);
    // New orders are gathered first and applied after the loop, so that every lookup in the loop
    // sees the columns unchanged. Example: with three sections, dragging the last to the front
    // gives slots 0, 1, 2 the items 2, 0, 1; the column of item 2 gets order 0, that of item 0
    // order 1 and that of item 1 order 2.
    bool moved = false;
    for (int slot = 0; slot < header->count(); ++slot) {
        const int item = header->logicalIndex(slot);
        if (item == slot)
            continue;
        const int index = DbColumnAtListPosition(m_session.db, item);
        if (index >= 0 && columns[std::size_t(index)].order != slot) {
            orders[std::size_t(index)] = slot;
            moved = true;
        }
    }
    if (!moved)
        return;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (orders[i] >= 0)
            columns[i].order = orders[i];
    // The rebuild makes the list's own positions follow the new orders, and the page is filled
    // again because the cells belong to positions.
    RebuildColumns();
    GoToPage(m_page);
    SaveColumnOrders(m_session.db);
}

void CDbFrame::OnAddColumn()
{
    if (!Connected(m_session.db))
        return;
    DbColumn column;
    {
        CDbColumnDlg dialog(true, m_session.db->columns, column, -1, this);
        if (dialog.DoModal() != IDOK)
            return;
    }
    const DbmsKind kind = m_session.db->kind;
    // The size is passed before the new column is appended, so with eight columns the insert
    // receives 8, the index the new one takes below. The list in memory grows only after both
    // statements have succeeded.
    if (!RunAll(*m_session.db, {BuildColumnConfigInsert(column, m_session.db->columns.size(), kind),
                 BuildAddColumnStatement(column, kind)}))
        return;
    m_session.db->columns.push_back(column);
    ReconnectDb(m_session);
}

void CDbFrame::OnModifyColumn()
{
    if (!Connected(m_session.db))
        return;
    const int index = DbColumnAtListPosition(m_session.db, menuColumn);
    if (index < 0)
        return;
    const DbmsKind kind = m_session.db->kind;
    // The dialog edits a copy, so cancelling leaves the live column alone, and the differences
    // between copy and column decide below which statements run.
    DbColumn copy = m_session.db->columns[std::size_t(index)];
    {
        CDbColumnDlg dialog(false, m_session.db->columns, copy, index, this);
        // The embedded database cannot change a column's type.
        if (kind == DbmsSqlite)
            dialog.LockScale();
        if (dialog.DoModal() != IDOK)
            return;
    }
    // The dialog may have led to a refill: the column is looked up again.
    if (!m_session.db || std::size_t(index) >= m_session.db->columns.size())
        return;
    DbColumn& column = m_session.db->columns[std::size_t(index)];
    // For the first three columns only the title can change; value list, default, scale and index
    // belong to user columns.
    const bool user = index >= 3;
    bool appearance = false;
    if (user) {
        appearance = copy.valueList != column.valueList || copy.isEnum != column.isEnum ||
                     copy.title != column.title || copy.defaultValue != column.defaultValue;
        if (appearance) {
            column.valueList = copy.valueList;
            column.isEnum = copy.isEnum;
            column.title = copy.title;
            column.defaultValue = copy.defaultValue;
        }
    } else if (copy.title != column.title) {
        appearance = true;
        column.title = copy.title;
    }
    if (appearance) {
        DbWaitCursor cursor;
        if (Run(*m_session.db, user ? BuildAppearanceUpdate(column, kind) : BuildTitleUpdate(column, kind))) {
            if (QTableWidgetItem* headerItem = m_list->horizontalHeaderItem(menuColumn))
                headerItem->setText(column.title);
            if (IsValueColumnType(column.type))
                FillFindColumns();
        }
    }
    if (!user)
        return;
    bool reconnect = false;
    DbWaitCursor cursor;
    // The tests run left to right, so the statement is sent only for a decimal column whose scale
    // differs, and memory takes the new scale only if it succeeded. Reconnecting waits until the
    // index step is done, because `column` refers into the session's column list and is still
    // needed there.
    if (column.type == DbTypeDecimal && copy.scale != column.scale &&
        Run(*m_session.db, BuildAlterScaleStatement(column, copy.scale, kind))) {
        column.scale = copy.scale;
        reconnect = true;
    }
    if (copy.indexed != column.indexed &&
        Run(*m_session.db,
            copy.indexed ? BuildCreateIndexStatement(column.name, kind) : BuildDropIndexStatement(column.name, kind)))
        column.indexed = copy.indexed;
    if (reconnect)
        ReconnectDb(m_session);
}

void CDbFrame::OnDeleteColumn()
{
    if (!Connected(m_session.db))
        return;
    const int index = DbColumnAtListPosition(m_session.db, menuColumn);
    if (index < 3)
        return;
    // The second button is the default, so pressing Enter at the question does not delete the
    // column.
    if (AfxMessageBox(parlo_string(QStringLiteral("ids_dbdelc")), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    const DbColumn& column = m_session.db->columns[std::size_t(index)];
    const DbmsKind kind = m_session.db->kind;
    // The index goes first, since a database may refuse to drop a column that an index still uses.
    // The column's configuration row and the column itself follow in the same RunAll.
    std::vector<DbStatement> statements;
    if (column.indexed)
        statements.push_back(BuildDropIndexStatement(column.name, kind));
    statements.push_back(BuildConfigDelete(column.name, kind));
    statements.push_back(BuildDropColumnStatement(column.name, kind));
    if (!RunAll(*m_session.db, statements))
        return;
    ReconnectDb(m_session);
}

void CDbFrame::OnInvalidCellValue(int type, bool outOfRange)
{
    QString text;
    // Only the two smaller integer types have a range text; a big integer out of range gets the
    // general integer message. The limits are passed as 64-bit values, so the placeholders in the
    // text must be 64-bit too. A small integer shows -32768 and 32767.
    if (outOfRange && (type == DbTypeSmallInt || type == DbTypeInteger)) {
        const bool small = type == DbTypeSmallInt;
        text = QString::asprintf(parlo_string(QStringLiteral("ids_intminmax")).toUtf8().constData(),
                                 small ? -32768LL : -2147483648LL, small ? 32767LL : 2147483647LL);
    } else if (type == DbTypeInteger || type == DbTypeBigInt || type == DbTypeSmallInt) {
        text = parlo_string(QStringLiteral("ids_integerinvalid"));
    } else {
        text = parlo_string(QStringLiteral("ids_inputv"));
    }
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}
