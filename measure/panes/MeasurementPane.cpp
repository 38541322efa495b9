/*
 * Puts a vertical toolbar beside the measurement list and carries out the toolbar's commands: the
 * exports, the switch of the CSV log and the sub-object option. The constructor registers the
 * commands and callbacks, while BuildBody makes the list and toolbar once Content() is asked for
 * them, by the pane, an accessor or the change hub. Log state and column widths are kept in the
 * MeasurementContext, the sub-object option in the shared settings and the user store. The exports
 * read the active layer set and not the list, so they do not need the widgets.
 */
#include "measure/panes/MeasurementPane.h"

#include "libs/parlo/parlo.h"
#include "measure/exports/MeasureExports.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/panes/MeasureList.h"
#include "measure/panes/MeasurementPanes.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "res/CommandIds.h"
#include "ui/FileFilter.h"
#include "ui/MenuResource.h"
#include "ui/ToolBarEx.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>

namespace {

constexpr UINT kToolbarId = 308;
constexpr int kListId = 1;
constexpr int kToolbarControlId = 2;

// The entry with id 0 marks the end and must remain the last one.
const ToolTipEntry kToolTips[] = {
    {ID_SHEET_EXPORT_EXCEL, u"ids_exportexcel"},
    {ID_SHEET_EXPORT_CSV, u"ids_exportcsv"},
    {ID_SHEET_EXPORT_HTML, u"ids_toolbarhtml"},
    {ID_SHEET_CSV_LOG, u"ids_csvplus"},
    {ID_SHEET_SHOW_SUBOBJ, u"ids_showsub"},
    {ID_SHEET_SETTINGS, u"ids_settings"},
    {0, nullptr},
};

// Each constructor overwrites this, so it names the newest pane; it is not an owning pointer.
CMeasurementPane* g_measurementPaneInstance = nullptr;

} // namespace

CMeasurementPane::CMeasurementPane(MeasurementContext& context, QWidget* parent,
                                   CMeasureList::HeaderMenuHandler headerMenu)
    : CDockablePaneEx(parlo_string(QStringLiteral("ids_sheet")), parent), m_context(context), m_headerMenu(headerMenu)
{
    g_measurementPaneInstance = this;
    OnCommand(ID_SHEET_CSV_LOG, [this] { OnCsvLog(); });
    // The check mark is read from the context at each update, so a log switched elsewhere shows on
    // the button as well.
    OnUpdateCommand(ID_SHEET_CSV_LOG, [this](CommandUi& ui) { ui.SetCheck(m_context.csvLog.on ? 1 : 0); });
    OnCommand(ID_SHEET_SHOW_SUBOBJ, [this] { OnShowSubobj(); });
    OnUpdateCommand(ID_SHEET_SHOW_SUBOBJ, [](CommandUi& ui) { ui.SetCheck(MeasureOptions().showSubobj ? 1 : 0); });
    // The chooser is read when the command runs, so one set after construction is still used.
    OnCommand(ID_SHEET_EXPORT_CSV, [this] { ExportMeasurementsToCsv(m_csvExportChooser); });
    OnCommand(ID_SHEET_EXPORT_HTML, [] { ExportMeasurementsToHtml(); });
    OnCommand(ID_SHEET_EXPORT_EXCEL, [this] {
        // The export takes a list of tables, and this pane hands over exactly one, for the current
        // layer. If BuildExcelTable returns false, nothing is exported.
        std::vector<MeasureRowTable> tables(1);
        if (BuildExcelTable(tables.front()))
            ExportMeasurementsToExcel(m_context, tables);
    });
    // The options get their command with their own window; the state of its button
    // is the pane's.
    for (UINT id : {UINT(ID_SHEET_EXPORT_EXCEL), UINT(ID_SHEET_EXPORT_CSV), UINT(ID_SHEET_EXPORT_HTML)})
        OnUpdateCommand(id, [](CommandUi& ui) { ui.Enable(CanExport()); });
    OnUpdateCommand(ID_SHEET_SETTINGS, [](CommandUi& ui) { ui.Enable(true); });
    SetContentOnDemand([this](CDockablePaneEx*) { return BuildBody(); });
    // The change hub tells the list of every change; the first one makes it.
    SetMeasureListMaker(this, [this] { Content(); });
}

QWidget* CMeasurementPane::BuildBody()
{
    m_body = new QWidget(this);
    m_toolBar = new CMFCToolBarEx(m_body);
    m_list = new CMeasureList(m_context, m_body, m_headerMenu);
    m_body->installEventFilter(this);
    m_body->setFocusProxy(m_list);
    m_list->setObjectName(QString::number(kListId));
    // The model starts without columns, so the list has no cells to draw until this has run.
    m_list->CreateColumns();

    m_toolBar->setObjectName(QString::number(kToolbarControlId));
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setIconSize(QSize(16, 16));
    if (LoadToolbarTable(kToolbarId))
        m_toolBar->LoadWithTooltips(kToolbarId, true, kToolTips);

    ShowHandledCommands(m_toolBar);
    // Short enough to hide a button, the toolbar would fold them into a menu.
    m_body->setMinimumHeight(m_toolBar->sizeHint().height());
    AppCommands().WatchToolBar(m_toolBar, [this] { return std::vector<CommandTarget*>{this}; });
    // No Qt layout manages the two children. This places them the first time; later resizes reach
    // AdjustLayout through eventFilter.
    AdjustLayout();
    return m_body;
}

