#pragma once
// The name and management dialogs of the colour composite's presets.

#include "compose/composite/CompositePresets.h"
#include "ui/NameDlg.h"
#include "ui/PresetListEditor.h"
#include "ui/ResizableDialog.h"

#include <functional>
#include <vector>

class QTreeWidget;

// Asks for a preset name: trimmed, cut to 63 characters, refused while another
// preset has exactly that name (unless it is the name it had).
class CCompositeNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    CCompositeNameDlg(const std::vector<CompositePreset>& presets, const QString& initialName,
                      QWidget* parent = nullptr);

    // When set, runs the dialog in place of its modal loop (tests).
    static std::function<int(CCompositeNameDlg& dialog)>& Runner();
    int Run();

protected:
    void OnOK() override;

private:
    const std::vector<CompositePreset>& m_presets;
    QString m_initialName;
};

// Renames, removes, imports and exports the presets; OK writes the list to
// ("ColorComposite", "save"), also an empty one.
class CCompositeManDlg : public CResizableDialog, private PresetListSource
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1567;
    static constexpr int kListId = 1136;
    static constexpr int kRenameId = 1340;
    static constexpr int kRemoveId = 1343;
    static constexpr int kImportId = 1334;
    static constexpr int kExportId = 1329;

    explicit CCompositeManDlg(QWidget* parent = nullptr);

    // Stands in for the save (true) and open dialogs (tests): the path, or empty.
    using FileDialog = std::function<QString(bool save)>;
    static FileDialog& FileDialogRunner();
    static std::function<int(CCompositeManDlg& dialog)>& Runner();
    int Run();

    std::vector<CompositePreset>& Presets() { return m_presets; }
    QTreeWidget* List() const { return m_list; }
    void SelectRow(int row);

    void OnRename();
    void OnRemove();
    void OnImport();
    void OnExport();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int PresetCount() const override { return int(m_presets.size()); }
    QString PresetName(int row) const override { return m_presets[std::size_t(row)].name; }
    void RemovePreset(int row) override { m_presets.erase(m_presets.begin() + row); }
    QString ChooseFile(bool save);

    std::vector<CompositePreset> m_presets;
    QTreeWidget* m_list;
    PresetListEditor* m_editor = nullptr;
};
