#pragma once
// The measurement sheet: the measurement list with its toolbar (resource 308)
// along the left edge. The toolbar switches the CSV log of deleted objects and
// the rows of group members, and starts the exports and the options.

#include "measure/panes/MeasureList.h"
#include "platform/CommandRouter.h"
#include "ui/DockablePaneEx.h"

#include <functional>

class CMFCToolBarEx;
struct MeasureRowTable;

class CMeasurementPane : public CDockablePaneEx, public CommandTarget
{
    Q_OBJECT
public:
    // The list it makes gets the header menu.
    explicit CMeasurementPane(MeasurementContext& context, QWidget* parent = nullptr,
                              CMeasureList::HeaderMenuHandler headerMenu = nullptr);
    ~CMeasurementPane() override;

    // The one pane while it exists.
    static CMeasurementPane* Instance();

    CMeasureList::HeaderMenuHandler HeaderMenu() const { return m_headerMenu; }

    // The toolbar and the list are made when the pane first shows them or they are
    // asked for.
    CMeasureList* List() const;
    CMFCToolBarEx* ToolBar() const;

    // Places the toolbar at the left, full height, and the list beside it inside
    // a one-pixel frame.
    void AdjustLayout();

    // The CSV log command: off when on; else asks for the file (no overwrite
    // question) and is on once one is chosen.
    void OnCsvLog();
    // The sub-object rows command: inverts and stores "ShowSubobj", then rebuilds.
    void OnShowSubobj();

    // The export buttons are enabled while any layer of the active set holds an
    // object.
    static bool CanExport();
    // The Excel export's table: the current layer's rows with the calibrated flag;
    // false when the current layer holds no object.
    static bool BuildExcelTable(MeasureRowTable& table);

    // How this pane's log file is chosen: returns the path, empty for Cancel. Tests
    // answer without a dialog; an empty chooser restores the dialog.
    using CsvLogChooser = std::function<QString()>;
    void SetCsvLogChooser(CsvLogChooser chooser) { m_csvLogChooser = std::move(chooser); }
    // How the CSV export chooses its file, the same way.
    using CsvExportChooser = std::function<QString()>;
    void SetCsvExportChooser(CsvExportChooser chooser) { m_csvExportChooser = std::move(chooser); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildBody();
    QString ChooseCsvLogFile();

    QWidget* m_body = nullptr;
    CMFCToolBarEx* m_toolBar = nullptr;
    CMeasureList* m_list = nullptr;
    MeasurementContext& m_context;
    CMeasureList::HeaderMenuHandler m_headerMenu;
    CsvLogChooser m_csvLogChooser;
    CsvExportChooser m_csvExportChooser;
};
