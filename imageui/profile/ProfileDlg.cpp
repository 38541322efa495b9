/*
 * Runs the one modeless window that plots the values along a view's selected line. Views reach it
 * through free functions that look the window up at each call, so no pointer to it goes stale
 * here. A view is bound first with SetView, then UpdateProfile pulls its samples into the graph;
 * later changes of the document's pixels come back through the same refresh. Toolbar clicks go to
 * RunCommand, and button states are brought up to date from the graph, often by a posted message.
 * Exports read their samples back from the graph, not from the view.
 */
#include "imageui/profile/ProfileDlg.h"

#include "core/ErrorBoxes.h"
#include "core/ProgramTempFolder.h"
#include "imageui/commands/ImageCommandDialogs.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/commands/LineProfile.h"
#include "imageui/commands/ProcessingSettings.h"
#include "imageui/dialogs/ChannelDlg.h"
#include "imageui/dialogs/DialogUnits.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/WholeFile.h"
#include "res/CommandIds.h"
#include "ui/DibMimeData.h"
#include "ui/FileFilter.h"
#include "ui/MFCColorDialogEx.h"
#include "ui/MenuResource.h"
#include "ui/ScreenCapture.h"
#include "ui/Texts.h"
#include "view/ImageDocument.h"
#include "view/ScopeView.h"
#include "view/UndoHistory.h"
#include "view/ViewEvents.h"
#include "view/ViewUndo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QMainWindow>
#include <QMimeData>
#include <QTemporaryFile>

#include <cerrno>

