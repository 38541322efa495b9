/*
 * Shows the TBMAINZY records of the image database page by page in an MDI child window, with a
 * toolbar for paging, searching and time filtering. Searches, time changes and header clicks store
 * their new state or compare it with the last query, then post wm::DbRequery. OnQuery answers that
 * message: it counts, builds the WHERE clause, opens a static recordset and lets FillPage copy
 * rows from the cursor into the list. Paging moves the cursor of the open recordset without a new
 * query. List positions rely on RebuildColumns having numbered the visible columns, and queries
 * run only while the session's frame pointer is this window.
 */
#include "database/DbFrame.h"

#include "database/Db.h"
#include "database/DbQuery.h"
#include "database/DbSearch.h"
#include "database/DbSettings.h"
#include "database/odbc/OdbcRecordset.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "ui/CommandTable.h"
#include "ui/MenuResource.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "ui/MdiChildFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace {

constexpr UINT kDbToolbarId = 339;
// Limits both the entries kept in the search combo and the profile values Findstr0 to Findstr9
// that store them.
constexpr int kHistorySize = 10;

const QString kDbFrameDb = QStringLiteral("Db");

// Registered by BuildToolBar, which walks the table until the entry with command id 0; that entry
// must stay last.
const ToolTipEntry kDbToolTips[] = {
    {ID_DATABASE_FIRST_PAGE, u"ids_firp"},   {ID_DATABASE_PREV_PAGE, u"ids_prevp"},
    {ID_DATABASE_NEXT_PAGE, u"ids_nextp"},   {ID_DATABASE_LAST_PAGE, u"ids_lasp"},
    {ID_DATABASE_GOTO, u"ids_goto"},         {ID_DATABASE_GOTO_PAGE, u"ids_goto"},
    {ID_DATABASE_FIND, u"ids_find"},         {ID_DATABASE_FIND_COLUMN, u"ids_find"},
    {ID_DATABASE_FIND_TEXT, u"ids_find"},    {ID_DATABASE_TIME_FILTER, u"ids_timer"},
    {ID_DATABASE_TIME_FROM, u"ids_timer"},   {ID_DATABASE_TIME_TO, u"ids_timer"},
    {ID_DATABASE_OPTIONS, u"ids_options"},   {0, nullptr},
};

QString DbFrameText(const char16_t* key)
{
    return parlo_string(QString::fromUtf16(key));
}

// Sample text that sets the width of the date-time boxes, and their format.
QString TimeSample(int format)
{
    // One sample per date format number, in the same index order as the table in
    // TimeDisplayFormat. Only its pixel width is used.
    static const char* const samples[] = {"1234-56-78 12:34:56", "1234/56/78 12:34:56", "34-56-78 12:34:56",
                                          "34/56/78 12:34:56",   "34-56-78 12:34:56",   "34/56/78 12:34:56",
                                          "1234.56.78 12:34:56", "34.56.78 12:34:56"};
    // A format number outside 0 to 7 falls back to the nearest end, so -1 reads entry 0 and 12
    // reads entry 7.
    return QString::fromLatin1(samples[std::clamp(format, 0, 7)]);
}

// Takes the same format number as TimeSample and clamps it the same way, so text and width always
// come from the same index.
QString TimeDisplayFormat(int format)
{
    static const char* const formats[] = {"yyyy-MM-dd HH:mm", "yyyy/MM/dd HH:mm", "yy-MM-dd HH:mm",
                                          "yy/MM/dd HH:mm",   "MM/dd/yyyy HH:mm", "MM/dd/yy HH:mm",
                                          "yyyy.MM.dd HH:mm", "yy.MM.dd HH:mm"};
    return QString::fromLatin1(formats[std::clamp(format, 0, 7)]);
}

// Wider than IsValueColumnType by the two date types. File columns pass neither test, which keeps
// them out of the search combo.
bool IsSearchColumnType(int type)
{
    return IsValueColumnType(type) || type == DbTypeTimestamp || type == DbTypeDate;
}

} // namespace

// Turns a list position into an index into db->columns, or -1 when there is no database, the
// position is negative or no visible column has it. With visible columns of order 1, 0, 2 at
// indexes 0, 3, 4, position 0 gives 3. Callers must test for -1 before indexing.
int DbColumnAtListPosition(const CDb* db, int position)
{
    if (position < 0 || !db)
        return -1;
    const auto& columns = db->columns;
    // Visibility is tested as well as order because RebuildColumns renumbers only visible columns;
    // a hidden one keeps its old number, which may equal that of a shown column.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].visible && columns[i].order == position)
            return int(i);
    return -1;
}

