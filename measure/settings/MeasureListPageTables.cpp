// The measurement list page's table commands: the editors of the user's tables,
// what follows their OK, and the table bundle.

#include "measure/settings/MeasureListPage.h"

#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/panes/MeasureList.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/settings/MeasureTableEdit.h"
#include "measure/settings/MeasureTableFiles.h"
#include "measure/settings/TableBundle.h"
#include "measure/settings/TableEditDlgs.h"
#include "ui/FileFilter.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QListWidget>

#include <utility>

namespace {

QString AskBundlePathOfUser(QWidget* parent, bool save)
{
    // The filter's description and pattern, parted by a bar, are turned into Qt's form, with ";;"
    // between several filters.
    const QString filter = QtNameFilters(MakeFileFilter(save ? QStringLiteral("Measure Table File|*.jmt")
                                                             : QStringLiteral("Measure Table Files|*.jmt")))
                               .join(QStringLiteral(";;"));
    QFileDialog dialog(parent, QString(), QString(), filter);
    dialog.setDefaultSuffix(QStringLiteral("jmt"));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(QGuiApplication::applicationDisplayName());
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

CMeasureList* PaneList()
{
    CMeasurementPane* pane = CMeasurementPane::Instance();
    return pane ? pane->List() : nullptr;
}

// The script caches are cleared even when there is no list to rebuild.
void RebuildMeasureColumns()
{
    ClearScriptCaches();
    if (CMeasureList* list = PaneList()) {
        list->CreateColumns();
        list->RebuildRows();
    }
}

} // namespace

CMeasureListPage::FileDialog CMeasureListPage::SetFileDialog(FileDialog dialog)
{
    return std::exchange(m_fileDialog, std::move(dialog));
}

// A chooser set through SetFileDialog takes the place of the file dialog; either way an empty path
// means cancelled, and the callers then stop.
QString CMeasureListPage::AskBundlePath(bool save)
{
    return m_fileDialog ? m_fileDialog(save) : AskBundlePathOfUser(this, save);
}

void CMeasureListPage::OnCustomObject()
{
    CMeatypeDlg dialog(m_tables, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog still holds the records the table had, which the groups and the
    // tool may point into.
    RepairMeasurementTypeGroups(m_tables);
    emit MeasurementNotifier::Instance().typesReplaced();
    RebuildMeasureRows();
}

void CMeasureListPage::OnCustomColumn()
{
    CColtypeDlg dialog(m_tables, this);
    // An OK without a change to the records ends here too, so nothing is saved or rebuilt for it.
    if (dialog.DoModal() != IDOK || !RecordListChanged(m_tables.ColtypeTable, dialog.Types()))
        return;
    if (CMeasureList* list = PaneList())
        list->StoreColumnWidths();
    // The ticks are taken in while the list rows still match the working slots, which the repair
    // and placing below may change.
    ReadChecks();
    // The list handed back is held until the method returns, so its records outlive the repointing
    // of the scripts and the repair of both slot tables.
    const std::list<Coltype> retired = InstallRecordList(m_tables.ColtypeTable, dialog.Types());
    SaveColtypes(m_tables);
    RepointScriptColtypes(m_tables, m_tables.ColtypeTable);
    SaveLuaobjs(m_tables);
    RepairUserColumnSlots(m_tables, m_columns);
    RepairUserColumnSlots(m_tables, m_table);
    // New types are placed in the working slots alone, so they reach the live layout through
    // Apply; hence the page is marked as modified below.
    PlaceNewColumnTypes(m_tables, m_table);
    // Saved again after the placing, which also works on the tables, so the store matches what
    // that step leaves.
    SaveColtypes(m_tables);
    FillColumnList(-1, true);
    SetModified();
    RebuildMeasureColumns();
}

void CMeasureListPage::OnCustomRow()
{
    CRowtypeDlg dialog(m_tables, this);
    if (dialog.DoModal() != IDOK || !RecordListChanged(m_tables.RowtypeTable, dialog.Rows()))
        return;
    // As with the column types, the returned records stay alive until the scripts have been
    // repointed and saved.
    const std::list<Rowtype> retired = InstallRecordList(m_tables.RowtypeTable, dialog.Rows());
    SaveRowtypes(m_tables);
    RepointScriptRowtypes(m_tables, m_tables.RowtypeTable);
    SaveLuaobjs(m_tables);
    RebuildMeasureRows();
}

void CMeasureListPage::OnCustomCalculation()
{
    CLuamanDlg dialog(m_tables, this);
    dialog.DoModal();
}

void CMeasureListPage::OnExportTables()
{
    const QString path = AskBundlePath(true);
    if (path.isEmpty())
        return;
    // Brings ticks that were not yet applied into the working slots, which are what gets exported.
    ReadChecks();
    ExportTableBundle(m_tables, m_table, path);
}

void CMeasureListPage::OnImportTables()
{
    const QString path = AskBundlePath(false);
    if (path.isEmpty())
        return;
    if (CMeasureList* list = PaneList())
        list->StoreColumnWidths();
    // The import works on the live layout, not on the page's copy, and the refill then replaces
    // that copy. Column edits not yet applied are lost, and Cancel does not bring the old layout
    // back.
    ImportTableBundle(m_tables, path, m_columns);
    RefillFromLiveColumns();
}

void CMeasureListPage::RefillFromLiveColumns()
{
    m_table = m_columns;
    // The flags just copied must be kept; reading the ticks of the old rows would overwrite them.
    FillColumnList(-1, true);
    RebuildMeasureColumns();
}
