// The parts of the translation library that touch widgets: dialogs and menus.

#include "libs/parlo/parlo.h"

#include "libs/parlo/TranslationStore.h"
#include "platform/CommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QMetaProperty>
#include <QWidget>

namespace {

// Sets the text a user reads on the control: a group box's title, else its text.
void SetControlText(QWidget* control, const QString& text)
{
    const QMetaObject* meta = control->metaObject();
    // The first writable property wins, so "title" goes before "text"; a control with neither
    // stays as it is.
    for (const char* name : {"title", "text"}) {
        const int index = meta->indexOfProperty(name);
        if (index >= 0 && meta->property(index).isWritable()) {
            meta->property(index).write(control, text);
            return;
        }
    }
}

void TranslateMenuActions(QWidget* menu, const TextTable& texts)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu()) {
            // A submenu without a name or a text keeps its title, but its items are still
            // translated below.
            if (!submenu->objectName().isEmpty())
                if (const auto it = texts.constFind(submenu->objectName()); it != texts.cend())
                    submenu->setTitle(*it);
            TranslateMenuActions(submenu, texts);
            continue;
        }
        const UINT id = CommandRouter::CommandId(action);
        // An id of 0 counts as no command, and the item keeps its text.
        if (id == 0)
            continue;
        // Menu keys are decimal text: the id 1169 is looked up as "1169".
        if (const auto it = texts.constFind(QString::number(id)); it != texts.cend())
            action->setText(*it);
    }
}

} // namespace

void parlo_dialog(QWidget* dialog, const QString& templateName)
{
    if (!dialog)
        return;
    const DialogTexts* texts = ParloTexts().Dialog(templateName);
    if (!texts)
        return;
    // Driven by the catalog's entries, so controls without an entry keep the text they were built
    // with.
    for (const auto& [key, text] : *texts) {
        if (key == QLatin1String("caption")) {
            dialog->setWindowTitle(text);
            continue;
        }
        // findChild searches all levels, so controls nested in group boxes are found too; a key
        // without a widget is passed over.
        if (QWidget* control = dialog->findChild<QWidget*>(key))
            SetControlText(control, text);
    }
}

void parlo_menu(QWidget* menu)
{
    if (menu)
        TranslateMenuActions(menu, ParloTexts().Menu());
}