// Text counts as a value type here, next to the numeric types. Dates, timestamps, files and
// unknown type numbers give false.
bool IsValueColumnType(int type)
{
    switch (type) {
    case DbTypeDecimal:
    case DbTypeSmallInt:
    case DbTypeDouble:
    case DbTypeBigInt:
    case DbTypeInteger:
    case DbTypeText:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------

CDbHeaderCtrl::CDbHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
}

// The light style returns an empty string, so UpdateListColors can append the result to the
// table's own rule without a test.
QString CDbHeaderCtrl::StyleSheetFor(bool dark, const QColor& text)
{
    return dark ? QStringLiteral("QHeaderView::section { color: %1; }").arg(text.name()) : QString();
}

// Sets up a read-only list whose rows all have one fixed height. CountPerPage divides by that
// height, so letting rows grow or resize would break the page arithmetic of the frame.
CDbListCtrl::CDbListCtrl(DbSession& session, QChar decimalSeparator, QWidget* parent)
    : QTableWidget(parent), m_session(session), m_decimalSeparator(decimalSeparator)
{
    // Installed before the header settings further down, which would otherwise be made on the
    // default header that this call replaces.
    setHorizontalHeader(new CDbHeaderCtrl(this));
    setObjectName(QStringLiteral("59649"));
    setShowGrid(true);
    // One line per record, as a report list shows it.
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    // The style's minimum section size could exceed the row height set next; a minimum of 1 takes
    // it out of play.
    verticalHeader()->setMinimumSectionSize(1);
    // Font height plus 6 pixels of room: a 16 pixel font gives rows of 22 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // FillPage never adds more rows than fit, so paging takes the place of vertical scrolling.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    WireHeader();
}

// Counts whole rows only: a viewport 450 pixels high with 22 pixel rows gives 20, and the
// remaining 10 pixels stay blank. A list lower than one row gives 0, which the paging methods
// treat as "no pages".
int CDbListCtrl::CountPerPage() const
{
    const int rowHeight = verticalHeader()->defaultSectionSize();
    if (rowHeight <= 0)
        return 0;
    return std::max(0, viewport()->height() / rowHeight);
}

CMFCToolBarComboBoxButtonFindstr::CMFCToolBarComboBoxButtonFindstr(UINT commandId, QWidget* parent)
    : CMFCToolBarComboBoxButtonTooltip(commandId, parent)
{
    // Editable so that new search texts can be typed, but without Qt's own insertion on Enter:
    // OnFind decides what enters the history and trims it to kHistorySize.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

// Puts a text at the top and returns its index. A text already there in other letter case is not
// added again and keeps its place; its existing index is returned.
int CMFCToolBarComboBoxButtonFindstr::AddItem(const QString& text)
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    const bool first = count() == 0;
    // The edit field's text is read before the insertion and put back after it, so adding an entry
    // does not disturb what the user has typed. Only the first entry of an empty combo goes into
    // the field itself.
    const QString edit = currentText();
    insertItem(0, text);
    setEditText(first ? text : edit);
    return 0;
}

// ---------------------------------------------------------------------------

CDbFrame::CDbFrame(DbSession& session, QChar decimalSeparator)
    : m_session(session),
      m_decimalSeparator(decimalSeparator),
      m_list(new CDbListCtrl(session, decimalSeparator, this)),
      m_toolBar(new CMFCToolBarEx(this))
{
    setWindowTitle(parlo_string(QStringLiteral("ids_db")));
    m_toolBar->setObjectName(QStringLiteral("59650"));
    UpdateListColors();
    // The listener captures this window, so the destructor has to remove it again by the stored
    // handle.
    m_styleListener = AddStyleChangeListener([this] { UpdateListColors(); });
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &CDbFrame::OnColumnClick);

    // Order matters from here: the columns get their list positions first, and FillFindColumns
    // needs the combo that BuildToolBar creates.
    RebuildColumns();
    BuildToolBar();
    FillFindColumns();
    RegisterUpdates();
    // Posted instead of called, because OnQuery returns at once unless m_session.frame is this
    // window, and the constructor does not set that pointer itself. It must be set before the
    // message is handled.
    PostMessage(this, wm::DbRequery, 0);
}

// Also reached after closeEvent. SaveState then does nothing because of m_saved, and resetting the
// empty recordset is harmless.
CDbFrame::~CDbFrame()
{
    SaveState();
    RemoveStyleChangeListener(m_styleListener);
    m_recordset.reset();
    // Cleared only when it still points here, so that another frame registered in the session in
    // the meantime is left alone.
    if (m_session.frame == this)
        m_session.frame = nullptr;
    // Posted, so the main window handles it after this destructor has finished instead of in the
    // middle of it.
    if (QWidget* main = MainWindow())
        PostMessage(main, wm::ChildFrameDestroyed);
}

