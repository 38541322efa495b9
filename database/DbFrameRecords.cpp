// The database window's records: the record and file-cell menus, the double click,
// selecting and deleting records with their stored files, opening a record's
// images in image windows, and opening, saving, deleting and replacing the file of
// a file cell.

#include "core/ErrorBoxes.h"
#include "database/Db.h"
#include "database/DbFrame.h"
#include "database/DbInsertDlg.h"
#include "database/DbStorage.h"
#include "database/odbc/DbTransaction.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "libs/tessaro/ImageMetadata.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ShellOpen.h"
#include "platform/WholeFile.h"
#include "res/CommandIds.h"
#include "ui/ClipboardRows.h"
#include "ui/LibraryImage.h"
#include "ui/MenuResource.h"
#include "ui/MetadataConversion.h"
#include "ui/Texts.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/WindowHost.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QMenu>

namespace {

constexpr UINT kRecordMenu = 1697;
constexpr UINT kFileMenu = 1702;

// The pointer leads into the connection's column vector, so it must not be kept across anything
// that adds, removes or reloads columns.
const DbColumn* ColumnAtPosition(const CDb* db, int position)
{
    const int index = DbColumnAtListPosition(db, position);
    return index >= 0 && db ? &db->columns[std::size_t(index)] : nullptr;
}

// The name a stored file is written under: its last component, never a folder
// step. Empty for a name that leaves nothing to write.
QString SafeFileName(const QString& stored)
{
    const QString name = DbFileNameOfPath(stored);
    // A result of "." or ".." would name a folder rather than a file. Such names and empty ones
    // come back empty, and OpenCellFile then writes nothing.
    if (name.isEmpty() || name == u'.' || name == QStringLiteral(".."))
        return {};
    return name;
}

// Writes the bytes into a file (created or truncated), complete or not at all.
bool WriteBytes(const QString& path, const DbImage& image)
{
    return SaveWholeFile(path, QByteArrayView(image.data.get(), qsizetype(image.size))).Ok();
}

// The record menu lists the report commands, but this window makes no reports:
// an image window or the folder browser handles them for itself. Left visible
// (they are, once such a window has declared them) they would do nothing.
bool HideReportItems(QMenu* menu)
{
    // Works from the innermost submenu outwards and returns whether anything but separators is
    // still visible, so that a submenu left with nothing to show is hidden together with its
    // items.
    bool anyShown = false;
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            // The recursive call stands first in the condition so that the submenu's items are
            // handled even when the submenu itself is already hidden.
            action->setVisible(HideReportItems(sub) && action->isVisible());
        } else if (!action->isSeparator()) {
            const UINT id = action->data().toUInt();
            if (id == ID_MEASURE_REPORT || (id >= ID_FILE_REPORT_FIRST && id <= ID_FILE_REPORT_LAST))
                action->setVisible(false);
        }
        anyShown = anyShown || (action->isVisible() && !action->isSeparator());
    }
    return anyShown;
}

} // namespace

// Decodes one stored image from memory and hands it to the main window's host as a new image
// window. The caller must have loaded the bytes already. A decoding failure is shown to the user;
// the other failures only return false.
bool OpenDbImageInWindow(DbImage& image)
{
    ImageFileInfo info;
    ClearImageFileInfo(info);
    // Non-zero asks the library for the file's measurement block.
    info.ExtraSize = 1;
    PackedDib* decoded = Tessaro_OpenMemory(image.data.get(), std::size_t(image.size), &info);
    if (!decoded) {
        // The message grows by one line for each detail that is known: the library's reason, then
        // the file name.
        QString text = Text(u"ids_erropenfile");
        const QString reason = QString::fromUtf16(info.ErrorText);
        if (!reason.isEmpty())
            text += QStringLiteral("\r\n") + reason;
        if (!image.fileName.isEmpty())
            text += QStringLiteral("\r\n") + image.fileName;
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return false;
    }
    DibHandle dib(AdoptLibraryImage(decoded));
    QByteArray measurements;
    // The block belongs to the library, so its bytes are copied before it is freed. Freeing comes
    // before the test of `dib`, so the early return does not leak it, and the pointer is cleared
    // because `info` is still read for the metadata below.
    if (info.ExtraData && info.ExtraSize != 0)
        measurements = QByteArray(static_cast<const char*>(info.ExtraData), qsizetype(info.ExtraSize));
    Tessaro_Free(info.ExtraData);
    info.ExtraData = nullptr;
    info.ExtraSize = 0;
    if (!dib)
        return false;
    ImageMetadata metadata;
    ClearImageMetadata(metadata);
    FileInfoToMetadata(&metadata, &info);
    // A stored name such as "photo.jpg" becomes "*photo.jpg"; without a name the title stays empty
    // instead of being a lone asterisk.
    const QString title = image.fileName.isEmpty() ? QString() : u'*' + image.fileName;
    WindowHost* host = MainWindowHost();
    CScopeView* view = host ? host->OpenImage(dib, measurements, &metadata, title) : nullptr;
    // The document is titled with the key under which the image is stored, which is separate from
    // the title given to the host above.
    if (view)
        view->Document()->SetTitle(image.key);
    return view != nullptr;
}

