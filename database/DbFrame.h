#pragma once
// The database window: the MDI child in which the user browses the records of the
// image database one page at a time, with a toolbar along its bottom edge for the
// pages, the search and the time filter. At most one exists (the session's). It
// tells the main frame when it becomes active or inactive (the status bar takes
// its two panes) and when it is gone.

#include "database/DbSchema.h"
#include "database/odbc/DbValue.h"
#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"
#include "ui/ToolBarEx.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QHeaderView>
#include <QMap>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include <cstdint>
#include <memory>

class CDb;
class CMFCToolBarEx;
class DbSession;
class OdbcRecordset;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QMenu;

// The record list's header: in the dark style it writes its texts in the style's
// text colour.
class CDbHeaderCtrl : public QHeaderView
{
    Q_OBJECT
public:
    explicit CDbHeaderCtrl(QWidget* parent = nullptr);
    // The style sheet of the header for the current visual style.
    static QString StyleSheetFor(bool dark, const QColor& text);
};

// The editors of a cell: made over the cell (object name "3"), hidden when the
// edit ends and destroyed when the next one begins.
class CDbEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CDbEdit(QWidget* parent);
};

class CDbDateTimeCtrl : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit CDbDateTimeCtrl(QWidget* parent);
};

class CDbComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CDbComboBox(QWidget* parent);
};

// The record list: a report list with grid lines and full-row selection whose
// header sections can be moved. A click on a user column's cell edits it in
// place; the header's right click opens the column menu, and its divider and
// section drags store widths and orders.
class CDbListCtrl : public QTableWidget
{
    Q_OBJECT
public:
    // The object name of every cell editor.
    static constexpr int kEditorId = 3;

    // Numbers read back after an edit are written with `decimalSeparator`.
    CDbListCtrl(DbSession& session, QChar decimalSeparator, QWidget* parent = nullptr);
    ~CDbListCtrl() override;
    // The rows that fit wholly in the viewport.
    int CountPerPage() const;

    // The cell being edited (-1 when none) and the guard against ending an edit
    // twice while its editor loses the focus.
    std::int32_t editRow = -1;
    std::int32_t editColumn = -1;
    bool editEnding = false;

    // Opens the editor of the cell at `row` and list position `position`.
    void BeginCellEdit(const QRect& rect, int row, int position);
    // Ends the edit; with `commit` a changed value is stored.
    void EndCellEdit(bool commit);
    // Checks and stores one value; `text` receives the cell's new text. A string
    // for texts and numbers, a bool for bits, a QDateTime or QDate for times.
    bool UpdateCell(int row, int position, const QVariant& value, QString& text);

    // The editors; null when not made.
    QLineEdit* TextEditor() const { return m_edit; }
    QComboBox* ValueEditor() const { return m_combo; }
    QDateTimeEdit* DateEditor() const { return m_date; }

    // Header notifications: a divider drag begins and ends, a section was moved,
    // a right click at a point of the header.
    void OnHeaderBeginTrack();
    void OnHeaderEndTrack(int position, int width);
    void OnHeaderEndDrag();
    void OnHeaderRClick(const QPoint& pos);

    // The list's width less its margin and a vertical scroll bar, in pixels.
    int UsableWidth() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WireHeader();
    void DestroyEditors();
    void WatchEditor(QWidget* editor);
    bool IsEditor(QObject* object) const;
    void ShowCellText(int row, int position, const QString& text);
    QString CellText(int row, int position) const;
    void PostToFrame(UINT id, WPARAM wParam, LPARAM lParam);

    DbSession& m_session;
    const QChar m_decimalSeparator;
    QPointer<CDbEdit> m_edit;
    QPointer<CDbDateTimeCtrl> m_date;
    QPointer<CDbComboBox> m_combo;
    bool m_headerPressed = false;
    bool m_tracking = false;
    int m_trackSection = -1;
    int m_trackWidth = -1;
};

// The text combo of the search: a new text goes to the head of its list.
class CMFCToolBarComboBoxButtonFindstr : public CMFCToolBarComboBoxButtonTooltip
{
    Q_OBJECT
public:
    explicit CMFCToolBarComboBoxButtonFindstr(UINT commandId, QWidget* parent = nullptr);
    // Adds a text not yet listed (case-insensitive) at the head; the first text
    // ever added becomes the edit text. Returns its index.
    int AddItem(const QString& text);
};

class CDbFrame : public MessageReceiver<QWidget>, public CommandTarget
{
    Q_OBJECT
public:
    // The window of the session's connection; the list writes numbers with
    // `decimalSeparator`.
    CDbFrame(DbSession& session, QChar decimalSeparator);
    ~CDbFrame() override;

    // The list position of the header item, or of the cell's column, under the last
    // right click; -1 beside the items.
    int menuColumn = -1;
    // The row of the cell under the last right click; -1 beside the rows.
    int menuRow = -1;


    // Makes this window the active MDI child.
    void Activate();

    LRESULT OnMessage(Message& m) override;

    // Pages and the search, as the toolbar and other windows run them.
    void GoToPage(int page);
    void OnFirstPage();
    void OnPrevPage();
    void OnNextPage();
    void OnLastPage();
    void OnGoToPage();
    void OnFind();
    void OnTimeFilter();
    void OnQuery(bool keepPage);
    void RebuildColumns();
    void ApplyColumnWidths();
    void FillFindColumns();
    // Sorting by a click on the header at list position `position`.
    void OnColumnClick(int position);