// Binds the command ids to their handlers and the enabling rules to the same ids. Toolbar actions,
// combo choices and WM_COMMAND messages all arrive here through RunCommand. Always returns 0.
int CDbFrame::RegisterUpdates()
{
    OnCommand(ID_DATABASE_FIRST_PAGE, [this] { OnFirstPage(); });
    OnCommand(ID_DATABASE_PREV_PAGE, [this] { OnPrevPage(); });
    OnCommand(ID_DATABASE_NEXT_PAGE, [this] { OnNextPage(); });
    OnCommand(ID_DATABASE_LAST_PAGE, [this] { OnLastPage(); });
    OnCommand(ID_DATABASE_GOTO, [this] { OnGoToPage(); });
    OnCommand(ID_DATABASE_GOTO_PAGE, [this] { OnGoToPage(); });
    OnCommand(ID_DATABASE_FIND, [this] { OnFind(); });
    OnCommand(ID_DATABASE_FIND_COLUMN, [this] { OnFind(); });
    OnCommand(ID_DATABASE_FIND_TEXT, [this] { OnFind(); });
    OnCommand(ID_DATABASE_TIME_FILTER, [this] { OnTimeFilter(); });
    OnCommand(ID_DATABASE_TIME_FROM, [this] { OnTimeFilter(); });
    OnCommand(ID_DATABASE_TIME_TO, [this] { OnTimeFilter(); });
    // The 1 becomes OnQuery's keepPage, so a refresh stays on the current page. Searches, time
    // changes and sorting post 0 and start again at the first page.
    OnCommand(ID_BROWSE_REFRESH, [this] { PostMessage(this, wm::DbRequery, 1); });
    OnCommand(ID_DATABASE_OPTIONS, [this] { OnDbOptions(m_session); });
    RegisterColumnCommands();
    RegisterRecordCommands();
    // m_page counts from 0. With 3 pages, first and previous are enabled on pages 1 and 2, next
    // and last on pages 0 and 1.
    auto firstPrev = [this](CommandUi& ui) { ui.Enable(RecordsetOpen() && m_page > 0); };
    auto nextLast = [this](CommandUi& ui) {
        ui.Enable(RowsPerPage() > 0 && RecordsetOpen() && m_page + 1 < PageCount());
    };
    OnUpdateCommand(ID_DATABASE_FIRST_PAGE, firstPrev);
    OnUpdateCommand(ID_DATABASE_PREV_PAGE, firstPrev);
    OnUpdateCommand(ID_DATABASE_NEXT_PAGE, nextLast);
    OnUpdateCommand(ID_DATABASE_LAST_PAGE, nextLast);
    OnUpdateCommand(ID_DATABASE_BLANK, [](CommandUi& ui) { ui.Enable(false); });
    OnUpdateCommand(ID_DATABASE_OPTIONS, [](CommandUi& ui) { ui.Enable(); });
    // The status panes of the database layout.
    OnUpdateCommand(563, [this](CommandUi& ui) {
        // Shows "total: 340" when everything matches and "total: 12/340" under a filter. A
        // negative count means no usable number, and the pane stays empty.
        if (RecordsetOpen() && m_matchCount >= 0 && m_totalCount >= 0) {
            const QString total = parlo_string(QStringLiteral("ids_total"));
            ui.SetText(m_matchCount == m_totalCount
                           ? QStringLiteral("%1: %2").arg(total).arg(m_matchCount)
                           : QStringLiteral("%1: %2/%3").arg(total).arg(m_matchCount).arg(m_totalCount));
        } else {
            ui.SetText(QString());
        }
    });
    OnUpdateCommand(566, [this](CommandUi& ui) {
        if (RowsPerPage() > 0 && RecordsetOpen() && m_matchCount >= 0)
            ui.SetText(QStringLiteral("%1: %2/%3")
                           .arg(parlo_string(QStringLiteral("ids_page")))
                           // No page of an empty result is shown: none is the first.
                           .arg(PageCount() > 0 ? m_page + 1 : 0)
                           .arg(PageCount()));
        else
            ui.SetText(QString());
    });
    return 0;
}

// Builds the toolbar from a resource table, one row per button, separator or input box. When the
// table cannot be read or parsed the method returns early and m_pageEdit, the combos and the time
// boxes are not created, which is why other methods test these pointers.
void CDbFrame::BuildToolBar()
{
    m_toolBar->SetPermanent(true);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(DpiScaleX(16), DpiScaleY(16)));
    // The texts are registered before any button is made, since ToolbarTooltip is asked for them
    // while the rows are built.
    for (const ToolTipEntry* e = kDbToolTips; e->commandId != 0; ++e)
        AddToolbarTooltip(e->commandId, DbFrameText(e->key));

    QFile file(QStringLiteral(":/toolbars/%1.txt").arg(kDbToolbarId));
    std::vector<ToolbarTableRow> rows;
    if (!file.open(QIODevice::ReadOnly) || !ParseToolbarTable(QString::fromUtf8(file.readAll()), rows))
        return;
    const int format = m_session.formats.dateFormat;
    for (const ToolbarTableRow& row : rows) {
        const UINT id = row.commandId;
        // A row with command id 0 stands for a separator.
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QWidget* box = nullptr;
        if (id == ID_DATABASE_GOTO_PAGE) {
            m_pageEdit = new QLineEdit(m_toolBar);
            m_pageEdit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pageEdit));
            m_pageEdit->setFixedWidth(DpiScaleX(64));
            // Enter in the box runs the same command as the Go button, and OnGoToPage reads the
            // number from this box in both cases.
            connect(m_pageEdit, &QLineEdit::returnPressed, this, [this] { RunCommand(ID_DATABASE_GOTO_PAGE); });
            box = m_pageEdit;
        } else if (id == ID_DATABASE_FIND_COLUMN) {
            m_columnCombo = new CMFCToolBarComboBoxButtonTooltip(id, m_toolBar);
            m_columnCombo->setFixedWidth(DpiScaleX(128));
            // activated fires only on a user's choice, not on setCurrentIndex, so FillFindColumns
            // can select a column without starting a search.
            connect(m_columnCombo, &QComboBox::activated, this, [this] { RunCommand(ID_DATABASE_FIND_COLUMN); });
            box = m_columnCombo;
        } else if (id == ID_DATABASE_FIND_TEXT) {
            m_textCombo = new CMFCToolBarComboBoxButtonFindstr(id, m_toolBar);
            m_textCombo->setFixedWidth(DpiScaleX(192));
            // Read from the highest number down because AddItem inserts at the top: Findstr0, read
            // last, ends up first, in the order SaveState wrote the entries.
            for (int i = kHistorySize - 1; i >= 0; --i) {
                const QString text = AppProfile().GetString(kDbFrameDb, QStringLiteral("Findstr%1").arg(i), QString());
                if (!text.isEmpty())
                    m_textCombo->AddItem(text);
            }
            connect(m_textCombo, &QComboBox::activated, this, [this] { RunCommand(ID_DATABASE_FIND_TEXT); });
            connect(m_textCombo->lineEdit(), &QLineEdit::returnPressed, this,
                    [this] { RunCommand(ID_DATABASE_FIND_TEXT); });
            box = m_textCombo;
        } else if (id == ID_DATABASE_TIME_FROM || id == ID_DATABASE_TIME_TO) {
            auto* edit = new QDateTimeEdit(m_toolBar);
            edit->setDisplayFormat(TimeDisplayFormat(format));
            const QFontMetrics metrics(QApplication::font());
            edit->setFixedWidth(metrics.horizontalAdvance(TimeSample(format)) + DpiScaleX(2) +
                                style()->pixelMetric(QStyle::PM_ScrollBarExtent));
            const QDate today = QDate::currentDate();
            // The saved range counts only as a pair. If either end is missing, both boxes start
            // with today, from 00:00 to 23:59:59.
            const bool saved = m_session.savedTimeFrom && m_session.savedTimeTo;
            if (id == ID_DATABASE_TIME_FROM) {
                edit->setDateTime(saved ? *m_session.savedTimeFrom : QDateTime(today, QTime(0, 0)));
                m_timeFrom = edit;
            } else {
                edit->setDateTime(saved ? *m_session.savedTimeTo : QDateTime(today, QTime(23, 59, 59)));
                m_timeTo = edit;
            }
            // Connected after setDateTime, as that call also emits dateTimeChanged and would run
            // the filter command while the toolbar is still being built.
            connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, id] { RunCommand(id); });
            box = edit;
        }
        if (box) {
            box->setObjectName(QString::number(id));
            box->setToolTip(ToolbarTooltip(id));
            m_toolBar->addWidget(box);
            continue;
        }
        auto* action = new QAction(ToolbarIcon(row.icon), ToolbarTooltip(id), m_toolBar);
        // UpdateToolBar reads the command id back from this data to find the action's enabling
        // rule.
        action->setData(id);
        action->setObjectName(QString::number(id));
        action->setToolTip(ToolbarTooltip(id));
        if (id == ID_DATABASE_TIME_FILTER)
            action->setText(QStringLiteral("%1:").arg(DbFrameText(u"ids_timer")));
        else if (id == ID_DATABASE_GOTO)
            action->setText(DbFrameText(u"ids_goto"));
        else if (id == ID_DATABASE_FIND)
            action->setText(DbFrameText(u"ids_find"));
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        m_toolBar->addAction(action);
        if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action))) {
            if (id == ID_DATABASE_GOTO || id == ID_DATABASE_FIND)
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            else if (id == ID_DATABASE_TIME_FILTER)
                button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
    }
    UpdateToolBar();
}