void CDbFrame::RegisterRecordCommands()
{
    // Qt emits the signal connected below only under this policy. The handler uses the default
    // `show`, so OnListRClick runs the menu itself and returns null.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { OnListRClick(pos); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { OnListDblClick(row, column); });

    OnCommand(ID_EDIT_SELECT_ALL, [this] { OnSelectAll(); });
    OnCommand(ID_EDIT_SELECT_NONE, [this] { OnSelectNone(); });
    OnCommand(ID_EDIT_DELETE, [this] { OnDeleteRecords(); });
    OnCommand(ID_EDIT_COPY, [this] { OnCopyRows(); });
    OnCommand(ID_DBRECORD_OPEN_IMAGE, [this] { OnOpenRecordImages(); });
    OnCommand(ID_DBFILE_OPEN, [this] { OpenCellFile(menuRow, menuColumn); });
    OnCommand(ID_DBFILE_SAVE_AS, [this] { OnSaveCellFileAs(); });
    OnCommand(ID_DBFILE_DELETE, [this] { OnDeleteCellFile(); });
    OnCommand(ID_DBFILE_MODIFY, [this] { OnReplaceCellFile(); });

    auto hasSelection = [this](CommandUi& ui) { ui.Enable(!SelectedRows().empty()); };
    OnUpdateCommand(ID_EDIT_SELECT_ALL, [](CommandUi& ui) { ui.Enable(true); });
    OnUpdateCommand(ID_EDIT_SELECT_NONE, hasSelection);
    OnUpdateCommand(ID_EDIT_DELETE, hasSelection);
    OnUpdateCommand(ID_EDIT_COPY, hasSelection);
    // Opening needs exactly one selected row, and the row under the right click must have an entry
    // for its images. For record 12 that entry is "CIMAGE12".
    OnUpdateCommand(ID_DBRECORD_OPEN_IMAGE, [this](CommandUi& ui) {
        ui.Enable(SelectedRows().size() == 1 && menuRow >= 0 &&
                  m_cellKeys.contains(QStringLiteral("CIMAGE%1").arg(RecordIdOfRow(menuRow))));
    });
    auto hasFile = [this](CommandUi& ui) { ui.Enable(!MenuCellKey().isEmpty()); };
    OnUpdateCommand(ID_DBFILE_OPEN, hasFile);
    OnUpdateCommand(ID_DBFILE_SAVE_AS, hasFile);
    OnUpdateCommand(ID_DBFILE_DELETE, hasFile);
    // Unlike the other file commands this one is also enabled on an empty cell, where replacing
    // simply stores the first file.
    OnUpdateCommand(ID_DBFILE_MODIFY,
                    [this](CommandUi& ui) { ui.Enable(menuRow >= 0 && MenuFileColumn() != nullptr); });
}

std::vector<int> CDbFrame::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        // The first cell stands for the whole row, which holds because the list selects full rows.
        // A row without an item there counts as not selected.
        const QTableWidgetItem* first = m_list->item(row, 0);
        if (first && first->isSelected())
            rows.push_back(row);
    }
    return rows;
}

