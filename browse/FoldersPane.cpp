/*
 * Shows the folder tree and its toolbar, and turns a change of the tree's current folder into a
 * remembered profile entry, a history entry and a message to the browse view. Both constructors
 * register the pane with the browse windows, set up the model, build the widgets and only then
 * select a folder, so that the selection already reaches OnSelectionChanged(). Back, Forward and
 * the capture folder button go through SelectFolder() and thus end in that same handler.
 * CurrentFoldersPane() makes a missing pane on demand with the installed maker.
 */
#include "browse/FoldersPane.h"

#include "browse/BrowseFrame.h"
#include "browse/BrowseHost.h"
#include "core/ProfileSaveFolder.h"
#include "browse/BrowseView.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "ui/CommandTable.h"
#include "ui/MenuResource.h"
#include "ui/ToolBarEx.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

namespace {

constexpr UINT kFolderToolbarId = 292;

const QString kSettings = QStringLiteral("Settings");

// A root path such as "/" already ends with the slash and stays as it is, while "/data" becomes
// "/data/".
QString WithSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// The remembered folder: the path in UTF-16LE.
QByteArray EncodeFolder(const QString& path)
{
    QByteArray bytes;
    // Low byte first: 'A' (0x0041) is stored as 41 00. No terminator is added; the length of the
    // entry marks the end.
    for (const QChar c : path) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The reverse of EncodeFolder(). It also accepts data with a terminator, since a zero unit ends
// the path.
QString DecodeFolder(const QByteArray& bytes)
{
    QString path;
    // Testing i + 1 drops an odd last byte: of 5 bytes the pairs at 0 and 2 are read and the fifth
    // is ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        // Plain char may be signed, so both bytes pass through uint8_t first. Otherwise E9 00
        // would sign-extend to 0xFFE9 instead of giving 0x00E9.
        const char16_t unit = char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        path.append(QChar(unit));
    }
    return path;
}

// The capture save folder of the profile section `section`, made when `create`;
// false when there is none.
bool CaptureFolder(QString& folder, const QString& section, bool create)
{
    return GetProfileSaveFolder(folder, section, create);
}

} // namespace

QString RecordFolder()
{
    char16_t buffer[260] = {};
    velcor_record_dir(buffer);
    // fromUtf16() without a length reads up to a zero unit. This one keeps it inside the buffer,
    // so a path has at most 259 units.
    buffer[259] = 0;
    return QString::fromUtf16(buffer);
}

// This can construct a pane. The maker returns nothing; the new pane is picked up from
// windows->foldersPane, where its constructor has put it.
CFoldersPane* CurrentFoldersPane()
{
    BrowseWindows* windows = RegisteredBrowseWindows();
    if (!windows)
        return nullptr;
    if (!windows->foldersPane && windows->makeFoldersPane)
        windows->makeFoldersPane();
    return qobject_cast<CFoldersPane*>(windows->foldersPane.data());
}

// The maker is kept only while browse windows are registered, so they have to be registered before
// this call.
void SetFoldersPaneMaker(std::function<void()> make)
{
    if (BrowseWindows* windows = RegisteredBrowseWindows())
        windows->makeFoldersPane = std::move(make);
}

std::function<void()> FoldersPaneMaker()
{
    BrowseWindows* windows = RegisteredBrowseWindows();
    return windows ? windows->makeFoldersPane : std::function<void()>();
}

namespace {

// The tree shows folders and drives alone, yet its model asks for the icon and the
// type of every entry it lists, files too, on the UI thread as each folder's entries
// arrive: for a file that is the MIME database, loaded at its first use (the root
// folder's files, during the main window's first showing) and then reading the
// first bytes of each file of an expanded folder. Files get neither here.
class FolderIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override
    {
        // A null icon is enough for a file, as the model's filter gives files no row in the tree.
        return info.isDir() ? QFileIconProvider::icon(info) : QIcon();
    }
    QString type(const QFileInfo& info) const override
    {
        return info.isDir() ? QFileIconProvider::type(info) : QString();
    }
};

void SetUpModel(QFileSystemModel* model, QAbstractFileIconProvider* icons)
{
    // Before the root path: the model starts reading with it.
    model->setIconProvider(icons);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setRootPath(QDir::rootPath());
}

