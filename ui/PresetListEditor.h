#pragma once
// The list of a preset manager: a row a preset showing its 1-based position and
// its name, one row selected at a time for the buttons that act on it (rename,
// remove, up, down), and export only while there is something to export. The
// presets stay with their dialog, which the editor reaches through a source.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QTreeWidget;

// The control ids of every preset manager's list and buttons.
struct PresetManagerIds
{
    static constexpr int kListId = 1136;
    static constexpr int kRenameId = 1340;
    static constexpr int kRemoveId = 1343;
    static constexpr int kUpId = 1346;
    static constexpr int kDownId = 1350;
    static constexpr int kImportId = 1334;
    static constexpr int kExportId = 1329;
};

// What the editor needs of a preset list.
class PresetListSource
{
public:
    virtual ~PresetListSource() = default;
    virtual int PresetCount() const = 0;
    virtual QString PresetName(int row) const = 0;
    virtual void RemovePreset(int row) = 0;
    // Only lists with a Rename button are renamed.
    virtual void RenamePreset(int, const QString&) {}
    // Only lists with Up and Down buttons are reordered.
    virtual void SwapPresets(int, int) {}
};

// The buttons the selection governs; a missing one is left alone.
struct PresetListButtons
{
    QPushButton* rename = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* up = nullptr;
    QPushButton* down = nullptr;
    // Enabled while the list has a row.
    QPushButton* exportButton = nullptr;
};

class PresetListEditor : public QObject
{
    Q_OBJECT
public:
    PresetListEditor(QTreeWidget* list, PresetListSource& source, PresetListButtons buttons, QObject* parent = nullptr);

    // The index and name headers, the index column 50 (scaled) wide and the name
    // column the given width.
    void SetHeaders(int nameWidth);

    // Lists the presets anew and selects the row (-1: none).
    void Fill(int selected = -1);
    // Selects exactly this row (-1: none).
    void SelectRow(int row);
    // The selected row when exactly one is selected, else -1.
    int SelectedRow() const;
    // Shows a renamed preset's new name.
    void ShowName(int row, const QString& name);

    // Renames the selected preset to what `ask` answers for its row (nothing: the
    // user cancelled) and shows the name the preset then has.
    void RenameSelected(const std::function<std::optional<QString>(int row)>& ask);
    void RemoveSelected();
    void MoveSelectedUp();
    void MoveSelectedDown();

    // The index column's width.
    static int IndexWidth();

private:
    void MoveSelected(int step);
    void UpdateButtons();

    QTreeWidget* m_list;
    PresetListSource& m_source;
    PresetListButtons m_buttons;
};