int CDbFrame::RecordIdOfRow(int row) const
{
    // The record id is kept in the user data of the row's first item, so code that fills the list
    // must set it there; the key lookups in this window depend on it.
    const QTableWidgetItem* first = row >= 0 ? m_list->item(row, 0) : nullptr;
    return first ? first->data(Qt::UserRole).toInt() : -1;
}

const DbColumn* CDbFrame::MenuFileColumn() const
{
    const DbColumn* column = ColumnAtPosition(m_session.db, menuColumn);
    return column && column->type == DbTypeFile ? column : nullptr;
}

QString CDbFrame::MenuCellKey() const
{
    const DbColumn* column = MenuFileColumn();
    if (!column || menuRow < 0)
        return {};
    // Keys are filed under the column name followed directly by the record id. A cell without a
    // file has no entry, and the lookup then gives an empty string, which is what the update
    // handlers test.
    return m_cellKeys.value(column->name + QString::number(RecordIdOfRow(menuRow)));
}

std::unique_ptr<QMenu> CDbFrame::OnListRClick(const QPoint& pos, bool show)
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid())
        return nullptr;
    const int position = index.column();
    const DbColumn* column = ColumnAtPosition(m_session.db, position);
    if (!column)
        return nullptr;
    // Both positions are set before the menu is built, because the update handlers run by
    // RouteMenuCommands and the commands themselves read them.
    menuRow = index.row();
    menuColumn = position;
    std::unique_ptr<QMenu> menu = BuildPopupMenu(column->type == DbTypeFile ? kFileMenu : kRecordMenu, this);
    if (!menu)
        return nullptr;
    parlo_menu(menu.get());
    RouteMenuCommands(menu.get(), true);
    HideReportItems(menu.get());
    if (show) {
        // The call returns only when the menu has closed, so the menu outlives the command chosen
        // from it and can be destroyed on return.
        menu->exec(m_list->viewport()->mapToGlobal(pos));
        return nullptr;
    }
    return menu;
}

void CDbFrame::OnListDblClick(int row, int position)
{
    if (row < 0)
        return;
    const DbColumn* column = ColumnAtPosition(m_session.db, position);
    if (column && column->type == DbTypeFile)
        OpenCellFile(row, position);
    else
        OpenRecordImages(row);
}

void CDbFrame::OnSelectAll()
{
    m_list->selectAll();
}

void CDbFrame::OnSelectNone()
{
    for (int row : SelectedRows())
        for (int c = 0; c < m_list->columnCount(); ++c)
            if (QTableWidgetItem* item = m_list->item(row, c))
                item->setSelected(false);
    m_list->clearSelection();
}

void CDbFrame::OnCopyRows()
{
    QList<QStringList> rows;
    for (int row : SelectedRows()) {
        QStringList cells;
        for (int position = 0; position < m_list->columnCount(); ++position) {
            // The loop counts places on the screen and translates each to the list's own column,
            // so the text follows the order the user sees. If the third column was dragged to the
            // front, its cell is copied first.
            const int logical = m_list->horizontalHeader()->logicalIndex(position);
            if (m_list->isColumnHidden(logical))
                continue;
            const QTableWidgetItem* item = m_list->item(row, logical);
            // A missing item still adds an empty cell, which keeps the columns of all copied rows
            // aligned.
            cells << (item ? item->text() : QString());
        }
        rows << cells;
    }
    // With nothing selected the clipboard keeps what it held.
    if (!rows.isEmpty())
        QApplication::clipboard()->setText(JoinRowsForClipboard(rows));
}