// Asks the rules from RegisterUpdates for the state of each button. Called after each query and
// each page fill, because both can change which paging commands apply.
void CDbFrame::UpdateToolBar()
{
    for (QAction* action : m_toolBar->actions()) {
        // Actions that addWidget made for the input boxes carry no data, so they are skipped here
        // like separators and the boxes stay usable.
        if (action->isSeparator() || !action->data().isValid())
            continue;
        CommandUi ui(action->data().toUInt());
        if (RunUpdate(ui))
            action->setEnabled(ui.IsEnabled());
    }
}

void CDbFrame::UpdateListColors()
{
    // The list takes the style's window colours; in the dark style the header
    // writes its texts in the style's text colour.
    const QColor back = ToQColor(GetThemeBackColor());
    const QColor text = ToQColor(GetThemeTextColor());
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, back);
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::Text, text);
    m_list->setPalette(palette);
    m_list->setStyleSheet(QStringLiteral("QTableView { background: %1; color: %2; } ").arg(back.name(), text.name()) +
                          CDbHeaderCtrl::StyleSheetFor(IsDarkStyleActive(), text));
}

void CDbFrame::Activate()
{
    // Without an MDI sub-window around it the frame has nothing to activate, and the call does
    // nothing.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

// Receives posted and sent window messages. wm::DbRequery carries keepPage in wParam: 0 goes back
// to the first page, anything else stays on the current one.
LRESULT CDbFrame::OnMessage(Message& m)
{
    switch (m.id) {
    case WM_CLOSE:
        // Inside an MDI area the surrounding sub-window is closed, since closing only the content
        // would leave an empty shell behind.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        return 0;
    case WM_COMMAND:
        RunCommand(LOWORD(m.wParam));
        return 0;
    case wm::DbRequery:
        OnQuery(m.wParam != 0);
        return 0;
    case wm::DbValueRefused:
        OnInvalidCellValue(int(m.wParam), m.lParam == 1);
        return 0;
    case wm::DbColumnsReordered:
        OnColumnsReordered();
        return 0;
    default:
        return 0;
    }
}

void CDbFrame::closeEvent(QCloseEvent* e)
{
    // From here on OnQuery refuses to run, so a requery still waiting in the queue cannot open a
    // new statement after the reset below.
    if (m_session.frame == this)
        m_session.frame = nullptr;
    SaveState();
    // The connection may end before the window is deleted: its statement goes now.
    m_recordset.reset();
    e->accept();
}

// Keeps the time range in the session and the search history in the profile, for the next frame's
// BuildToolBar. Runs at most once per frame: closeEvent and the destructor both call it, and a
// late second run could overwrite what a newer frame has saved. Without the toolbar's boxes
// nothing is stored.
void CDbFrame::SaveState()
{
    if (m_saved || !m_timeFrom || !m_timeTo || !m_textCombo)
        return;
    m_saved = true;
    m_session.savedTimeFrom = m_timeFrom->dateTime();
    m_session.savedTimeTo = m_timeTo->dateTime();
    for (int i = 0; i < std::min(m_textCombo->count(), kHistorySize); ++i)
        AppProfile().WriteString(kDbFrameDb, QStringLiteral("Findstr%1").arg(i), m_textCombo->itemText(i));
}

bool CDbFrame::event(QEvent* e)
{
    // Being put into an MDI sub-window changes the parent, which is the moment to start following
    // it. The call on Show is made for its side effect of remembering the main window.
    if (e->type() == QEvent::ParentChange)
        WatchSubWindow();
    else if (e->type() == QEvent::Show)
        MainWindow();
    return MessageReceiver<QWidget>::event(e);
}

void CDbFrame::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RecalcLayout();
}