namespace {

// The media type of an .xlsx workbook, passed with the path when the export is handed to the
// desktop.
const QString kWorkbookType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// One row of the tooltip table: the command, the key of its text and what stands before that text.
// The key is resolved when the tooltip is asked for, not when the table is built.
struct ButtonTip
{
    UINT id;
    const char16_t* key;
    const char* prefix;
};

// The tooltips of the buttons; the zoom buttons carry their axis in front.
constexpr ButtonTip kTips[] = {
    {ID_PROFILE_BEST_FIT, u"ids_pdbestfit", ""},
    {ID_HISTOGRAM_ZOOMIN_X, u"ids_zoomin", "X "},
    {ID_HISTOGRAM_ZOOMOUT_X, u"ids_zoomout", "X "},
    {ID_HISTOGRAM_ZOOMIN_Y, u"ids_zoomin", "Y "},
    {ID_HISTOGRAM_ZOOMOUT_Y, u"ids_zoomout", "Y "},
    {ID_PROFILE_COPY, u"ids_copy", ""},
    {ID_PROFILE_CAPTURE, u"ids_capture", ""},
    {ID_PROFILE_SAVE_AS, u"ids_saveas", ""},
    {ID_PROFILE_EXPORT_EXCEL, u"ids_exportexcel", ""},
    {ID_PROFILE_EXPORT_TEXT, u"ids_export", ""},
    {ID_PROFILE_BACKGROUND, u"ids_background", ""},
    {ID_PROFILE_STAT, u"ids_stat", ""},
};

// Shows the wait cursor for the length of a scope. Qt stacks override cursors, so each set needs
// exactly one restore; the destructor gives it on every return path, and copying is barred because
// a copy would restore twice.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Returns an empty path on Cancel, which ExportText takes as the sign to stop. The default suffix
// turns a typed "values" into "values.txt".
QString ChooseTextFile(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(QtNameFilters(MakeFileFilter(QStringLiteral("Text Files|*.txt"))));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

// Writes to columns only after OK, so a cancelled dialog leaves the caller's choice as it was.
bool ChooseChannels(QWidget* parent, ProfileColumns& columns)
{
    CChannelDlg dialog(parent);
    if (dialog.DoModal() != IDOK)
        return false;
    columns = dialog.Channels();
    return true;
}

// The colour goes both ways: it comes in as the dialog's starting colour and is replaced only on
// OK.
bool ChooseColor(QWidget* parent, COLORREF& color)
{
    CMFCColorDialogEx dialog(color, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    color = dialog.GetColor();
    return true;
}

// A unique workbook name in the system's temporary folder, kept after the program
// ends so that the application it is handed to can still read it.
QString NewWorkbookPath()
{
    // Qt replaces the XXXXXX with characters that make the name unique, and open() creates the
    // file, which reserves the name.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("profile-XXXXXX.xlsx")));
    // Without this the file would be deleted as soon as the local object goes out of scope, before
    // the workbook is written.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString path = file.fileName();
    // Closed but left on disk, empty, for the workbook writer to fill by name.
    file.close();
    return path;
}

// The first top-level QMainWindow, or null, in which case the dialog is made without a parent.
QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

// The dialog while it is shown, else null; looked up once per use.
CProfileDlg* VisibleProfileDialog()
{
    CProfileDlg* dialog = ProfileDialog();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

bool ProfileDialogVisible() { return VisibleProfileDialog() != nullptr; }

// Does nothing while the dialog is hidden or not yet made. SetView has to come first, because
// UpdateProfile reads the samples of the view that is bound at that moment.
void BindProfileDialog(CScopeView* view)
{
    CProfileDlg* dialog = VisibleProfileDialog();
    if (!dialog)
        return;
    dialog->SetView(view);
    dialog->UpdateProfile();
}

} // namespace

// --- The toolbar ----------------------------------------------------------------------

CProfileDlgToolBar::CProfileDlgToolBar(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
}

bool CProfileDlgToolBar::Load()
{
    // The resource number goes into the path, giving ":/toolbars/323.txt".
    QFile file(QStringLiteral(":/toolbars/%1.txt").arg(int(CProfileDlg::kToolbarResource)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::vector<ToolbarTableRow> rows;
    if (!ParseToolbarTable(QString::fromUtf8(file.readAll()), rows))
        return false;
    for (const ToolbarTableRow& row : rows) {
        // Command 0 marks a separator in the table, so it can't stand for a button.
        if (row.commandId == 0) {
            addSeparator();
            continue;
        }
        const QString tip = TooltipText(row.commandId);
        QAction* action = addAction(ToolbarIcon(row.icon), tip);
        action->setToolTip(tip);
        // This is the link between a button and its command: Button() searches by this value and
        // the dialog's triggered handler passes it to RunCommand.
        action->setData(row.commandId);
        action->setObjectName(QString::number(row.commandId));
        // The statistics button is the one with an on/off state; the others just fire.
        action->setCheckable(row.commandId == ID_PROFILE_STAT);
    }
    return true;
}

// Null when the toolbar has no such button, for example after a failed Load, so callers must test
// the result.
QAction* CProfileDlgToolBar::Button(UINT id) const
{
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

// An id that is missing from kTips gives an empty string. For ID_HISTOGRAM_ZOOMIN_X the result is
// "X " followed by the text of ids_zoomin.
QString CProfileDlgToolBar::TooltipText(UINT id)
{
    for (const ButtonTip& tip : kTips)
        if (tip.id == id)
            return QString::fromLatin1(tip.prefix) + Text(tip.key);
    return {};
}

// --- The dialog -----------------------------------------------------------------------

CProfileDlg::CProfileDlg(QWidget* parent) : MessageReceiver<CResizableDialog>(parent)
{
    setWindowTitle(QStringLiteral("Profile"));
    resize(MapDialogRect(this, 0, 0, 530, 245).size());
    // The placeholder of control 1418 covers the client area; the graph takes it over.
    auto* placeholder = new QWidget(this);
    placeholder->setObjectName(ControlName(kGraphId));
    placeholder->setGeometry(rect());
    // The statistics band starts as the stored setting says. The graph stays hidden here and gets
    // its place in OnInitDialog, when it is attached to the placeholder.
    m_graph = new CGraphImpl(ProfileStatistics() != 0, this);
    m_graph->hide();
    m_holder.SetGraph(m_graph);
    m_toolBar = new CProfileDlgToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->Load();
    // One connection serves the whole toolbar; the command id travels in the action's data.
    connect(m_toolBar, &QToolBar::actionTriggered, this, [this](QAction* action) {
        RunCommand(action->data().toUInt());
    });
    // The real dialogs are the defaults. The commands call them only through m_prompts, so a
    // caller of UserPrompts() can replace them.
    m_prompts.textFile = &ChooseTextFile;
    m_prompts.channels = &ChooseChannels;
    m_prompts.color = &ChooseColor;
    m_prompts.openWorkbook = [](const QString& path) { return OpenWithDesktop(path, kWorkbookType); };
}

// Clears the shared pointer only if it still names this dialog, so that destroying one instance
// can't unhook another that has registered since.
CProfileDlg::~CProfileDlg()
{
    if (UndoCallbacks().ProfileDialog == this)
        UndoCallbacks().ProfileDialog = nullptr;
}

void CProfileDlg::SetView(CScopeView* view)
{
    // Binding the same view again keeps the existing connections and avoids doubling them.
    if (view == m_view.data())
        return;
    // The old document may outlive the binding, and its signals would go on triggering refreshes
    // for a view that is no longer shown.
    for (const QMetaObject::Connection& link : m_documentLinks)
        disconnect(link);
    m_documentLinks.clear();
    m_view = view;
    if (!view)
        return;
    ImageDocument* document = view->Document().get();
    // Reads m_view when the signal arrives instead of capturing the view. If the view has been
    // destroyed, the QPointer gives null and RefreshProfileIfShown returns at once.
    const auto follow = [this] { RefreshProfileIfShown(m_view.data()); };
    m_documentLinks.push_back(connect(document, &ImageDocument::imageChanged, this, follow));
    m_documentLinks.push_back(connect(document, &ImageDocument::pixelsChanged, this, follow));
}

CScopeView* CProfileDlg::View() const { return m_view.data(); }

void CProfileDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PROFILE"));
    // The toolbar goes above every control: they move down by its height, and the
    // dialog grows by as much.
    const int h = m_toolBar->sizeHint().height();
    QWidget* placeholder = GetDlgItem(kGraphId);
    // Moves direct children only, since nested widgets move along with their parents. The toolbar
    // takes the freed strip, and the graph is left out because it gets its place from the
    // placeholder, which does move. With a toolbar 26 pixels high, a control at y = 10 ends up at
    // 36.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_toolBar && child != m_graph)
            child->move(child->x(), child->y() + h);
    resize(width(), height() + h);
    m_toolBar->setGeometry(0, 0, width(), h);
    AnchorControl(m_toolBar, kAnchorTopLeft, kAnchorTopRight);
    if (placeholder) {
        m_graph->Attach(placeholder);
        // deleteLater keeps the placeholder alive until the event loop runs, so its name is
        // cleared first; otherwise two children would carry the graph's name for a while.
        placeholder->setObjectName(QString());
        m_graph->setObjectName(ControlName(kGraphId));
        placeholder->deleteLater();
    }
    AnchorControl(m_graph, kAnchorTopLeft, kAnchorBottomRight);
    UpdateProfile();
    UpdateToolBarStates();
    // Centres the dialog on its owner. With the owner's centre at (960, 540) and a dialog of 800 x
    // 500, whose own centre is (399, 249), the top left corner goes to (561, 291).
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
}

// Hides the window instead of destroying it, so the graph and the bound view survive until the
// next show. Setting the flag lets the hint appear once more after reopening.
void CProfileDlg::OnCancel()
{
    m_tipPending = true;
    hide();
}

// Acts on the sign of LineProfileCallback's result. Negative: the graph keeps what it shows and
// the hint may be posted. Zero: the graph is emptied. Positive: the result goes to the graph's
// holder together with the samples. Without a bound view nothing changes.
void CProfileDlg::UpdateProfile()
{
    if (!m_view)
        return;
    std::vector<COLORREF16> samples;
    const int result = LineProfileCallback(m_view.data(), &samples);
    if (result < 0) {
        // The flag limits the hint to one box until the dialog is closed again, however often the
        // views ask for a refresh. The box is posted, not shown here, so the caller's update
        // finishes before a modal box opens.
        if (m_tipPending) {
            m_tipPending = false;
            PostMessage(this, wm::ShowHintBox);
        }
        return;
    }
    if (result == 0) {
        m_graph->SetData(nullptr, nullptr, nullptr, nullptr, 0, 0);
        m_graph->Invalidate();
        UpdateToolBarStates();
        return;
    }
    // Once a profile has been read the hint has no more use, so it is dropped until OnCancel sets
    // the flag again.
    m_tipPending = false;
    if (m_holder.SetProfile(samples.data(), unsigned(samples.size()), std::uint16_t(result)))
        UpdateToolBarStates();
}

// Takes the states from the graph, so call it after a change of data or zoom. Buttons not named
// here keep their state, and a missing button is skipped, which lets the dialog work even if the
// toolbar table could not be loaded.
void CProfileDlg::UpdateToolBarStates()
{
    auto enable = [this](UINT id, bool on) {
        if (QAction* a = m_toolBar->Button(id))
            a->setEnabled(on);
    };
    enable(ID_HISTOGRAM_ZOOMIN_X, m_graph->CanZoomIn(true));
    enable(ID_HISTOGRAM_ZOOMIN_Y, m_graph->CanZoomIn(false));
    enable(ID_HISTOGRAM_ZOOMOUT_X, m_graph->CanZoomOut(true));
    enable(ID_HISTOGRAM_ZOOMOUT_Y, m_graph->CanZoomOut(false));
    const bool data = m_graph->HasData();
    enable(ID_PROFILE_BEST_FIT, data);
    enable(ID_PROFILE_EXPORT_TEXT, data);
    enable(ID_PROFILE_EXPORT_EXCEL, data);
    // A checkable action flips itself when clicked; setting it from the graph makes the graph's
    // flag the one that counts.
    if (QAction* stat = m_toolBar->Button(ID_PROFILE_STAT))
        stat->setChecked(m_graph->GetShowStats());
}

// Receives what the dialog posts to itself: ProfileToolbar refreshes the buttons, ShowHintBox
// opens the hint. Other ids are ignored.
LRESULT CProfileDlg::OnMessage(Message& m)
{
    if (m.id == wm::ProfileToolbar) {
        UpdateToolBarStates();
    } else if (m.id == wm::ShowHintBox) {
        AfxMessageBox(Text(u"ids_lptips"), MB_OK | MB_ICONINFORMATION);
    }
    return 0;
}

// Cases that break have changed the zoom and go on to post a toolbar refresh; cases that return
// skip it. ToggleStatistics returns too, because it posts its own. A new command that alters what
// the buttons depend on should break.
void CProfileDlg::RunCommand(UINT id)
{
    switch (id) {
    case ID_PROFILE_BEST_FIT:
        m_graph->ResetZoom();
        break;
    case ID_HISTOGRAM_ZOOMIN_X:
    case ID_HISTOGRAM_ZOOMIN_Y:
        // Both axes share the case; the comparison yields true for X and false for Y, the same
        // meaning as in CanZoomIn.
        m_graph->ZoomIn(id == ID_HISTOGRAM_ZOOMIN_X);
        break;
    case ID_HISTOGRAM_ZOOMOUT_X:
    case ID_HISTOGRAM_ZOOMOUT_Y:
        m_graph->ZoomOut(id == ID_HISTOGRAM_ZOOMOUT_X);
        break;
    case ID_PROFILE_COPY:
        Copy();
        return;
    case ID_PROFILE_CAPTURE:
        Capture();
        return;
    case ID_PROFILE_SAVE_AS:
        m_holder.SaveAs(this);
        return;
    case ID_PROFILE_EXPORT_TEXT:
        ExportText();
        return;
    case ID_PROFILE_EXPORT_EXCEL:
        ExportWorkbook();
        return;
    case ID_PROFILE_BACKGROUND:
        ChooseBackground();
        return;
    case ID_PROFILE_STAT:
        ToggleStatistics();
        return;
    default:
        return;
    }
    PostMessage(this, wm::ProfileToolbar);
}

// The caller owns the block that comes back; Copy and Capture put it into a DibHandle straight
// away.
PackedDib* CProfileDlg::GrabGraph() const
{
    // The screen's pixels where a display lets them be read; the graph's own
    // drawing of itself where it does not.
    if (PackedDib* screen = CaptureWindowDib(m_graph))
        return screen;
    return DibFromImage(m_graph->grab().toImage());
}

void CProfileDlg::Copy()
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard)
        return;
    DibHandle picture(GrabGraph());
    // The clipboard gets a copy of the whole block, not the block itself.
    const QByteArray block = DibToGlobalMemory(picture.get());
    DibHandle copy(DibFromBytes(block.constData(), std::size_t(block.size())));
    if (!copy)
        return;
    // Owned by this function until setMimeData, which passes it to the clipboard; hence the
    // explicit delete on the failure path.
    auto* data = new QMimeData;
    if (!SetDibMimeData(data, copy.get())) {
        delete data;
        return;
    }
    // Adds the picture in Qt's own image form beside the DIB, for programs that don't read the DIB
    // format.
    data->setImageData(m_graph->grab().toImage());
    clipboard->setMimeData(data);
}

void CProfileDlg::Capture()
{
    // The callback may be unset, in which case there is nowhere to send the picture and it isn't
    // grabbed at all.
    const auto open = UndoCallbacks().openImage;
    if (!open)
        return;
    DibHandle picture(GrabGraph());
    // The callback borrows the block: the handle keeps it and frees it when this method returns.
    if (picture)
        open(picture.get());
}

// Works on the samples held by the graph. The user is asked for columns first and then for the
// file, and cancelling either one ends the export before anything is written.
void CProfileDlg::ExportText()
{
    std::vector<COLORREF16> samples;
    int fullScale = 0;
    m_graph->GetData(samples, &fullScale);
    if (samples.empty())
        return;
    const bool grey = IsGreyProfile(samples);
    // Starts with all four columns ticked. A grey profile skips the question, since its text holds
    // just the brightness.
    ProfileColumns columns{true, true, true, true};
    if (!grey && !m_prompts.channels(this, columns))
        return;
    const QString path = m_prompts.textFile(this);
    if (path.isEmpty())
        return;
    const QByteArray text = ProfileText(samples, fullScale, grey, columns);
    if (const WholeFileResult saved = SaveWholeFile(path, text); !saved) {
        // ShowLastErrorBox takes no argument, so the code of the failed write is put into errno
        // first.
        errno = saved.code;
        ShowLastErrorBox();
    }
}

// Writes a workbook to a temporary file and hands it to the desktop. On a failed write the file is
// removed; after a successful one it stays, because the other program may still be reading it.
void CProfileDlg::ExportWorkbook()
{
    std::vector<COLORREF16> samples;
    int fullScale = 0;
    m_graph->GetData(samples, &fullScale);
    if (samples.empty())
        return;
    WaitCursor wait;
    const QString path = NewWorkbookPath();
    QString error;
    if (path.isEmpty() || !WriteProfileWorkbook(path, samples, fullScale, &error)) {
        if (!path.isEmpty())
            QFile::remove(path);
        // No text was filled in, as when the temporary file itself could not be created, so the
        // system's error is shown instead.
        if (error.isEmpty())
            ShowLastErrorBox();
        else
            AfxMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    switch (m_prompts.openWorkbook(path)) {
    case DesktopOpenResult::Opened:
        return;
    case DesktopOpenResult::NoHandler:
        // The workbook stays where the user can open it later, and the box says where.
        AfxMessageBox(Text(u"ids_noexcel") + QLatin1Char('\n') + Text(u"ids_exportkept").arg(KeepExportInDocuments(path)),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    case DesktopOpenResult::Failed:
        // Clears a code left behind by some earlier call, which the box might otherwise report as
        // the cause.
        errno = 0;
        ShowLastErrorBox();
        return;
    }
}

void CProfileDlg::ChooseBackground()
{
    COLORREF color = m_graph->GetBackColor();
    if (!m_prompts.color(this, color))
        return;
    m_graph->SetBackColor(color);
    m_graph->Invalidate();
}

// Flips the graph's flag, stores it as 1 or 0 and posts a refresh that brings the button's check
// in line.
void CProfileDlg::ToggleStatistics()
{
    const bool show = !m_graph->GetShowStats();
    m_graph->SetShowStats(show);
    WriteProcessingDword(QStringLiteral("Profile"), QStringLiteral("Stat"), show ? 1 : 0);
    PostMessage(this, wm::ProfileToolbar);
}

// --- The program's one dialog -----------------------------------------------------------

// The main window owns the dialog: it is made as its child and goes with it. It is
// a window of its own, found among the windows (alone where no main window is).
CProfileDlg* ProfileDialog()
{
    // dynamic_cast is needed because CProfileDlg declares no Q_OBJECT, which qobject_cast
    // requires.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<CProfileDlg*>(window))
            return dialog;
    return nullptr;
}

void ShowProfileDialog()
{
    CProfileDlg* dialog = ProfileDialog();
    if (!dialog) {
        dialog = new CProfileDlg(MainWindow());
        // Keeps the object alive when the window is closed, so the next command shows the same
        // dialog again.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        UndoCallbacks().ProfileDialog = dialog;
        dialog->hide();
    }
    dialog->show();
}

// Unlike RefreshProfileIfShown, this updates even when the view has no profile line, so the graph
// can be emptied or the hint posted.
void RefreshProfileDialog(CScopeView* view)
{
    CProfileDlg* dialog = view ? VisibleProfileDialog() : nullptr;
    if (dialog && dialog->View() == view)
        dialog->UpdateProfile();
}

// Called for pixel changes too, which can happen while something other than a line is selected.
// The extra test then leaves the graph alone and keeps the hint from popping up.
void RefreshProfileIfShown(CScopeView* view)
{
    CProfileDlg* dialog = view ? VisibleProfileDialog() : nullptr;
    if (dialog && dialog->View() == view && HasProfileLine(view))
        dialog->UpdateProfile();
}

void InstallProfileDialog(ImageCommandTable& table)
{
    // Shows the dialog; then, when it is visible, it follows the view and updates
    // its profile when it shows it. The item is checked while the dialog shows.
    RegisterImageCommands(table, {{ID_PROCESS_PROFILE, false, ImageUpdateRule::U1,
                            [](CScopeView* view) {
                                if (!ProfileCommandAllowed(view))
                                    return;
                                // Showing comes before binding, because BindProfileDialog ignores
                                // a hidden dialog.
                                ShowProfileDialog();
                                if (ProfileDialogVisible())
                                    BindProfileDialog(view);
                            },
                            [](CScopeView* view, CommandUi& ui) {
                                ui.Enable(ProfileCommandAllowed(view));
                                ui.SetCheck(ProfileDialogVisible() ? 1 : 0);
                            }}});
    // The listeners are free functions that look for the dialog when called, so they can be
    // installed before it exists.
    ViewEvents& events = ViewEvents::Instance();
    events.Listen("profile: changed", &ViewEvents::profileChanged, &RefreshProfileDialog);
    events.Listen("profile: line", &ViewEvents::profileLineChanged, &RefreshProfileIfShown);
    events.Listen("profile: follows", &ViewEvents::profileFollows, &BindProfileDialog);
}
