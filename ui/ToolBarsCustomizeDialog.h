#pragma once
// The toolbar customisation dialog: a Commands page whose commands are dragged onto
// the main toolbar, and a Keyboard page that assigns shortcuts. Modeless; while it
// is open the toolbars are in customise mode.

#include "platform/WinTypes.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class KeyboardShortcuts;
class ProfileStore;
class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenuBar;
class QPushButton;
class QTabWidget;

// A command of the dialog's lists: its id, its menu text without "&" and its icon.
struct CustomizeCommand
{
    UINT id;
    QString text;
};
// A category: a drop-down of the menu bar (or all commands) and its commands.
struct CustomizeCategory
{
    QString name;
    std::vector<CustomizeCommand> commands;
};
// The categories of a menu bar: its drop-downs in order, then `allName` with every
// command sorted by text. Report and preset commands are not offered.
std::vector<CustomizeCategory> CustomizeCategories(const QMenuBar* bar, const QString& allName);
bool IsCustomizableCommand(UINT id);

class CMFCToolBarsCustomizeDialogEx : public QDialog
{
    Q_OBJECT
public:
    // The keyboard page changes `shortcuts` and keeps them in `profile`.
    CMFCToolBarsCustomizeDialogEx(const QMenuBar* menuBar, KeyboardShortcuts& shortcuts, ProfileStore& profile,
                                  QWidget* parent);
    ~CMFCToolBarsCustomizeDialogEx() override;

    QTabWidget* Pages() const { return m_pages; }
    QListWidget* Categories() const { return m_categories; }
    QListWidget* Commands() const { return m_commands; }
    QListWidget* KeyCategories() const { return m_keyCategories; }
    QListWidget* KeyCommands() const { return m_keyCommands; }
    QListWidget* CurrentKeys() const { return m_currentKeys; }
    QKeySequenceEdit* NewKey() const { return m_newKey; }
    QLabel* AssignedTo() const { return m_assignedTo; }
    QPushButton* AssignButton() const { return m_assign; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* ResetAllButton() const { return m_resetAll; }

    // Keyboard page: Assign, Remove and Reset All (which asks first).
    void OnAssign();
    void OnRemove();
    void OnResetAll();

private:
    QWidget* MakeCommandsPage();
    QWidget* MakeKeyboardPage();
    void FillCommands(QListWidget* list, int category);
    UINT SelectedKeyCommand() const;
    void ShowCurrentKeys();
    void ShowAssignedTo();
    void StartDrag(QListWidgetItem* item);

    std::vector<CustomizeCategory> m_categoryList;
    QTabWidget* m_pages = nullptr;
    QListWidget* m_categories = nullptr;
    QListWidget* m_commands = nullptr;
    QListWidget* m_keyCategories = nullptr;
    QListWidget* m_keyCommands = nullptr;
    QListWidget* m_currentKeys = nullptr;
    QKeySequenceEdit* m_newKey = nullptr;
    QLabel* m_assignedTo = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_resetAll = nullptr;
    KeyboardShortcuts& m_shortcuts;
    ProfileStore& m_profile;
};
