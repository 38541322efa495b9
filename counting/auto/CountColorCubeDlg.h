#pragma once
// Two method pages of the automatic counting dialog. The colour-cube page builds
// a category from colour boxes picked on the image (each click adds the clicked
// colour ± a tolerance per channel, to count or to exclude) and previews every
// change; the Otsu page only names a watershed or Otsu category and sets its
// colours and size limits.

#include "counting/auto/CountAutoRules.h"
#include "counting/presets/CountPresetDlg.h"
#include "counting/presets/CountPresetRecords.h"
#include "counting/presets/PresetMenus.h"
#include "view/counting/CountRecords.h"
#include "ui/Dialog.h"

#include <vector>

struct PresetMenuEntry;

class CCountAutoDlg;
class CScopeView;
class CSpinButtonCtrl;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// What every method page hands its owner when it closes.
class CCountMethodPage : public CDialog
{
    Q_OBJECT
public:
    CCountMethodPage(CCountAutoDlg* owner, int index, const QString& name, std::uint32_t color,
                     const CountExtra& extra);

    bool Accepted() const { return m_accepted; }
    int EditedIndex() const { return m_index; }
    const QString& Name() const { return m_name; }
    std::uint32_t Color() const { return m_color; }
    const CountExtra& Extra() const { return m_extra; }
    virtual CountMethodParam GetParams() const = 0;

    QLineEdit* NameEdit() const { return m_nameEdit; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* PresetButton() const { return m_preset; }

    // The preset button's command: save, manage or apply (an item id of menu 349).
    void OnPresetCommand(UINT id);
    // Stores the page's settings as a new named preset of its kind.
    virtual void SavePreset() = 0;
    // Takes over the settings of the preset at `index` of the page's list.
    virtual void ApplyPreset(std::size_t index) = 0;

    // Ends the page: the owner hears of it once, then the object goes.
    void Destroy();

protected:
    CScopeView* View() const;
    // The name as typed, trimmed; the page is accepted.
    void TakeName();
    // The options dialog for the page's category; true when it ended with OK.
    bool RunOptions();
    // The options dialog ended with OK: the page's colour and limits are new.
    virtual void OnOptionsAccepted() {}
    // Tells the owner that the page closed; the owner reads the page meanwhile.
    virtual void NotifyOwner() = 0;
    void OnCancel() override { Destroy(); }
    // The page's presets as its menu offers them.
    virtual std::vector<PresetMenuEntry> PresetEntries() const = 0;
    // Runs the kind's preset manager and reloads the list after OK.
    virtual void ManagePresetList() = 0;
    // The name as typed, trimmed, becomes the category name (a preset's category).
    void TakeCategoryName();

    // The row of the name's label and edit.
    QHBoxLayout* MakeNameRow();
    // The bottom row: Options, the preset button, then OK and Cancel at the right.
    QHBoxLayout* MakeButtonRow();

    // Runs the manager of the page's presets and reloads them after OK.
    template <class Save>
    void ManageList(std::vector<Save>& presets, bool rgbMode = true)
    {
        CCountPreset<Save> manager(rgbMode);
        ManagePresets(presets, View(), manager);
    }
    // Asks for a new preset's name; on OK the name as typed becomes the category
    // name, which the preset keeps.
    template <class Save>
    bool AskPresetName(const std::vector<Save>& presets, QString& name)
    {
        if (!AskNewPresetName(presets, View(), this, name))
            return false;
        TakeCategoryName();
        return true;
    }
    // Takes the category name, colour and limits of the preset at `index`: the
    // preset, or null when there is none.
    template <class Save>
    const Save* TakePreset(const std::vector<Save>& presets, std::size_t index)
    {
        if (index >= presets.size())
            return nullptr;
        const Save& preset = presets[index];
        m_name = preset.category;
        m_color = preset.color;
        m_extra = preset.extra;
        return &preset;
    }

    CCountAutoDlg* m_owner;
    bool m_accepted = false;
    int m_index;
    QString m_name;
    std::uint32_t m_color;
    CountExtra m_extra;
    QLineEdit* m_nameEdit;
    QPushButton* m_options;
    QPushButton* m_preset;
    QPushButton* m_ok = nullptr;

private:
    bool m_destroyed = false;
};

class CCountColorCubeDlg : public CCountMethodPage
{
    Q_OBJECT
public:
    // The colour under the mouse, and the arrows of the red, green and blue
    // tolerances.
    static constexpr int kProbeId = 1449;
    static constexpr int kToleranceSpinIds[3] = {1149, 1167, 1448};

    // A new category: the colour and limits of new categories, no cubes.
    explicit CCountColorCubeDlg(CCountAutoDlg* owner);
    // An existing category with a copy of its cubes.
    CCountColorCubeDlg(CCountAutoDlg* owner, int index, const QString& name, std::uint32_t color,
                       const CountExtra& extra, const std::vector<CountCubeRange>& cubes);

    CountMethodParam GetParams() const override;
    void SavePreset() override;
    // Name, colour, limits and cubes of the preset; the page then shows and
    // previews them.
    void ApplyPreset(std::size_t index) override;
    const std::vector<CountColorCubeSave>& Presets() const { return m_presets; }
    // Shows the tolerances and the name, and previews the cubes.
    void Refresh();
    // A colour clicked on the image: a box around it, counted or excluded by the
    // pressed button.
    void AddPickedColor(int red, int green, int blue);
    // The colour under the mouse, or "RGB:" for none.
    void ShowPixelColor(int c0, int c1, int c2);

    const std::vector<CountCubeRange>& Cubes() const { return m_cubes; }
    const CubeTolerances& Tolerances() const { return m_tolerances; }
    QToolButton* AddButton() const { return m_addButton; }
    QToolButton* ExcludeButton() const { return m_excludeButton; }
    QLineEdit* ToleranceEdit(int channel) const { return m_toleranceEdits[channel]; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void NotifyOwner() override;
    void OnOptionsAccepted() override;
    std::vector<PresetMenuEntry> PresetEntries() const override;
    void ManagePresetList() override;

private:
    void Build();
    void PressAdd(bool add);
    void OnToleranceChanged(int channel);
    void OnNeighbourhoodChanged(int index);
    void Preview();
    void EnableOkWithCubes();

    QToolButton* m_addButton;
    QToolButton* m_excludeButton;
    bool m_initialised = false;
    CubeTolerances m_tolerances;
    std::vector<CountCubeRange> m_cubes;
    QComboBox* m_neighbourhood;
    QLabel* m_probe;
    QLineEdit* m_toleranceEdits[3];
    CSpinButtonCtrl* m_toleranceSpins[3];
    std::vector<CountColorCubeSave> m_presets;
};

class CCountOtsuDlg : public CCountMethodPage
{
    Q_OBJECT
public:
    // method 3 watershed, 4 Otsu dark, 5 Otsu bright; index -1 for a new category.
    CCountOtsuDlg(int method, CCountAutoDlg* owner, int index, const QString& name, std::uint32_t color,
                  const CountExtra& extra);

    int Method() const { return m_method; }
    CountMethodParam GetParams() const override;
    void SavePreset() override;
    // Name, colour and limits of the preset; the method stays the page's.
    void ApplyPreset(std::size_t index) override;
    const std::vector<CountOtsuSave>& Presets() const { return m_presets; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void NotifyOwner() override;
    std::vector<PresetMenuEntry> PresetEntries() const override;
    void ManagePresetList() override;

private:
    int m_method;
    std::vector<CountOtsuSave> m_presets;
};
