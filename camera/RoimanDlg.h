#pragma once
// The manager of the region presets of one camera model at one resolution: a
// working copy the user trims, renames, marks a default in (one per resolution),
// imports from and exports to a ".roi" file. OK hands the list back to the region
// group, which stores it; Cancel drops every change.

#include "camera/RoiPresets.h"
#include "ui/ResizableDialog.h"

#include <QRect>

class QTreeWidget;

namespace camsdk {
struct CameraModel;
}

class CRoimanDlg : public CResizableDialog
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kRemoveId = 1343;
    static constexpr int kRenameId = 1340;
    static constexpr int kImportId = 1334;
    static constexpr int kExportId = 1329;
    // The column that shows the default mark as a check box.
    static constexpr int kDefaultColumn = 1;

    CRoimanDlg(unsigned resolutionIndex, const camsdk::CameraModel* model, RoiPresetList presets,
               QWidget* parent = nullptr);

    const RoiPresetList& Presets() const { return m_presets; }
    QTreeWidget* List() const { return m_list; }
    void SelectRow(int row);

    void Remove();
    void Rename();
    // Toggles the default mark of a preset; a new mark clears every other one.
    void ToggleDefault(int row);
    // The check box of a row, in the list's viewport.
    QRect CheckBoxRect(int row) const;
    // The file commands once a file was chosen; errors are shown.
    void Import(const QString& path);
    void Export(const QString& path);

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    int SelectedRow() const;
    void UpdateButtons();

    unsigned m_index;
    const camsdk::CameraModel* m_model;
    RoiPresetList m_presets;
    QTreeWidget* m_list;
};

// The ".roi" filter of the open and save dialogs.
QString RoiPresetFileFilter();
// The most a ".roi" file may hold: a larger one is refused before it is read.
constexpr qint64 kMaxRoiPresetFileSize = 16 * 1024 * 1024;
