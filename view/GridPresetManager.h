#pragma once
// The grid preset manager and the grid page of the preferences.

#include "platform/WinTypes.h"
#include "ui/PresetListEditor.h"
#include "ui/ResizableDialog.h"
#include "view/GridPresets.h"

#include <QWidget>

#include <vector>

class CColorButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
struct ViewSettings;

// Edits its own copy of the preset list: rename, remove, reorder, import and
// export. On OK the caller takes the copy (Presets) and writes it.
class CGridManDlg : public CResizableDialog, private PresetListSource
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kRenameId = 1340;
    static constexpr int kRemoveId = 1343;
    static constexpr int kUpId = 1346;
    static constexpr int kDownId = 1350;
    static constexpr int kImportId = 1334;
    static constexpr int kExportId = 1329;

    explicit CGridManDlg(std::vector<GridPreset> presets, QWidget* parent = nullptr);

    const std::vector<GridPreset>& Presets() const { return m_presets; }
    QTreeWidget* List() const { return m_list; }

    // The buttons' actions; Import and Export take the file the dialogs chose.
    void Rename();
    void Remove();
    void MoveUp();
    void MoveDown();
    void Import(const QString& path);
    void Export(const QString& path);

protected:
    void OnInitDialog() override;

private:
    int PresetCount() const override { return int(m_presets.size()); }
    QString PresetName(int row) const override { return m_presets[std::size_t(row)].name; }
    void RemovePreset(int row) override { m_presets.erase(m_presets.begin() + row); }
    void SwapPresets(int a, int b) override { std::swap(m_presets[std::size_t(a)], m_presets[std::size_t(b)]); }
    void ReportFileResult(int result);

    std::vector<GridPreset> m_presets;
    QTreeWidget* m_list;
    PresetListEditor* m_editor = nullptr;
};

// Runs the preset manager over the program's list; OK replaces the list and
// writes the ".grid" file.
void RunGridPresetManager(std::vector<GridPreset>& presets, QWidget* parent);

// The grid pen: line style, width, the grid colour and (astronomy edition) the
// reticule colour. Apply stores them and repaints every window.
class CGridPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStyleBoxId = 1143;
    static constexpr int kWidthBoxId = 1147;
    static constexpr int kGridColorId = 1092;
    static constexpr int kReticuleColorId = 1101;
    static constexpr int kManagerButtonId = 1131;

    // `reticule`: the page of the astronomy edition, with its reticule colour. The
    // page shows and changes `settings`, which the windows draw with. Its manager
    // button edits `presets`, the program's list; without one it does nothing.
    CGridPage(ViewSettings& settings, bool reticule, std::vector<GridPreset>* presets, QWidget* parent = nullptr);

    bool IsModified() const { return m_modified; }
    QComboBox* StyleBox() const { return m_style; }
    QComboBox* WidthBox() const { return m_width; }
    CColorButton* GridColor() const { return m_gridColor; }
    // Stores the settings, writes them and sends WM_USER+112 to every window below
    // `mainWindow` (none when null).
    void OnApply(QWidget* mainWindow);

private:
    void SetModified() { m_modified = true; }

    ViewSettings& m_settings;
    const bool m_reticule;
    QComboBox* m_style;
    QComboBox* m_width;
    CColorButton* m_gridColor;
    CColorButton* m_reticuleColor;
    bool m_modified = false;
};
