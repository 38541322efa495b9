#pragma once
// The manager of a camera's own presets: a working copy of the camera's list that
// the user renames, removes, reorders, imports from and exports to a ".pgt" file.
// OK hands the whole list back to the camera; Cancel leaves the camera untouched.

#include "camera/CameraPresetFile.h"
#include "ui/NameDlg.h"
#include "ui/PresetListEditor.h"
#include "ui/ResizableDialog.h"

class QTreeWidget;

namespace camsdk {
class ICameraPresets;
}

class CPresetManDlg : public CResizableDialog, public PresetManagerIds, private PresetListSource
{
    Q_OBJECT
public:
    // Copies the camera's model name and presets.
    CPresetManDlg(camsdk::ICameraPresets* presets, QWidget* parent = nullptr);

    const CameraPresetList& Presets() const { return m_presets; }
    QTreeWidget* List() const { return m_list; }
    // Selects exactly this row (-1: none).
    void SelectRow(int row);

    void Rename();
    void Remove();
    void MoveUp();
    void MoveDown();
    // The file commands once a file was chosen; errors are shown.
    void Import(const QString& path);
    void Export(const QString& path);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int PresetCount() const override { return int(m_presets.size()); }
    QString PresetName(int row) const override { return m_presets[std::size_t(row)].Name(); }
    void RemovePreset(int row) override { m_presets.erase(m_presets.begin() + row); }
    void SwapPresets(int a, int b) override { std::swap(m_presets[std::size_t(a)], m_presets[std::size_t(b)]); }
    void RenamePreset(int row, const QString& name) override { m_presets[std::size_t(row)].SetName(name); }

    camsdk::ICameraPresets* m_interface;
    CameraModelNameBuffer m_modelName{};
    CameraPresetList m_presets;
    QTreeWidget* m_list;
    PresetListEditor* m_editor = nullptr;
};

// Renames a preset of the manager's list: a name that any record of the list has
// is refused, unless it is the unchanged name.
class CCameraPresetRenameDlg : public CUniqueNameDlg
{
    Q_OBJECT
public:
    CCameraPresetRenameDlg(const CameraPresetList& presets, int index, QWidget* parent = nullptr);
};

// The ".pgt" filter of the open and save dialogs.
QString PresetFileFilter();
