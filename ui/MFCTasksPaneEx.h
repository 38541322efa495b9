#pragma once
// A task pane: a column of groups, each a caption (icon and text) over its tasks,
// under one vertical scroll bar. A click on a caption collapses or expands the
// group. A task is a text (with an optional icon and command), a separator, a
// wrapped label, or a window held at the height it was created with. The pane
// never deletes a window task's window: removing its group only hides it and
// keeps it as the pane's child, so the owner can add it again later.

#include "platform/WinTypes.h"

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

class CMFCTasksPaneEx : public QScrollArea
{
    Q_OBJECT
public:
    explicit CMFCTasksPaneEx(QWidget* parent = nullptr);
    ~CMFCTasksPaneEx() override;

    // Space around the groups and between two groups, in pixels.
    void SetMargins(int outer, int betweenGroups);

    // Adds a group at the end; its index.
    int AddGroup(const QString& caption, const QIcon& icon = QIcon());
    // Removes a group and its tasks; its window tasks' windows are hidden, not deleted.
    void RemoveGroup(int group);
    int GetGroupCount() const { return int(m_groups.size()); }
    QString GetGroupCaption(int group) const;

    // Tasks of a group; each returns the task's index in the group, -1 for a bad group.
    // A text task with a non-zero command sends it (OnTaskCommand) when clicked.
    int AddTask(int group, const QString& text, const QIcon& icon = QIcon(), UINT commandId = 0);
    int AddSeparator(int group);
    int AddLabel(int group, const QString& text);
    // A window task: the window at `height` pixels, with `userData` for the owner.
    int AddWindow(int group, QWidget* window, int height, quintptr userData = 0);
    void RemoveAllTasks(int group);
    int GetTaskCount(int group) const;

    // The first window task of a group (null when its first task is no window) and
    // that task's user data.
    QWidget* GetGroupWindow(int group) const;
    quintptr GetGroupUserData(int group) const;
    // A text task's text and command (empty and 0 for separators and windows).
    QString GetTaskText(int group, int task) const;
    UINT GetTaskCommand(int group, int task) const;
    bool IsSeparator(int group, int task) const;
    // Colours of a text task's text, normal and under the mouse.
    void SetTaskTextColor(int group, int task, const QColor& normal, const QColor& highlighted);
    QColor GetTaskTextColor(int group, int task) const;

    void CollapseGroup(int group, bool collapse);
    // A missing group counts as collapsed.
    bool IsGroupCollapsed(int group) const;
    void CollapseAllGroups(bool collapse);

    // The caption button of a group (what a click toggles); for tests and focus.
    QToolButton* GroupCaption(int group) const;

protected:
    // A text task with a command was clicked.
    virtual void OnTaskCommand(UINT commandId);
    // The user clicked a group's caption; the group has already changed.
    virtual void OnCaptionClicked(int group);
    // A collapsed group is about to open: its windows are not yet shown, so the
    // owner may still fill them.
    virtual void OnGroupExpanding(int group);
    // The scroll position changed.
    virtual void OnScrolled();

private:
    struct Task
    {
        QWidget* widget = nullptr;     // the row the pane made (null for a window task)
        QPointer<QWidget> window;      // a window task's window, not owned
        QLabel* text = nullptr;        // a text task's label
        UINT command = 0;
        quintptr userData = 0;
        bool separator = false;
        QColor normal, highlighted;
    };
    struct Group
    {
        QWidget* frame = nullptr;
        QToolButton* caption = nullptr;
        QString captionText;
        QWidget* body = nullptr;
        QVBoxLayout* bodyLayout = nullptr;
        std::vector<Task> tasks;
    };

    bool eventFilter(QObject* watched, QEvent* event) override;
    const Task* FindTask(int group, int task) const;
    void ReleaseWindow(Task& task);
    int AppendTask(int group, Task task, QWidget* row);
    void UpdateCaptionArrow(Group& g);

    QWidget* m_content;
    QVBoxLayout* m_layout;
    // Where the windows of removed window tasks wait, hidden.
    QWidget* m_shelf;
    std::vector<Group> m_groups;
};