void CDbFrame::OnDeleteRecords()
{
    if (!m_session.db || !m_session.db->IsOpen())
        return;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    const QString question =
        rows.size() == 1 ? Text(u"ids_deleteitem")
                         : QString::asprintf(Text(u"ids_deleteitems").toUtf8().constData(), int(rows.size()));
    if (AfxMessageBox(question, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // Ids and keys are collected before anything is deleted, since both come from the list and
    // from m_cellKeys, not from the database.
    std::vector<int> ids;
    for (int row : rows)
        ids.push_back(RecordIdOfRow(row));
    QStringList keys;
    const auto& columns = m_session.db->columns;
    for (int id : ids) {
        const QString imageKey = QStringLiteral("CIMAGE%1").arg(id);
        // One record can hold several images, their keys joined by semicolons: "a;b" adds the two
        // keys a and b.
        const QString images = m_cellKeys.value(imageKey);
        if (!images.isEmpty())
            keys << images.split(u';');
        // File cells exist only among the user columns, which begin at index 3.
        for (std::size_t i = 3; i < columns.size(); ++i)
            if (columns[i].type == DbTypeFile) {
                const QString key = m_cellKeys.value(columns[i].name + QString::number(id));
                if (!key.isEmpty())
                    keys << key;
            }
    }
    // The rows and their files go together or not at all: files of rows that
    // stay would leave those rows pointing at nothing.
    DbError error;
    {
        // The block ends the transaction before any error is shown. Each step runs only if the one
        // before succeeded, and without the commit the deletions are undone.
        DbTransaction transaction(&m_session.db->Connection());
        error = DeleteRecordRows(*m_session.db, ids);
        if (!error.Failed())
            error = DeleteFileBlobs(*m_session.db, keys);
        if (!error.Failed())
            error = transaction.Commit();
    }
    if (error.Failed())
        ReportDbException(error);
    else
        for (int id : ids)
            m_cellKeys.remove(QStringLiteral("CIMAGE%1").arg(id));
    // Requested after a failure too, so the list shows what the database really holds.
    PostMessage(this, wm::DbRequery, 1);
}

void CDbFrame::OnOpenRecordImages()
{
    // Uses the row of the last right click, not the selection; the update handler has checked that
    // this row has images.
    OpenRecordImages(menuRow);
}

void CDbFrame::OpenRecordImages(int row)
{
    const QString images = m_cellKeys.value(QStringLiteral("CIMAGE%1").arg(RecordIdOfRow(row)));
    if (images.isEmpty())
        return;
    DbWaitCursor cursor;
    for (const QString& key : images.split(u';')) {
        if (key.isEmpty())
            continue;
        DbImage image;
        image.key = key;
        // Success is judged by whether the bytes arrived, so an image that cannot be read is
        // passed over and the record's remaining images still open.
        DbReadImageBlob(m_session, image);
        if (image.HasData())
            OpenDbImageInWindow(image);
    }
}

void CDbFrame::OpenCellFile(int row, int position)
{
    const DbColumn* column = ColumnAtPosition(m_session.db, position);
    if (!column || column->type != DbTypeFile || row < 0)
        return;
    // The key selects the stored bytes, while the name to write them under comes from the cell's
    // text.
    DbImage image;
    image.key = m_cellKeys.value(column->name + QString::number(RecordIdOfRow(row)));
    if (image.key.isEmpty())
        return;
    {
        DbWaitCursor cursor;
        DbReadImageBlob(m_session, image);
    }
    if (!image.HasData())
        return;
    const QTableWidgetItem* cell = m_list->item(row, position);
    const QString name = SafeFileName(cell ? cell->text() : QString());
    QString folder;
    // Each opening gets a folder of its own, so the file can keep its name without meeting another
    // of the same name. The file is not removed here, as the program that opens it may still need
    // it.
    if (name.isEmpty() || !GetUniqueTempPath(folder) || !QDir().mkpath(folder))
        return;
    const QString path = QDir(folder).filePath(name);
    if (WriteBytes(path, image))
        ShellOpen(path);
}

void CDbFrame::OnSaveCellFileAs()
{
    const DbColumn* column = MenuFileColumn();
    DbImage image;
    image.key = MenuCellKey();
    if (!column || image.key.isEmpty())
        return;
    {
        DbWaitCursor cursor;
        DbReadImageBlob(m_session, image);
    }
    if (!image.HasData())
        return;
    const QTableWidgetItem* cell = m_list->item(menuRow, menuColumn);
    const QString proposed = SafeFileName(cell ? cell->text() : image.fileName);
    const QString path = ChooseDbFileToSave(this, proposed);
    if (path.isEmpty())
        return;
    if (!WriteBytes(path, image)) {
        // A failed write may leave no error code behind; a general input/output error is put in so
        // that the box has something to report.
        if (errno == 0)
            errno = EIO;
        ShowLastErrorBox();
    }
}

void CDbFrame::OnDeleteCellFile()
{
    const DbColumn* column = MenuFileColumn();
    const QString key = MenuCellKey();
    if (!column || key.isEmpty() || !m_session.db)
        return;
    if (AfxMessageBox(Text(u"ids_pddeletesure"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    const int id = RecordIdOfRow(menuRow);
    DbError error;
    {
        DbWaitCursor cursor;
        DbTransaction transaction(&m_session.db->Connection());
        // The stored file goes first, then the cell that pointed to it is emptied, both in one
        // transaction. The key is bound as a parameter; a column name cannot be one, so it is
        // quoted for the kind of database and placed in the text.
        error = m_session.db->ExecuteSQL(DbStatement(QStringLiteral("DELETE FROM TBIMGTX WHERE CID = ?"),
                                                  {DbValue::Text(key)}));
        if (!error.Failed())
            error = m_session.db->ExecuteSQL(DbStatement(QStringLiteral("UPDATE TBMAINZY SET %1 = '' WHERE CID = %2")
                                                          .arg(QuoteIdentifier(column->name, m_session.db->kind))
                                                          .arg(id)));
        if (!error.Failed())
            error = transaction.Commit();
    }
    if (error.Failed()) {
        ReportDbException(error);
        return;
    }
    // The list and the key map change only after the commit, so after a failure both still
    // describe the stored state.
    if (QTableWidgetItem* cell = m_list->item(menuRow, menuColumn))
        cell->setText(QString());
    m_cellKeys.remove(column->name + QString::number(id));
}

void CDbFrame::OnReplaceCellFile()
{
    const DbColumn* column = MenuFileColumn();
    if (!column || menuRow < 0 || !m_session.db)
        return;
    const QString path = ChooseDbFileToOpen(this);
    if (path.isEmpty())
        return;
    // The whole file is read before the transaction begins, so an unreadable file changes nothing
    // in the database and no transaction stays open during the reading.
    DbFieldValue value = DbFieldValue::Path(path);
    value.file.fileName = DbFileNameOfPath(path);
    if (!LoadFileBytes(value.file, path))
        return;
    const int id = RecordIdOfRow(menuRow);
    const QString cellKey = column->name + QString::number(id);
    const QString oldKey = m_cellKeys.value(cellKey);
    DbError error;
    {
        DbWaitCursor cursor;
        DbTransaction transaction(&m_session.db->Connection());
        // The new file is stored first, then the old one is deleted if the cell had one, and last
        // the cell is pointed at the new file. If any step fails, the old file and the cell's
        // reference to it stay.
        error = m_session.db->StoreFileValue(value);
        if (!error.Failed() && !oldKey.isEmpty())
            error = m_session.db->ExecuteSQL(
                DbStatement(QStringLiteral("DELETE FROM TBIMGTX WHERE CID = ?"), {DbValue::Text(oldKey)}));
        if (!error.Failed())
            error = m_session.db->ExecuteSQL(DbStatement(QStringLiteral("UPDATE TBMAINZY SET %1 = ? WHERE CID = %2")
                                                          .arg(QuoteIdentifier(column->name, m_session.db->kind))
                                                          .arg(id),
                                                      {DbValue::Text(value.text)}));
        if (!error.Failed())
            error = transaction.Commit();
    }
    if (error.Failed()) {
        ReportDbException(error);
        return;
    }
    // Inserting replaces an entry already there, so the next open or save of this cell reads the
    // new file without a requery.
    m_cellKeys.insert(cellKey, value.file.key);
    const int logical = menuColumn;
    QTableWidgetItem* cell = m_list->item(menuRow, logical);
    // A cell that never had a text may have no item yet. The list takes ownership of the new one
    // through setItem.
    if (!cell) {
        cell = new QTableWidgetItem;
        m_list->setItem(menuRow, logical, cell);
    }
    cell->setText(value.file.fileName);
}