void CDbFrame::WatchSubWindow()
{
    FollowMdiSubWindow(this, m_subWindow, [this](bool active) {
        // Only real changes are passed on, so repeated notifications of the same state do not
        // reach the main window.
        if (active != m_active)
            OnMdiActivate(active);
    });
}

QWidget* CDbFrame::MainWindow()
{
    // Remembered while the child is in its area: the frame still finds the main
    // window while it is being destroyed.
    if (m_subWindow && m_subWindow->window() != m_subWindow)
        m_mainWindow = m_subWindow->window();
    return m_mainWindow;
}

void CDbFrame::OnMdiActivate(bool active)
{
    m_active = active;
    // Tells the main window whether the database status panes (563 and 566) should be laid out, as
    // this frame becomes active or inactive.
    if (QWidget* main = MainWindow())
        SendMessage(main, wm::StatusLayoutDatabase, active ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Layout and columns

void CDbFrame::RecalcLayout()
{
    // Places the toolbar along the bottom edge and the list above it, then reads the page again,
    // since a new height changes the rows per page.
    const QRect client = rect();
    if (client.isEmpty())
        return;
    const int h = m_toolBar->sizeHint().height();
    // QRect::bottom() is one less than the height here, hence the + 1: in a window 600 pixels high
    // with a 30 pixel toolbar, bottom() is 599 and the toolbar starts at 570, where the list ends.
    m_toolBar->setGeometry(0, client.bottom() + 1 - h, client.width(), h);
    m_list->setGeometry(0, 0, client.width(), std::max(0, client.height() - h));
    ApplyColumnWidths();
    const int n = RowsPerPage();
    if (n == 0 || m_page >= PageCount() || !RecordsetOpen() || m_recordsetEmpty)
        return;
    // The page number is kept, not the first record: page 2 starts at record 41 with 20 rows and
    // at record 61 with 30.
    if (MoveTo(m_page == 0 ? 1 : std::int64_t(m_page) * n + 1))
        FillPage();
}

void CDbFrame::RebuildColumns()
{
    if (!m_session.db)
        return;
    // Works on a sorted copy of the visible columns and leaves the order of db->columns itself
    // untouched, because FillPage uses a column's index there as its field number in the
    // recordset.
    auto& columns = m_session.db->columns;
    std::vector<DbColumn> sorted;
    for (const DbColumn& c : columns)
        if (c.visible)
            sorted.push_back(c);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DbColumn& a, const DbColumn& b) { return a.order < b.order; });
    // Closes gaps in the numbering: visible columns of order 5, 2 and 9 become 1, 0 and 2.
    // Afterwards the order of each visible column equals its section in the list, which
    // DbColumnAtListPosition and FillPage rely on.
    for (DbColumn& c : columns)
        for (std::size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i].name == c.name) {
                c.order = int(i);
                break;
            }
    // An open cell editor must end before clear() removes the items it belongs to.
    m_list->EndCellEdit(false);
    m_list->clear();
    m_list->setRowCount(0);
    // New sections: the header's moved order starts again from the list positions.
    m_list->setColumnCount(0);
    m_list->setColumnCount(int(sorted.size()));
    QStringList titles;
    for (const DbColumn& c : sorted)
        titles.append(c.title);
    m_list->setHorizontalHeaderLabels(titles);
    ApplyColumnWidths();

    QHeaderView* header = m_list->horizontalHeader();
    // OnColumnClick writes m_orderBy as four words, such as "ORDER BY CID DESC". The name is word
    // 2 and the direction word 3.
    const QStringList words = m_orderBy.split(u' ', Qt::SkipEmptyParts);
    if (words.size() == 4 && words[0] == u"ORDER" && words[1] == u"BY" && m_list->columnCount() > 0) {
        for (int position = 0; position < m_list->columnCount(); ++position) {
            const int index = DbColumnAtListPosition(m_session.db, position);
            if (index >= 0 && columns[std::size_t(index)].name == words[2]) {
                header->setSortIndicatorShown(true);
                header->setSortIndicator(position, words[3] == u"DESC" ? Qt::DescendingOrder : Qt::AscendingOrder);
                return;
            }
        }
    }
    // Reached when there is no sorting or its column is no longer shown. The order is dropped, so
    // the next query does not sort by a column without a visible arrow.
    m_orderBy.clear();
    header->setSortIndicatorShown(false);
}

void CDbFrame::ApplyColumnWidths()
{
    if (!m_session.db)
        return;
    const std::int64_t usable = m_list->UsableWidth();
    for (int i = 0; i < m_list->columnCount(); ++i) {
        const int index = DbColumnAtListPosition(m_session.db, i);
        if (index < 0)
            continue;
        // Widths are stored in millionths of the usable width, so they scale with the window:
        // 250000 of 800 pixels gives 200. The product is formed in 64 bits, as 500000 times 5000
        // already exceeds an int.
        const std::int64_t width = std::int64_t(m_session.db->columns[std::size_t(index)].width) * usable / 1000000;
        m_list->setColumnWidth(i, int(std::max<std::int64_t>(0, width)));
    }
}

