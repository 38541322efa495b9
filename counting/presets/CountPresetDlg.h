#pragma once
// The preset managers of the counting dialogs: one template over the six record
// kinds. The manager edits a copy of the stored list (rename, remove, import,
// export) and writes it back to the profile only on OK.

#include "counting/presets/CountPresetRecords.h"
#include "counting/presets/ManualPresets.h"
#include "ui/NameDlg.h"
#include "ui/PresetManagerDlg.h"

#include <functional>
#include <vector>

template <>
PresetKind PresetKindOf<CountManualSaveV2>(bool);

// The list writer, reader and profile loader of a kind.
template <class Save>
struct PresetCodec
{
    static QByteArray ToBlob(const std::vector<Save>& list) { return PresetListToBlob(list); }
    static std::vector<Save> FromBlob(const char* data, std::size_t size)
    {
        return PresetListFromBlob<Save>(data, size);
    }
    static void Load(const ProfileStore& profile, std::vector<Save>& list, bool rgbMode)
    {
        LoadPresetList(profile, list, rgbMode);
    }
};

template <>
struct PresetCodec<CountManualSaveV2>
{
    static QByteArray ToBlob(const std::vector<CountManualSaveV2>& list) { return ManualPresetsToBlob(list); }
    static std::vector<CountManualSaveV2> FromBlob(const char* data, std::size_t size)
    {
        return ManualPresetsFromBlob(data, size);
    }
    static void Load(const ProfileStore& profile, std::vector<CountManualSaveV2>& list, bool)
    {
        LoadManualPresets(profile, list);
    }
};

// Asks for a new preset's name or a new name: a name another preset of the list
// has is refused (exactly, so case counts) unless it is the one it had.
class CCountPresetNameDlg : public CUniqueNameDlg
{
    Q_OBJECT
public:
    CCountPresetNameDlg(const QString& initialName, QStringList names, QWidget* parent = nullptr);
};

// The window of every manager; the template below gives it the list.
class CCountPresetDlgBase : public CPresetManagerDlg
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1043;

    // Stands in for the save (true) and open dialogs of Export and Import: the
    // chosen path, or empty for Cancel. Tests answer the dialogs through it.
    using FileDialog = std::function<QString(QWidget* owner, bool save, const QString& filter, const QString& suffix)>;
    void SetFileDialog(FileDialog run) { m_fileDialog = std::move(run); }

    void OnImport() override;
    void OnExport() override;

protected:
    explicit CCountPresetDlgBase(const PresetKind& kind, QWidget* parent);

    void OnOK() override;
    std::optional<QString> AskNewName(int row) override;

    virtual std::size_t Count() const = 0;
    virtual QString NameAt(std::size_t index) const = 0;
    virtual void SetName(std::size_t index, const QString& name) = 0;
    virtual void Erase(std::size_t index) = 0;
    virtual QByteArray ToBlob() const = 0;
    // Replaces the list with the blob's presets; false when it holds none.
    virtual bool ReplaceFromBlob(const char* data, std::size_t size) = 0;
    virtual void CutTo(std::size_t count) = 0;

    PresetKind m_kind;

private:
    int PresetCount() const override { return int(Count()); }
    QString PresetName(int row) const override { return NameAt(std::size_t(row)); }
    void RemovePreset(int row) override { Erase(std::size_t(row)); }
    void RenamePreset(int row, const QString& name) override { SetName(std::size_t(row), name); }
    QString ChooseFile(bool save);

    FileDialog m_fileDialog;
};

// The manager of one record kind. The histogram page keeps one list per mode, RGB
// (`rgbMode` true) or HSV; the other kinds keep one list.
template <class Save>
class CCountPreset : public CCountPresetDlgBase
{
public:
    explicit CCountPreset(bool rgbMode = true, QWidget* parent = nullptr)
        : CCountPresetDlgBase(PresetKindOf<Save>(rgbMode), parent), m_rgbMode(rgbMode)
    {
    }

    const std::vector<Save>& Presets() const { return m_presets; }
    std::vector<Save>& Presets() { return m_presets; }

    // Reads the stored list of the kind.
    void LoadStored(const ProfileStore& profile) { PresetCodec<Save>::Load(profile, m_presets, m_rgbMode); }

protected:
    std::size_t Count() const override { return m_presets.size(); }
    QString NameAt(std::size_t index) const override { return m_presets[index].name; }
    void SetName(std::size_t index, const QString& name) override { m_presets[index].name = name; }
    void Erase(std::size_t index) override { m_presets.erase(m_presets.begin() + std::ptrdiff_t(index)); }
    QByteArray ToBlob() const override { return PresetCodec<Save>::ToBlob(m_presets); }
    bool ReplaceFromBlob(const char* data, std::size_t size) override
    {
        std::vector<Save> list = PresetCodec<Save>::FromBlob(data, size);
        if (list.empty())
            return false;
        m_presets = std::move(list);
        return true;
    }
    void CutTo(std::size_t count) override
    {
        if (m_presets.size() > count)
            m_presets.resize(count);
    }

    std::vector<Save> m_presets;
    bool m_rgbMode;
};

using CCountAutoPresetDlg = CCountPreset<CountAutoSave>;
using CCountColorCubePresetDlg = CCountPreset<CountColorCubeSave>;
using CCountOtsuPresetDlg = CCountPreset<CountOtsuSave>;
using CCountHistogramPresetDlg = CCountPreset<CountHistogramSave>;
using CCountOptionsPresetDlg = CCountPreset<CountOptionsSave>;
using CCountManualPresetDlg = CCountPreset<CountManualSaveV2>;
