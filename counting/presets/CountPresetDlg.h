#pragma once
// The preset managers of the counting dialogs: one template over the six record
// kinds. The manager edits a copy of the stored list (rename, remove, import,
// export) and writes it back to the profile only on OK.

#include "counting/presets/CountPresetRecords.h"
#include "counting/presets/ManualPresets.h"
#include "ui/NameDlg.h"
#include "ui/PresetListEditor.h"
#include "ui/ResizableDialog.h"

#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;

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
class CCountPresetNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    CCountPresetNameDlg(const QString& initialName, std::vector<const QString*> names, QWidget* parent = nullptr);

    // When set, runs the dialog in place of its modal loop (tests): the dialog is
    // initialised, the runner answers IDOK or IDCANCEL.
    static std::function<int(CCountPresetNameDlg& dialog)>& Runner();
    int Run();

protected:
    void OnOK() override;

private:
    std::vector<const QString*> m_names;
    QString m_initialName;
};

// The window of every manager; the template below gives it the list.
class CCountPresetDlgBase : public CResizableDialog, private PresetListSource
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1043;
    static constexpr int kListId = 1136;
    static constexpr int kRenameId = 1340;
    static constexpr int kRemoveId = 1343;
    static constexpr int kImportId = 1334;
    static constexpr int kExportId = 1329;

    // Stands in for the save (true) and open dialogs: the chosen path, or empty
    // for Cancel. Tests answer the dialogs through it.
    using FileDialog = std::function<QString(QWidget* owner, bool save, const QString& filter, const QString& suffix)>;
    static FileDialog& FileDialogRunner();
    // When set, runs a manager in place of its modal loop (tests).
    static std::function<int(CCountPresetDlgBase& dialog)>& Runner();
    int Run();

    QTreeWidget* List() const { return m_list; }
    void SelectRow(int row);

    void OnRename();
    void OnRemove();
    void OnImport();
    void OnExport();

protected:
    explicit CCountPresetDlgBase(const PresetKind& kind, QWidget* parent);

    void OnInitDialog() override;
    void OnOK() override;
    void Fill();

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

    QTreeWidget* m_list;
    PresetListEditor* m_editor = nullptr;
};

template <class Dlg, class Save>
class CCountPreset : public CCountPresetDlgBase
{
public:
    const std::vector<Save>& Presets() const { return m_presets; }
    std::vector<Save>& Presets() { return m_presets; }

    // Reads the stored list of the kind.
    void LoadStored(const ProfileStore& profile) { PresetCodec<Save>::Load(profile, m_presets, m_rgbMode); }

protected:
    explicit CCountPreset(bool rgbMode = true, QWidget* parent = nullptr)
        : CCountPresetDlgBase(PresetKindOf<Save>(rgbMode), parent), m_rgbMode(rgbMode)
    {
    }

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

class CCountAutoPresetDlg : public CCountPreset<CCountAutoPresetDlg, CountAutoSave>
{
public:
    explicit CCountAutoPresetDlg(QWidget* parent = nullptr) : CCountPreset(true, parent) {}
};

class CCountColorCubePresetDlg : public CCountPreset<CCountColorCubePresetDlg, CountColorCubeSave>
{
public:
    explicit CCountColorCubePresetDlg(QWidget* parent = nullptr) : CCountPreset(true, parent) {}
};

class CCountOtsuPresetDlg : public CCountPreset<CCountOtsuPresetDlg, CountOtsuSave>
{
public:
    explicit CCountOtsuPresetDlg(QWidget* parent = nullptr) : CCountPreset(true, parent) {}
};

// The histogram page keeps one list per mode: RGB (true) or HSV.
class CCountHistogramPresetDlg : public CCountPreset<CCountHistogramPresetDlg, CountHistogramSave>
{
public:
    explicit CCountHistogramPresetDlg(bool rgbMode, QWidget* parent = nullptr) : CCountPreset(rgbMode, parent) {}
};

class CCountOptionsPresetDlg : public CCountPreset<CCountOptionsPresetDlg, CountOptionsSave>
{
public:
    explicit CCountOptionsPresetDlg(QWidget* parent = nullptr) : CCountPreset(true, parent) {}
};

class CCountManualPresetDlg : public CCountPreset<CCountManualPresetDlg, CountManualSaveV2>
{
public:
    explicit CCountManualPresetDlg(QWidget* parent = nullptr) : CCountPreset(true, parent) {}
};