// Offers the visible, searchable columns, each with its index in db->columns as item data. The
// first fill selects the column remembered in the profile, or the first entry if that one is not
// found; later fills try to keep the current choice.
void CDbFrame::FillFindColumns()
{
    if (!m_columnCombo || !m_session.db)
        return;
    const QVariant remembered = m_columnCombo->currentData();
    const bool first = m_columnCombo->count() == 0;
    m_columnCombo->clear();
    const auto& columns = m_session.db->columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const DbColumn& c = columns[i];
        if (c.visible && c.name != u"CIMAGE" && IsSearchColumnType(c.type))
            m_columnCombo->addItem(c.title, int(i));
    }
    if (first) {
        const QString findId = AppProfile().GetString(kDbFrameDb, QStringLiteral("Findid"), QString());
        int selected = 0;
        for (int item = 0; item < m_columnCombo->count(); ++item)
            if (columns[std::size_t(m_columnCombo->itemData(item).toInt())].name == findId)
                selected = item;
        m_columnCombo->setCurrentIndex(m_columnCombo->count() > 0 ? selected : -1);
        if (m_columnCombo->currentIndex() >= 0)
            m_findColumn = columns[std::size_t(m_columnCombo->currentData().toInt())].name;
    } else {
        // findData gives -1 when the former column is no longer offered. The combo then shows no
        // choice, and OnFind returns early until the user picks one.
        m_columnCombo->setCurrentIndex(m_columnCombo->findData(remembered));
    }
}

// ---------------------------------------------------------------------------
// Pages

int CDbFrame::RowsPerPage() const
{
    // Follows the list's current height, so the page size can change between two calls whenever
    // the window is resized.
    return m_list->CountPerPage();
}

int CDbFrame::PageCount() const
{
    // Rounds up: 45 matches at 20 rows give 3 pages, 40 give 2. No rows, no matches or a negative
    // count give 0, which also guards the division.
    const int n = RowsPerPage();
    if (n <= 0 || m_matchCount <= 0)
        return 0;
    return m_matchCount / n + (m_matchCount % n ? 1 : 0);
}

bool CDbFrame::RecordsetOpen() const
{
    return m_recordset && m_recordset->IsOpen();
}

// Rows count from 1. A failed move is reported to the user here, so callers only have to stop. The
// recordset must exist; callers check RecordsetOpen first.
bool CDbFrame::MoveTo(std::int64_t row)
{
    const DbError error = m_recordset->MoveAbsolute(row);
    if (error.Failed()) {
        ReportDbException(error);
        return false;
    }
    return true;
}

// Takes a page number counted from 0. A page past the end or a failed move leaves m_page and the
// list as they are, while an empty result clears the rows.
void CDbFrame::GoToPage(int page)
{
    if (!RecordsetOpen())
        return;
    if (m_recordsetEmpty) {
        m_list->setRowCount(0);
        return;
    }
    const int n = RowsPerPage();
    // Page 0 is exempt, so it can be loaded even when the list is too low to hold a row.
    if (page > 0 && (n == 0 || page >= PageCount()))
        return;
    // The first record of a page: with 20 rows, page 2 starts at row 2 * 20 + 1 = 41. The 64 bit
    // product cannot overflow for large pages.
    if (!MoveTo(page == 0 ? 1 : std::int64_t(page) * n + 1))
        return;
    m_page = page;
    FillPage();
}

void CDbFrame::OnFirstPage()
{
    if (!RecordsetOpen() || m_page == 0 || m_recordsetEmpty)
        return;
    if (MoveTo(1)) {
        m_page = 0;
        FillPage();
    }
}

void CDbFrame::OnPrevPage()
{
    const int n = RowsPerPage();
    if (n == 0 || m_page <= 0 || !RecordsetOpen() || m_recordsetEmpty)
        return;
    // m_page changes only after the move has succeeded, so the number shown and the records stay
    // together when it fails.
    if (MoveTo(std::int64_t(n) * (m_page - 1) + 1)) {
        --m_page;
        FillPage();
    }
}

void CDbFrame::OnNextPage()
{
    const int n = RowsPerPage();
    if (n == 0 || !RecordsetOpen() || m_page + 1 >= PageCount() || m_recordsetEmpty)
        return;
    if (MoveTo(std::int64_t(n) * (m_page + 1) + 1)) {
        ++m_page;
        FillPage();
    }
}

void CDbFrame::OnLastPage()
{
    const int n = RowsPerPage();
    if (n == 0 || !RecordsetOpen() || m_page + 1 >= PageCount() || m_recordsetEmpty)
        return;
    // Index of the last page, counted from 0. 45 matches at 20 rows give 2 - 0 = 2; 40 divide
    // evenly and give 2 - 1 = 1, as page 2 would be empty.
    const int last = m_matchCount / n - (m_matchCount % n == 0 ? 1 : 0);
    if (MoveTo(std::int64_t(n) * last + 1)) {
        m_page = last;
        FillPage();
    }
}

void CDbFrame::OnGoToPage()
{
    if (!m_pageEdit)
        return;
    bool ok = false;
    const QString text = m_pageEdit->text().trimmed();
    const int number = text.toInt(&ok, 10);
    // The user counts pages from 1. Empty text, a sign in front, 0, a number too large for an int
    // and the page already shown are ignored; numbers past the last page are turned away in
    // GoToPage.
    if (!ok || text.isEmpty() || !text.at(0).isDigit() || number == 0 || number == m_page + 1)
        return;
    GoToPage(number - 1);
}

// ---------------------------------------------------------------------------
// Search, time filter and sorting