bool OpensOnDoubleClick()
{
    // A missing entry counts as 1, so a double click opens the browse window by default.
    return AppProfile().GetInt(kSettings, QStringLiteral("DblclickFolders"), 1) != 0;
}

// The remembered folder to select; empty when the folder is not remembered.
QString RememberedFolder()
{
    if (AppProfile().GetInt(kSettings, QStringLiteral("SaveCurrentDirectory"), 1) == 0)
        return QString();
    const std::optional<QByteArray> saved = AppProfile().GetBinary(QStringLiteral("titleext"), QStringLiteral("bdir"));
    return saved && !saved->isEmpty() ? DecodeFolder(*saved) : QString();
}

// The model's index of a folder the tree can select; invalid for anything else.
QModelIndex FolderIndex(const QFileSystemModel* model, const QString& folder)
{
    // Cleaning removes a trailing separator and resolves "..": "/data/a/../b/" becomes "/data/b".
    const QString clean = QDir::cleanPath(folder);
    if (!QFileInfo(clean).isDir())
        return QModelIndex();
    return model->index(clean);
}

// A newly selected folder is remembered for the next run.
void RememberFolder(const QString& path)
{
    if (AppProfile().GetInt(kSettings, QStringLiteral("SaveCurrentDirectory"), 1) != 0)
        AppProfile().WriteBinary(QStringLiteral("titleext"), QStringLiteral("bdir"), EncodeFolder(path));
}

} // namespace

// Touches only the profile and the file system, not a widget or a model, so it can run well before
// the pane is made. A remembered folder that no longer exists leaves start.folder empty and its
// profile entry unchanged.
FoldersPaneStart StartFoldersPane()
{
    FoldersPaneStart start;
    start.openOnDoubleClick = OpensOnDoubleClick();
    const QString folder = RememberedFolder();
    const QFileInfo info(QDir::cleanPath(folder));
    if (!folder.isEmpty() && info.isDir()) {
        // As the tree's model names it: whole, without a trailing separator.
        start.folder = QDir::cleanPath(info.absoluteFilePath());
        RememberFolder(start.folder);
    }
    return start;
}

CFoldersPane::CFoldersPane(QWidget* parent)
    : QWidget(parent), m_iconProvider(std::make_unique<FolderIconProvider>()), m_model(new QFileSystemModel(this)),
      m_tree(new QTreeView(this)),
      m_toolBar(new CMFCToolBarEx(this))
{
    // Registered before anything else is built, so a CurrentFoldersPane() call made meanwhile
    // finds this pane and does not run the maker again.
    if (BrowseWindows* windows = RegisteredBrowseWindows())
        windows->foldersPane = this;
    SetUpModel(m_model, m_iconProvider.get());
    Build(OpensOnDoubleClick());
    // This selection is an ordinary one: it writes the folder back to the profile, starts the back
    // history and notifies an existing browse view.
    const QString folder = RememberedFolder();
    if (!folder.isEmpty())
        SelectFolder(folder);
    UpdateToolBar();
}

CFoldersPane::CFoldersPane(const FoldersPaneStart& start, QWidget* parent)
    : QWidget(parent), m_iconProvider(std::make_unique<FolderIconProvider>()), m_model(new QFileSystemModel(this)),
      m_tree(new QTreeView(this)), m_toolBar(new CMFCToolBarEx(this)), m_captureSection(start.captureSection)
{
    if (BrowseWindows* windows = RegisteredBrowseWindows())
        windows->foldersPane = this;
    SetUpModel(m_model, m_iconProvider.get());
    Build(start.openOnDoubleClick);
    if (const QModelIndex folder = start.folder.isEmpty() ? QModelIndex() : FolderIndex(m_model, start.folder);
        folder.isValid()) {
        // setCurrentIndex() emits currentChanged before it returns, so the flag covers exactly
        // this selection. The folder still enters the back history; without that, Back would stay
        // disabled after the user's first change of folder.
        m_quietSelection = true;
        m_tree->expand(folder);
        m_tree->setCurrentIndex(folder);
        m_tree->scrollTo(folder);
        m_quietSelection = false;
    }
    UpdateToolBar();
}