    // The column menu and its commands.
    std::unique_ptr<QMenu> BuildColumnMenu();
    void OnHideColumn();
    void OnSelectColumns();
    void OnModifyColumn();
    void OnAddColumn();
    void OnDeleteColumn();
    // The header's sections were moved (wm::DbColumnsReordered).
    void OnColumnsReordered();
    // A cell value was refused (wm::DbValueRefused): the message of its type.
    void OnInvalidCellValue(int type, bool outOfRange);

    bool IsActiveFrame() const { return m_active; }
    int RowsPerPage() const;
    int PageCount() const;
    int Page() const { return m_page; }
    int MatchCount() const { return m_matchCount; }
    int TotalCount() const { return m_totalCount; }
    bool RecordsetOpen() const;
    const QString& FindText() const { return m_findText; }
    void ClearFindText() { m_findText.clear(); }
    const QString& OrderBy() const { return m_orderBy; }
    const QMap<QString, QString>& CellKeys() const { return m_cellKeys; }
    QMap<QString, QString>& CellKeys() { return m_cellKeys; }

    CDbListCtrl* List() const { return m_list; }
    CMFCToolBarEx* ToolBar() const { return m_toolBar; }
    QLineEdit* PageEdit() const { return m_pageEdit; }
    CMFCToolBarComboBoxButtonTooltip* ColumnCombo() const { return m_columnCombo; }
    CMFCToolBarComboBoxButtonFindstr* TextCombo() const { return m_textCombo; }
    QDateTimeEdit* TimeFrom() const { return m_timeFrom; }
    QDateTimeEdit* TimeTo() const { return m_timeTo; }

    // The literals of the time filter's two ends (an end at 23:59:59 becomes the
    // next midnight).
    void GetTimeRangeLiterals(DbStatement& from, DbStatement& to) const;
    // Updates the toolbar's buttons from the update handlers.
    void UpdateToolBar();

    // Records, their stored images and file cells (DbFrameRecords.cpp).
    // A right click on the list at a viewport point: the record or file menu;
    // `show` false builds it without showing it (returned for the caller).
    std::unique_ptr<QMenu> OnListRClick(const QPoint& pos, bool show = true);
    void OnListDblClick(int row, int position);
    void OnSelectAll();
    void OnSelectNone();
    void OnDeleteRecords();
    void OnOpenRecordImages();
    void OpenRecordImages(int row);
    void OpenCellFile(int row, int position);
    void OnSaveCellFileAs();
    void OnDeleteCellFile();
    void OnReplaceCellFile();
    void OnCopyRows();
    // The selected rows in list order.
    std::vector<int> SelectedRows() const;
    // The record id of a row; -1 without one.
    int RecordIdOfRow(int row) const;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // A closed window is no longer the database window, even before it is deleted.
    void closeEvent(QCloseEvent* e) override;

private:
    void WatchSubWindow();
    void OnMdiActivate(bool active);
    QWidget* MainWindow();

    void BuildToolBar();
    void RecalcLayout();
    void UpdateListColors();
    void FillPage();
    void QueryCounts(const DbStatement* clause);
    bool MoveTo(std::int64_t row);
    void SaveState();
    int RegisterUpdates();
    void RegisterColumnCommands();
    // Routes the command items of a popup menu to this window, whichever window is
    // active, each enabled as its update handler says; with `intoSubmenus`, the
    // items of its submenus too.
    void RouteMenuCommands(QMenu* menu, bool intoSubmenus);
    void RegisterRecordCommands();
    // The column at menuColumn when it is a file column; null otherwise.
    const DbColumn* MenuFileColumn() const;
    // The key of the file in the cell at menuRow, menuColumn; empty without one.
    QString MenuCellKey() const;
    // Shows the columns again after a visibility change; the sort goes with its column.
    void ShowColumnsAgain();

    DbSession& m_session;
    const QChar m_decimalSeparator;
    CDbListCtrl* m_list = nullptr;
    CMFCToolBarEx* m_toolBar = nullptr;
    QLineEdit* m_pageEdit = nullptr;
    CMFCToolBarComboBoxButtonTooltip* m_columnCombo = nullptr;
    CMFCToolBarComboBoxButtonFindstr* m_textCombo = nullptr;
    QDateTimeEdit* m_timeFrom = nullptr;
    QDateTimeEdit* m_timeTo = nullptr;

    std::unique_ptr<OdbcRecordset> m_recordset;
    bool m_recordsetEmpty = true;
    std::int32_t m_matchCount = -1;
    std::int32_t m_totalCount = -1;
    std::int32_t m_page = 0;
    bool m_findEscaped = false;
    QString m_findColumn;
    QString m_findText;
    QString m_orderBy;
    DbStatement m_timeFromLiteral;
    DbStatement m_timeToLiteral;
    QMap<QString, QString> m_cellKeys;
    int m_styleListener = -1;
    bool m_saved = false;

    QPointer<QWidget> m_subWindow;
    QPointer<QWidget> m_mainWindow;
    bool m_active = false;
};

// The index in the columns of `db` of the visible column at a list position; -1
// when there is none or no connection.
int DbColumnAtListPosition(const CDb* db, int position);
// Types that can carry a default value and a value list.
bool IsValueColumnType(int type);

// Stores one column's visibility (CVISIBLE); a failure is shown.
void SaveColumnVisibility(CDb* db, int index);
// Stores every column's order (CORD) in one transaction; a failure is shown and
// leaves the stored orders as they were. False on failure.
bool SaveColumnOrders(CDb* db);
// Reads one stored value of the record `id` back as the list shows it; false
// when there is no row or the read failed.
bool ReadCellText(const DbSession& session, QString& text, const DbColumn& column, int id, QChar decimalSeparator);
// A pixel width in millionths of the usable width.
std::int32_t DbWidthPerMillion(int width, int usableWidth);