void CDbFrame::OnFind()
{
    if (!m_session.db || !m_columnCombo || !m_textCombo || m_columnCombo->currentIndex() < 0)
        return;
    // The combo holds indexes into db->columns from the time it was filled, so the index is
    // checked against the current size before use.
    const int index = m_columnCombo->currentData().toInt();
    if (index < 0 || std::size_t(index) >= m_session.db->columns.size())
        return;
    const DbColumn& column = m_session.db->columns[std::size_t(index)];
    QString text = m_textCombo->currentText().trimmed();

    if (!text.isEmpty()) {
        bool known = false;
        // Compared without regard to case, so "Cat" and "cat" share one entry. A known text keeps
        // its place; a new one goes on top and pushes out the last beyond ten.
        for (int i = 0; i < m_textCombo->count(); ++i)
            known = known || m_textCombo->itemText(i).compare(text, Qt::CaseInsensitive) == 0;
        if (!known) {
            m_textCombo->insertItem(0, text);
            while (m_textCombo->count() > kHistorySize)
                m_textCombo->removeItem(m_textCombo->count() - 1);
            m_textCombo->setEditText(text);
        }
    }
    bool escaped = false;
    // Texts for text columns are converted for LIKE unless the profile value Search is other than
    // 0. The escaped flag travels with the text, because OnQuery hands both to the clause builder.
    if (column.type == DbTypeText && AppProfile().GetInt(kDbFrameDb, QStringLiteral("Search"), 0) == 0)
        text = MakeLikeSearchText(text, escaped);

    // The find commands also come from Enter, a combo choice and the button, so an unchanged
    // search ends here without another query.
    if (column.name == m_findColumn && text == m_findText && escaped == m_findEscaped)
        return;
    m_findColumn = column.name;
    AppProfile().WriteString(kDbFrameDb, QStringLiteral("Findid"), m_findColumn);
    // With the text empty before and now, changing the column cannot change the result: the column
    // is remembered, but nothing is queried.
    if (!m_findText.isEmpty() || !text.isEmpty()) {
        m_findEscaped = escaped;
        m_findText = text;
        PostMessage(this, wm::DbRequery, 0);
    }
}

void CDbFrame::GetTimeRangeLiterals(DbStatement& from, DbStatement& to) const
{
    const DbmsKind kind = m_session.db ? m_session.db->kind : DbmsOther;
    QDateTime start = m_timeFrom ? m_timeFrom->dateTime() : QDateTime();
    QDateTime end = m_timeTo ? m_timeTo->dateTime() : QDateTime();
    // A range ending at 23:59:59 means the whole day, so the end moves to the next midnight:
    // Friday 23:59:59 becomes Saturday 00:00:00. Other end times are used as they stand.
    if (end.time() == QTime(23, 59, 59))
        end = QDateTime(end.date().addDays(1), QTime(0, 0));
    from = MakeTimestampLiteralFromDate(start, kind);
    to = MakeTimestampLiteralFromDate(end, kind);
}

void CDbFrame::OnTimeFilter()
{
    QWidget* focus = QApplication::focusWidget();
    // The focus usually sits in the line edit inside a time box, not in the box itself, hence the
    // test for ancestors.
    if (focus && (focus == m_timeFrom || focus == m_timeTo || m_timeFrom->isAncestorOf(focus) ||
                  m_timeTo->isAncestorOf(focus)))
        m_list->setFocus();
    DbStatement from, to;
    GetTimeRangeLiterals(from, to);
    // Compared with the literals of the last query, so running the command with an unchanged range
    // costs no new one.
    if (!(from == m_timeFromLiteral) || !(to == m_timeToLiteral))
        PostMessage(this, wm::DbRequery, 0);
}

void CDbFrame::OnColumnClick(int position)
{
    if (!m_session.db || !m_session.db->IsOpen())
        return;
    const int index = DbColumnAtListPosition(m_session.db, position);
    if (index < 0)
        return;
    const DbColumn& column = m_session.db->columns[std::size_t(index)];
    // Image lists and file columns hold keys rather than sortable values; a click on their headers
    // changes nothing.
    if (column.name == u"CIMAGE" || column.type == DbTypeFile)
        return;
    QHeaderView* header = m_list->horizontalHeader();
    Qt::SortOrder order = Qt::AscendingOrder;
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == position)
        order = header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    header->setSortIndicatorShown(true);
    header->setSortIndicator(position, order);
    // Exactly four words, since RebuildColumns and OnQuery split this text and use it only when
    // they find four.
    const QString orderBy = QStringLiteral(" ORDER BY %1 %2")
                                .arg(column.name, order == Qt::DescendingOrder ? QStringLiteral("DESC")
                                                                               : QStringLiteral("ASC"));
    if (orderBy != m_orderBy) {
        m_orderBy = orderBy;
        PostMessage(this, wm::DbRequery, 0);
    }
}

// ---------------------------------------------------------------------------
// The query and one page

void CDbFrame::QueryCounts(const DbStatement* clause)
{
    if (!m_session.db)
        return;
    // With a clause it counts the matches, without one all records. Keeping the two apart lets the
    // status pane show "12/340".
    if (clause) {
        DbStatement count(QStringLiteral("SELECT COUNT(CID) FROM TBMAINZY ") + clause->text, clause->parameters);
        m_matchCount = m_session.db->QueryInt(count);
    } else {
        m_totalCount = m_session.db->QueryInt(DbStatement(QStringLiteral("SELECT COUNT(CID) FROM TBMAINZY")));
    }
}