// Must run after SetUpModel() and before the first selection, because the connections made here
// are what record that selection.
void CFoldersPane::Build(bool openOnDoubleClick)
{
    m_tree->setObjectName(QStringLiteral("1"));
    m_tree->setModel(m_model);
    // Column 0 is the name; the model's size, type and date columns are hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
    m_tree->setFrameShape(QFrame::StyledPanel);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens the browse window instead of expanding the folder while
    // "DblclickFolders" is set.
    m_tree->setExpandsOnDoubleClick(!openOnDoubleClick);
    // setModel() gives the tree a new selection model, so this connection has to come after it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { OnSelectionChanged(); });
    connect(m_tree, &QTreeView::doubleClicked, this, [this, openOnDoubleClick] {
        if (openOnDoubleClick)
            OnDoubleClick();
    });
    UpdateTreeColors();
    // The listener captures this; the destructor removes it by the id kept here, so no style
    // change calls into a destroyed pane.
    m_styleListener = AddStyleChangeListener([this] { UpdateTreeColors(); });
    BuildToolBar();
    setFocusProxy(m_tree);
}

CFoldersPane::~CFoldersPane()
{
    RemoveStyleChangeListener(m_styleListener);
    // The registration is cleared only if it still names this pane. A pane that has registered
    // since then stays current.
    if (BrowseWindows* windows = RegisteredBrowseWindows(); windows && windows->foldersPane == this)
        windows->foldersPane = nullptr;
}

void CFoldersPane::BuildToolBar()
{
    m_toolBar->setObjectName(QStringLiteral("2"));
    m_toolBar->SetPermanent(true);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(DpiScaleX(16), DpiScaleY(16)));
    // The commands are registered before the button table is read, so they exist even when the
    // table cannot be loaded and the toolbar stays empty.
    OnCommand(ID_FOLDERS_BACK, [this] { OnBack(); });
    OnCommand(ID_FOLDERS_FORWARD, [this] { OnForward(); });
    OnCommand(ID_FOLDERS_BROWSE, [] { ShowBrowseFrame(); });
    OnCommand(ID_FOLDERS_CAPTURE_FOLDER, [this] { OnCaptureFolder(); });
    OnCommand(ID_FOLDERS_EXPLORE_CAPTURE, [this] { OnExploreCaptureFolder(); });
    OnCommand(ID_FOLDERS_EXPLORE_RECORD, [this] { OnExploreRecordFolder(); });

    QFile file(QStringLiteral(":/toolbars/%1.txt").arg(kFolderToolbarId));
    std::vector<ToolbarTableRow> rows;
    if (!file.open(QIODevice::ReadOnly) || !ParseToolbarTable(QString::fromUtf8(file.readAll()), rows))
        return;
    for (const ToolbarTableRow& row : rows) {
        if (row.commandId == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        auto* action = new QAction(ToolbarIcon(row.icon), QString(), m_toolBar);
        // Action() finds a button by this id, and UpdateToolBar() depends on it.
        action->setData(row.commandId);
        // The id is captured by value because the rows are gone once this function returns. The
        // refresh after the command picks up what it changed, such as a capture folder just
        // created.
        connect(action, &QAction::triggered, this, [this, id = row.commandId] {
            RunCommand(id);
            UpdateToolBar();
        });
        m_toolBar->addAction(action);
    }
}

QAction* CFoldersPane::Action(UINT commandId) const
{
    for (QAction* action : m_toolBar->actions())
        if (!action->isSeparator() && action->data().toUInt() == commandId)
            return action;
    return nullptr;
}

// The last entry of the back history is the folder now selected, so Back needs at least two
// entries, whereas Forward needs just one.
void CFoldersPane::UpdateToolBar()
{
    QString capture;
    // The folder is not made for a tooltip.
    const bool haveCapture = CaptureFolder(capture, m_captureSection, false);
    const QString record = RecordFolder();
    // A button that the toolbar table does not list is skipped.
    auto set = [this](UINT id, bool enabled, const QString& tip) {
        if (QAction* action = Action(id)) {
            action->setEnabled(enabled);
            action->setToolTip(tip);
            action->setText(tip);
        }
    };
    set(ID_FOLDERS_BACK, m_backHistory.size() >= 2, parlo_string(QStringLiteral("ids_back")));
    set(ID_FOLDERS_FORWARD, !m_forwardHistory.empty(), parlo_string(QStringLiteral("ids_forward")));
    set(ID_FOLDERS_BROWSE, true, parlo_string(QStringLiteral("ids_browse")));
    set(ID_FOLDERS_CAPTURE_FOLDER, true,
        haveCapture ? parlo_string(QStringLiteral("ids_browse")) + u' ' + capture : QString());
    set(ID_FOLDERS_EXPLORE_CAPTURE, true,
        haveCapture ? parlo_string(QStringLiteral("ids_open")) + u' ' + capture : QString());
    set(ID_FOLDERS_EXPLORE_RECORD, true,
        record.isEmpty() ? QString() : parlo_string(QStringLiteral("ids_open")) + u' ' + record);
}

