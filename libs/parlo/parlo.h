#pragma once
// The translation library: every text the program shows is looked up here by
// key. Strings have "ids_" keys, dialogs are translated by their template name
// ("IDD_..."), menus as a whole by their items' command ids.
//
// The texts live in one file per language (<code>.txt, format in TextCatalog.h)
// in a folder that the program names relative to its own folder. A key that the
// current language lacks falls back to its English text. Call everything from the
// UI thread; the texts returned are copies and stay valid.

#include <QString>

class QWidget;

// One language the library can show.
struct ParloLanguage
{
    bool available = false; // a text file for it exists
    QString code;           // "en", "de", "zh-CN", ...
    QString name;           // in English
    QString nativeName;     // in the language itself; may be empty
};

// Loads the texts of `language` from `folder` (relative paths are taken from the
// program's folder). "auto" picks the first of the user's interface languages that
// has a file, else English; so does a language without a file. True when the
// texts of the language it shows were read. Records from parlo_current and
// parlo_list stay valid until the next call.
bool parlo_init(const QString& folder, const QString& language);

// The current language; English before parlo_init. Never null.
const ParloLanguage* parlo_current();

// The languages with a text file, in code order, ended by an entry whose code is
// empty. The same list on every call.
const ParloLanguage* parlo_list();

// The text of the key in the current language; an empty (never null) string when
// no language gives it.
QString parlo_string(const QString& key);

// Translates a dialog built in code: its title from "caption", and each child
// widget whose objectName is a control id (or name) of the template's section:
// a "title" property where the widget has one (group boxes), else its "text".
void parlo_dialog(QWidget* dialog, const QString& templateName);

// Translates the items of a QMenuBar or QMenu and of its submenus: an item by the
// command id in its QAction's data, a submenu's title by the submenu's objectName.
void parlo_menu(QWidget* menu);