// A list that was made writes its widths in its own destructor, which Qt runs after this body
// while deleting the pane's children. The context therefore has to outlive the pane.
CMeasurementPane::~CMeasurementPane()
{
    // A newer pane may have taken the place already, and its entry must survive the end of this
    // one.
    if (g_measurementPaneInstance == this)
        g_measurementPaneInstance = nullptr;
    // The callback captures this pane and would dangle if it stayed registered.
    ForgetMeasureListMaker(this);
    // The list stores its widths into the column table as it goes; one never made
    // leaves the table as a list made at start-up would have.
    if (!m_list)
        CMeasureList::StoreUnshownColumnWidths(m_context.columns);
}

CMeasurementPane* CMeasurementPane::Instance()
{
    return g_measurementPaneInstance;
}

CMeasureList* CMeasurementPane::List() const
{
    // Made on first need; from outside the pane looks the same.
    const_cast<CMeasurementPane*>(this)->Content();
    return m_list;
}

CMFCToolBarEx* CMeasurementPane::ToolBar() const
{
    const_cast<CMeasurementPane*>(this)->Content();
    return m_toolBar;
}

void CMeasurementPane::AdjustLayout()
{
    // Nothing to place until BuildBody has run; all three widget pointers are set there together.
    if (!m_body)
        return;
    const QRect client = m_body->rect();
    const QSize bar = m_toolBar->sizeHint();
    m_toolBar->setGeometry(client.left(), client.top(), bar.width(), client.height());
    // Leaves one pixel around the list for the frame. A body of 400 x 200 with a bar 24 wide puts
    // the list at (25, 1) with a size of 374 x 198.
    m_list->setGeometry(client.left() + bar.width() + 1, client.top() + 1, client.width() - bar.width() - 2,
                        client.height() - 2);
}

bool CMeasurementPane::eventFilter(QObject* watched, QEvent* event)
{
    if (m_body && watched == m_body) {
        if (event->type() == QEvent::Resize) {
            AdjustLayout();
        } else if (event->type() == QEvent::Paint) {
            QPainter painter(m_body);
            painter.setPen(m_body->palette().color(QPalette::Dark));
            // The pen reaches one pixel past the rectangle's width and height. For a list at (25,
            // 1) of 374 x 198 the frame runs from (24, 0) to (399, 199), just inside a body of 400
            // x 200.
            painter.drawRect(m_list->geometry().adjusted(-1, -1, 0, 0));
        }
    }
    return CDockablePaneEx::eventFilter(watched, event);
}

// An installed chooser replaces the dialog, and its path is returned as it stands, without an
// added suffix. An empty path means that nothing was chosen.
QString CMeasurementPane::ChooseCsvLogFile()
{
    if (m_csvLogChooser)
        return m_csvLogChooser();
    const QStringList filters = QtNameFilters(MakeFileFilter(QStringLiteral("CSV Files|*.csv")));
    QString path = QFileDialog::getSaveFileName(this, QString(), QString(), filters.join(QStringLiteral(";;")),
                                                nullptr, QFileDialog::DontConfirmOverwrite);
    // "log" becomes "log.csv", while "log.txt" is kept, as any suffix counts. An empty path stays
    // empty, so the caller can still recognise a cancelled dialog.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    return path;
}

void CMeasurementPane::OnCsvLog()
{
    MeasurementContext::CsvLog& log = m_context.csvLog;
    // Switching off needs no dialog and leaves the path in place; the next switch-on asks for a
    // file again.
    if (log.on) {
        log.on = false;
        return;
    }
    const QString path = ChooseCsvLogFile();
    if (path.isEmpty())
        return;
    // The path is set before the flag, so the log is not marked as on while it still has an old
    // path.
    log.path = path;
    log.on = true;
}

void CMeasurementPane::OnShowSubobj()
{
    MeasureSettings& options = MeasureOptions();
    options.showSubobj = !options.showSubobj;
    // Stored before the early return below, so the choice is kept even while LoadingMsm is set.
    AppUserStore().SetValue(MeasureSettingsKey(), QStringLiteral("ShowSubobj"),
                            RegValue::FromDword(options.showSubobj ? 1 : 0));
    if (LoadingMsm)
        return;
    // List() builds the pane's body if need be. The rows are counted anew before the change is
    // announced, so receivers find the list already up to date.
    List()->RebuildRows();
    RefreshPropertyPane(28);
    AnnounceMeasurementChange(28, nullptr, nullptr);
}

// One shape in any layer is enough, whether or not that layer is the current one; the search stops
// at the first layer that has one.
bool CMeasurementPane::CanExport()
{
    const LayerSet* set = ActiveLayerSet();
    if (!set)
        return false;
    for (const CLayer* layer : set->layers)
        if (!layer->shapes.empty())
            return true;
    return false;
}

// Reads the current layer alone. On false the table is left untouched, so the caller must not use
// it.
bool CMeasurementPane::BuildExcelTable(MeasureRowTable& table)
{
    LayerSet* set = ActiveLayerSet();
    if (!set || !set->currentLayer || set->currentLayer->shapes.empty())
        return false;
    set->currentLayer->BuildResultRows(table);
    // Set after BuildResultRows, so the value taken from the layer set is the one that stands.
    table.calibrated = LayerSetIsCalibrated(set);
    return true;
}