// On failure the caller's string is left unchanged.
bool CFoldersPane::GetSelectedFolder(QString& folder) const
{
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid())
        return false;
    const QString path = m_model->filePath(index);
    if (path.isEmpty())
        return false;
    folder = WithSlash(path);
    return true;
}

// Has the side effects of a click in the tree, through OnSelectionChanged(). Selecting the folder
// that is already current emits no change and therefore adds no history entry.
bool CFoldersPane::SelectFolder(const QString& folder)
{
    const QModelIndex index = FolderIndex(m_model, folder);
    if (!index.isValid())
        return false;
    m_tree->expand(index);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

void CFoldersPane::UpdateTreeColors()
{
    QPalette palette = m_tree->palette();
    palette.setColor(QPalette::Base, ToQColor(GetThemeBackColor()));
    palette.setColor(QPalette::Window, ToQColor(GetThemeBackColor()));
    palette.setColor(QPalette::Text, ToQColor(GetThemeTextColor()));
    m_tree->setPalette(palette);
}

void CFoldersPane::OnSelectionChanged()
{
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid())
        return;
    const QString path = m_model->filePath(index);
    // Start-up has remembered the first folder already; no browse view waited for it.
    if (!m_quietSelection)
        RememberFolder(path);
    if (!path.isEmpty())
        m_backHistory.push_back(path);
    // Posted rather than called directly, so the view reacts after this handler and the tree's own
    // selection change have finished.
    if (CBrowseView* view = CurrentBrowseView(); view && !m_quietSelection)
        PostMessage(view, wm::ChangeCurrentFolder);
    UpdateToolBar();
}

// With the back history A, B, C, C moves to the forward history and B is taken off; selecting B
// appends it again. That leaves A, B behind and C ahead.
void CFoldersPane::OnBack()
{
    if (m_backHistory.size() < 2)
        return;
    m_forwardHistory.push_back(m_backHistory.back());
    m_backHistory.pop_back();
    const QString previous = m_backHistory.back();
    m_backHistory.pop_back();
    // Selecting it appends it again.
    if (!SelectFolder(previous))
        m_backHistory.push_back(previous);
    UpdateToolBar();
}

void CFoldersPane::OnForward()
{
    if (m_forwardHistory.empty())
        return;
    // The entry is removed before it is selected, so a folder that has since been deleted does not
    // block the entries before it. A successful selection appends the folder to the back history.
    const QString next = m_forwardHistory.back();
    m_forwardHistory.pop_back();
    SelectFolder(next);
    UpdateToolBar();
}

void CFoldersPane::OnDoubleClick()
{
    QString folder;
    if (GetSelectedFolder(folder))
        ShowBrowseFrame();
}

void CFoldersPane::OnCaptureFolder()
{
    QString folder;
    // Unlike the tooltip's lookup, this one may create the folder, since the user has asked to go
    // there.
    if (CaptureFolder(folder, m_captureSection, true))
        SelectFolder(folder);
}

void CFoldersPane::OnExploreCaptureFolder()
{
    QString folder;
    if (CaptureFolder(folder, m_captureSection, true))
        ShellOpen(folder);
}

void CFoldersPane::OnExploreRecordFolder()
{
    const QString folder = RecordFolder();
    if (!folder.isEmpty())
        ShellOpen(folder);
}

void CFoldersPane::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int toolBarHeight = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(0, 0, width(), toolBarHeight);
    // The tree keeps a one-pixel margin: in a 200 x 300 pane with a 24-pixel toolbar it is 198 x
    // 274 at (1, 25). The lower bound of 0 avoids negative sizes while the pane is very small.
    m_tree->setGeometry(1, toolBarHeight + 1, std::max(0, width() - 2), std::max(0, height() - toolBarHeight - 2));
}

void CFoldersPane::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Passes on focus that arrives at the pane itself, so the keyboard works in the tree.
    m_tree->setFocus();
}
