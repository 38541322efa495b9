#pragma once
// The preset buttons of the counting dialogs: the menu each builds when it
// opens ("&Save...", "&Management...", then the presets) and the steps that its
// owner's preset command runs for the picked item: save, manage and apply.

#include "counting/presets/CountPresetDlg.h"
#include "res/CommandIds.h"
#include "view/ScopeView.h"

#include "platform/ProfileStore.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

class CScopeView;

// A preset as the menu sees it: its name and whether this owner offers it.
struct PresetMenuEntry
{
    QString name;
    bool offered = true;
};

// The item text of a preset name: every "&" doubled, so none is a mnemonic.
QString PresetMenuText(const QString& name);

// Menu 349 with the presets after its separator: the preset at index i of the
// owner's list has the id ID_COUNTPRESET_LOAD_FIRST + i; presets not offered are
// left out, and none past the reserved ids is ever made.
std::unique_ptr<QMenu> BuildCountPresetMenu(const std::vector<PresetMenuEntry>& presets, bool saveEnabled,
                                            QWidget* parent = nullptr);

// The entries of a list; with bits >= 0 only the presets of that bit count are
// offered.
template <class Save>
std::vector<PresetMenuEntry> PresetMenuEntries(const std::vector<Save>& list, int bits = -1)
{
    std::vector<PresetMenuEntry> entries;
    for (const Save& record : list) {
        bool offered = true;
        if constexpr (requires { record.bits; })
            offered = bits < 0 || record.bits == bits;
        entries.push_back({record.name, offered});
    }
    return entries;
}

// Gives a preset button its menu, built afresh from `entries` each time it
// opens; a picked item's id goes to `command`.
void AttachCountPresetMenu(QPushButton* button, std::function<std::vector<PresetMenuEntry>()> entries,
                           std::function<bool()> saveEnabled, std::function<void(UINT)> command);

// The kinds of item of a preset menu.
enum class PresetCommand
{
    None,
    Save,
    Manage,
    Apply
};
// What an item id asks for; `index` receives the preset's index for Apply.
PresetCommand ClassifyPresetCommand(UINT id, std::size_t& index);
// Runs a picked item of a preset menu: saves the settings as a preset, manages
// the list, or applies the preset the item names; other ids do nothing.
void RunPresetCommand(UINT id, const std::function<void()>& save, const std::function<void()>& manage,
                      const std::function<void(std::size_t index)>& apply);

// The view's bit count, 0 without an image.
int ViewImageBits(const CScopeView* view);

// While alive, the view's modeless tool dialogs stay open when the views close
// theirs: a modal child of the counting dialog runs.
class ViewInteractionPause
{
public:
    explicit ViewInteractionPause(CScopeView* view);
    ~ViewInteractionPause();
    ViewInteractionPause(const ViewInteractionPause&) = delete;
    ViewInteractionPause& operator=(const ViewInteractionPause&) = delete;

private:
    QPointer<CScopeView> m_view;
};

// Writes the list to its kind's profile value.
template <class Save>
void StorePresetList(const std::vector<Save>& list, bool rgbMode = true)
{
    const QByteArray blob = PresetCodec<Save>::ToBlob(list);
    const PresetKind kind = PresetKindOf<Save>(rgbMode);
    if (!blob.isEmpty())
        AppProfile().WriteBinary(QString::fromLatin1(kind.section), QString::fromLatin1(kind.value), blob);
}

// The save step's name: asks for a name that no preset of the list has. False
// at 32 presets (without a word) or when the user cancels.
template <class Save>
bool AskNewPresetName(const std::vector<Save>& list, CScopeView* view, QWidget* parent, QString& name)
{
    if (list.size() >= kMaxPresets)
        return false;
    QStringList names;
    for (const Save& record : list)
        names.push_back(record.name);
    CCountPresetNameDlg dialog(QString(), names, parent);
    int result;
    {
        ViewInteractionPause pause(view);
        result = dialog.DoModal();
    }
    if (result != IDOK)
        return false;
    name = dialog.Name();
    return true;
}

// The manage step: runs the kind's manager over the stored list and, on OK,
// reloads the owner's list from what it stored. True on OK.
template <class Dlg, class Save>
bool ManagePresets(std::vector<Save>& list, CScopeView* view, Dlg& dialog)
{
    dialog.LoadStored(AppProfile());
    int result;
    {
        ViewInteractionPause pause(view);
        result = dialog.DoModal();
    }
    if (result != IDOK)
        return false;
    list.clear();
    dialog.LoadStored(AppProfile());
    list = dialog.Presets();
    return true;
}
