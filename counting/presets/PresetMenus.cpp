/*
 * Builds the preset menu of the counting dialogs and turns a picked item back into a save, manage
 * or apply step. An item carries its command id as action data, and a preset's id encodes its
 * index in the owner's list. A button's menu is refilled on opening, and the picked id goes to the
 * owner's command, which can pass it to RunPresetCommand. The pause object at the end brackets a
 * modal dialog run over a view.
 */
#include "counting/presets/PresetMenus.h"

#include "libs/parlo/parlo.h"
#include "ui/MenuResource.h"
#include "view/ImageDocument.h"

#include <QAction>

QString PresetMenuText(const QString& name)
{
    QString text = name;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

std::unique_ptr<QMenu> BuildCountPresetMenu(const std::vector<PresetMenuEntry>& presets, bool saveEnabled,
                                            QWidget* parent)
{
    std::unique_ptr<QMenu> menu = BuildPopupMenu(UINT(349), parent);
    if (!menu)
        return nullptr;
    // Items go from the end until three are left, so the presets added below follow directly on
    // the resource's own first items.
    QList<QAction*> actions = menu->actions();
    while (actions.size() > 3)
        menu->removeAction(actions.takeLast());
    parlo_menu(menu.get());
    for (QAction* action : menu->actions())
        if (action->data().toUInt() == ID_COUNTPRESET_SAVE)
            action->setEnabled(saveEnabled);
    const std::size_t count = std::min<std::size_t>(presets.size(), ID_COUNTPRESET_LOAD_LAST - ID_COUNTPRESET_LOAD_FIRST + 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (!presets[i].offered)
            continue;
        QAction* action = menu->addAction(PresetMenuText(presets[i].name));
        // The id comes from the list index, not from the menu position. If entry 0 is not offered,
        // entry 1 still gets the first id plus 1, and picking it applies the right preset.
        action->setData(uint(ID_COUNTPRESET_LOAD_FIRST + i));
    }
    return menu;
}

void AttachCountPresetMenu(QPushButton* button, std::function<std::vector<PresetMenuEntry>()> entries,
                           std::function<bool()> saveEnabled, std::function<void(UINT)> command)
{
    auto* holder = new QMenu(button);
    button->setMenu(holder);
    // The items are made when the menu opens, from the owner's list at that time.
    QObject::connect(holder, &QMenu::aboutToShow, button, [holder, entries, saveEnabled] {
        holder->clear();
        std::unique_ptr<QMenu> menu = BuildCountPresetMenu(entries(), saveEnabled ? saveEnabled() : true);
        if (!menu)
            return;
        // The actions must change parent before the temporary menu is destroyed at the end of this
        // function, or they would go with it. As children of the holder they are deleted by its
        // clear() on the next opening.
        for (QAction* action : menu->actions()) {
            menu->removeAction(action);
            action->setParent(holder);
            holder->addAction(action);
        }
    });
    QObject::connect(holder, &QMenu::triggered, button,
                     [command](QAction* action) { command(action->data().toUInt()); });
}

PresetCommand ClassifyPresetCommand(UINT id, std::size_t& index)
{
    if (id == ID_COUNTPRESET_SAVE)
        return PresetCommand::Save;
    if (id == ID_COUNTPRESET_MANAGE)
        return PresetCommand::Manage;
    if (id >= ID_COUNTPRESET_LOAD_FIRST && id <= ID_COUNTPRESET_LOAD_LAST) {
        // The range test comes first because the subtraction is unsigned. The first load id gives
        // 0; for ids of another kind the caller's index stays as it was.
        index = id - ID_COUNTPRESET_LOAD_FIRST;
        return PresetCommand::Apply;
    }
    return PresetCommand::None;
}

void RunPresetCommand(UINT id, const std::function<void()>& save, const std::function<void()>& manage,
                      const std::function<void(std::size_t index)>& apply)
{
    std::size_t index = 0;
    switch (ClassifyPresetCommand(id, index)) {
    case PresetCommand::Save:
        save();
        break;
    case PresetCommand::Manage:
        manage();
        break;
    case PresetCommand::Apply:
        apply(index);
        break;
    case PresetCommand::None:
        break;
    }
}

int ViewImageBits(const CScopeView* view)
{
    const PackedDib* image = view ? view->Document()->Image() : nullptr;
    return image ? image->biBitCount : 0;
}

ViewInteractionPause::ViewInteractionPause(CScopeView* view) : m_view(view)
{
    // The guarded pointer turns null if the view is destroyed while the dialog runs, so the
    // destructor then leaves it alone.
    if (m_view)
        m_view->Dialogs().interactive = false;
}

ViewInteractionPause::~ViewInteractionPause()
{
    if (m_view)
        m_view->Dialogs().interactive = true;
}
