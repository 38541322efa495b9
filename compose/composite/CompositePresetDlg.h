#pragma once
// The name and management dialogs of the colour composite's presets.

#include "compose/composite/CompositePresets.h"
#include "ui/NameDlg.h"
#include "ui/PresetManagerDlg.h"

#include <functional>
#include <vector>

// Asks for a preset name: trimmed, cut to 63 characters, refused while another
// preset has exactly that name (unless it is the name it had).
class CCompositeNameDlg : public CUniqueNameDlg
{
    Q_OBJECT
public:
    CCompositeNameDlg(const std::vector<CompositePreset>& presets, const QString& initialName,
                      QWidget* parent = nullptr);
};

// Renames, removes, imports and exports the presets; OK writes the list to
// ("ColorComposite", "save"), also an empty one.
class CCompositeManDlg : public CPresetManagerDlg
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1567;

    // Stands in for the save (true) and open dialogs: the path, or empty.
    using FileDialog = std::function<QString(bool save)>;

    // `chooseFile`, where given, answers in place of the file dialogs (tests).
    explicit CCompositeManDlg(QWidget* parent = nullptr, FileDialog chooseFile = {});

    std::vector<CompositePreset>& Presets() { return m_presets; }

    void OnImport() override;
    void OnExport() override;

protected:
    void OnOK() override;
    std::optional<QString> AskNewName(int row) override;

private:
    int PresetCount() const override { return int(m_presets.size()); }
    QString PresetName(int row) const override { return m_presets[std::size_t(row)].name; }
    void RemovePreset(int row) override { m_presets.erase(m_presets.begin() + row); }
    void RenamePreset(int row, const QString& name) override { m_presets[std::size_t(row)].name = name; }
    QString ChooseFile(bool save);

    std::vector<CompositePreset> m_presets;
    FileDialog m_chooseFile;
};