// Runs the whole query from the current search, range and order. A refused search text shows its
// message and returns before the old recordset is touched, so the list stays usable; once that
// recordset is gone, a failed open leaves none and the paging commands become disabled.
void CDbFrame::OnQuery(bool keepPage)
{
    // A closed window waiting for its deletion queries nothing.
    if (!m_session.db || !m_session.db->IsOpen() || m_session.frame != this)
        return;
    QueryCounts(nullptr);
    DbSearchState state;
    state.kind = m_session.db->kind;
    state.dateFormat = m_session.formats.dateFormat;
    state.findColumn = m_findColumn;
    state.findText = m_findText;
    state.findEscaped = m_findEscaped;
    GetTimeRangeLiterals(state.timeFrom, state.timeTo);
    // Remembered before the clause is checked, so OnTimeFilter compares with the range last tried,
    // even if that query was refused.
    m_timeFromLiteral = state.timeFrom;
    m_timeToLiteral = state.timeTo;
    const DbWhereResult where = BuildDbWhereClause(state, m_session.db->columns);
    if (!where.ok) {
        const QString text = where.errorKey == u"ids_intminmax"
                                 ? QString::asprintf(parlo_string(where.errorKey).toUtf8().constData(),
                                                     static_cast<long long>(where.rangeMin),
                                                     static_cast<long long>(where.rangeMax))
                                 : parlo_string(where.errorKey);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return;
    }
    m_recordset.reset();
    QueryCounts(&where.clause);

    DbStatement select(QStringLiteral("SELECT * FROM TBMAINZY ") + where.clause.text, where.clause.parameters);
    const QStringList words = m_orderBy.split(u' ', Qt::SkipEmptyParts);
    // The order is put together again from its words, because the column name may need another
    // form in a statement of this database kind.
    if (words.size() == 4)
        select.text +=
            QStringLiteral(" ORDER BY %1 %2").arg(DbColumnInStatement(words[2], m_session.db->kind), words[3]);
    auto recordset = std::make_unique<OdbcRecordset>(m_session.db->Connection());
    // Paging jumps to absolute rows and back, which needs a scrollable cursor; a static one also
    // keeps its rows unchanged while it is open.
    const DbError error = recordset->Open(select, OdbcRecordset::Cursor::Static);
    if (error.Failed()) {
        ReportDbException(error);
        UpdateToolBar();
        return;
    }
    m_recordset = std::move(recordset);
    // Taken now because FillPage moves the cursor on: after the last page IsEOF is true for a
    // result full of records too.
    m_recordsetEmpty = m_recordset->IsEOF();
    if (keepPage) {
        GoToPage(m_page);
    } else {
        m_page = 0;
        // No move is needed: a freshly opened recordset stands on its first row, where FillPage
        // starts reading.
        FillPage();
    }
    UpdateToolBar();
}

// Copies up to one page of records from the cursor's current position, so callers must move there
// first. It leaves the cursor behind the last row read, which is why each refill needs a new move.
void CDbFrame::FillPage()
{
    if (!m_session.db || !RecordsetOpen())
        return;
    const int pageSize = RowsPerPage();
    if (m_pageEdit)
        m_pageEdit->setText(QString::number(m_page + 1));
    // A refill ends an edit without storing it.
    m_list->EndCellEdit(false);
    m_list->setUpdatesEnabled(false);
    m_list->setRowCount(0);
    m_cellKeys.clear();
    const auto& columns = m_session.db->columns;
    DbError failure;
    int added = 0;
    while (!m_recordset->IsEOF() && added < pageSize) {
        DbError error;
        // The record id is read from field 0, so CID has to be the table's first column.
        const int id = GetFieldInt(*m_recordset, 0);
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        // Created before the cells so that every row carries its id, even if the first visible
        // cell stays empty. The cell at position 0 later reuses this item through m_list->item.
        auto* first = new QTableWidgetItem;
        first->setData(Qt::UserRole, id);
        m_list->setItem(row, 0, first);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const DbColumn& column = columns[i];
            QString text;
            if (column.name == u"CIMAGE") {
                const QString images = m_recordset->GetText(int(i), &error).value_or(QString());
                // The images are separated by semicolons, so "a;b;c" has two of them and counts as
                // 3. The cell shows the count, while the full text is kept in m_cellKeys under the
                // column name and id, such as CIMAGE17.
                const int count = images.isEmpty() ? 0 : int(images.count(u';')) + 1;
                if (!images.isEmpty())
                    m_cellKeys.insert(QStringLiteral("CIMAGE%1").arg(id), images);
                text = QString::number(count);
            } else if (column.name == u"CID") {
                text = QString::number(id);
            } else if (column.visible) {
                text = FormatFieldText(m_session.formats, *m_recordset, int(i), column, m_session.db->kind,
                                       m_decimalSeparator, &error);
            }
            if (!column.visible || text.isEmpty())
                continue;
            if (column.type == DbTypeFile) {
                // A file value is a key and a display text joined by one asterisk: "k1*plan"
                // stores k1 in m_cellKeys and shows "plan". A value that does not split into
                // exactly two parts leaves the cell empty.
                const QStringList parts = text.split(u'*');
                if (parts.size() != 2)
                    continue;
                m_cellKeys.insert(column.name + QString::number(id), parts[0]);
                text = parts[1];
            }
            QTableWidgetItem* item = m_list->item(row, column.order);
            if (!item) {
                item = new QTableWidgetItem;
                m_list->setItem(row, column.order, item);
            }
            item->setText(text);
        }
        ++added;
        // A row with a failed field stays in the list as far as it was filled, but no further rows
        // are read.
        if (error.Failed()) {
            failure = error;
            break;
        }
        const DbError moved = m_recordset->MoveNext();
        if (moved.Failed()) {
            failure = moved;
            break;
        }
    }
    m_list->setUpdatesEnabled(true);
    m_list->viewport()->repaint();
    UpdateToolBar();
    // Shown only after updates are on again and the list is painted, so the rows read so far are
    // visible behind the message box.
    if (failure.Failed())
        AfxMessageBox(FormatDbException(failure), MB_ICONEXCLAMATION);
}
