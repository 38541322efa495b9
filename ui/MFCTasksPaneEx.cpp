/*
 * Stacks collapsible groups of task rows in a scrolling column. m_groups holds the groups in
 * display order, each with its frame, caption button, body and task list; callers address both
 * groups and tasks by index. Text, separator and label rows are built first and then handed to
 * AppendTask, while AddWindow places a widget supplied by the caller, which ReleaseWindow takes
 * out again before its group is torn down. Clicks on captions and command rows end in empty
 * virtual-style hooks such as OnCaptionClicked and OnTaskCommand, which do nothing here.
 */
#include "ui/MFCTasksPaneEx.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kTaskIconSize = 16;
// Dynamic property that marks a row as clickable and carries its command number; eventFilter tells
// task rows from other watched objects by it.
const char* const kTaskProperty = "tasksPaneCommand";

} // namespace

CMFCTasksPaneEx::CMFCTasksPaneEx(QWidget* parent)
    : QScrollArea(parent), m_content(new QWidget), m_layout(new QVBoxLayout(m_content)), m_shelf(new QWidget(this))
{
    setObjectName(QStringLiteral("tasksPane"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // One vertical scroll bar; the groups always take the pane's width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // This stretch stays the last layout item and takes up the spare height, which keeps the
    // groups at the top.
    m_layout->addStretch(1);
    setWidget(m_content);
    // Released windows are parked here; as children of a hidden widget they stay out of sight.
    m_shelf->hide();
    SetMargins(2, 4);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnScrolled(); });
}

CMFCTasksPaneEx::~CMFCTasksPaneEx()
{
    // The windows of window tasks belong to the owner, who may delete them after us;
    // take them out of the group rows before those go.
    for (Group& g : m_groups)
        for (Task& t : g.tasks)
            ReleaseWindow(t);
}

void CMFCTasksPaneEx::SetMargins(int outer, int betweenGroups)
{
    m_layout->setContentsMargins(outer, outer, outer, outer);
    m_layout->setSpacing(betweenGroups);
}

int CMFCTasksPaneEx::AddGroup(const QString& caption, const QIcon& icon)
{
    Group g;
    g.frame = new QFrame(m_content);
    g.frame->setObjectName(QStringLiteral("taskGroup"));
    auto* frameLayout = new QVBoxLayout(g.frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    g.caption = new QToolButton(g.frame);
    // Only the button gets the doubled form: "Cut & Paste" is set as "Cut && Paste", while
    // captionText keeps the text as given for GetGroupCaption.
    g.caption->setObjectName(QStringLiteral("taskGroupCaption"));
    // Captions are plain texts: an "&" shows as itself, not as a mnemonic.
    g.caption->setText(QString(caption).replace(u'&', QStringLiteral("&&")));
    g.captionText = caption;
    g.caption->setIcon(icon);
    g.caption->setIconSize(QSize(kTaskIconSize, kTaskIconSize));
    g.caption->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    g.caption->setAutoRaise(true);
    g.caption->setFocusPolicy(Qt::NoFocus);
    // A long caption is cut, it never widens the pane past its scroll bar.
    g.caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    g.body = new QWidget(g.frame);
    g.body->setObjectName(QStringLiteral("taskGroupBody"));
    g.bodyLayout = new QVBoxLayout(g.body);
    // Window tasks sit flush with the group: no indent.
    g.bodyLayout->setContentsMargins(0, 0, 0, 0);
    g.bodyLayout->setSpacing(0);
    frameLayout->addWidget(g.caption);
    frameLayout->addWidget(g.body);
    // Inserts just before the trailing stretch. For the first group count() is 1, so it goes to
    // position 0; the second goes to 1.
    m_layout->insertWidget(m_layout->count() - 1, g.frame);
    // Shown now, not once the layout gets round to it: the group counts at once.
    g.frame->show();
    QToolButton* button = g.caption;
    // Looks the group up by its button at click time, because RemoveGroup shifts the indices of
    // later groups. The group is toggled first, so OnCaptionClicked sees the new state.
    connect(button, &QToolButton::clicked, this, [this, button] {
        for (int i = 0; i < GetGroupCount(); ++i) {
            if (m_groups[size_t(i)].caption == button) {
                CollapseGroup(i, !IsGroupCollapsed(i));
                OnCaptionClicked(i);
                return;
            }
        }
    });
    m_groups.push_back(g);
    UpdateCaptionArrow(m_groups.back());
    return GetGroupCount() - 1;
}

void CMFCTasksPaneEx::RemoveGroup(int group)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    Group& g = m_groups[size_t(group)];
    // Window tasks must leave the body first, or deleting the frame would delete them along with
    // the rows.
    for (Task& t : g.tasks)
        ReleaseWindow(t);
    delete g.frame;
    // Later groups move down by one: after group 1 is removed, the former group 2 is found at
    // index 1.
    m_groups.erase(m_groups.begin() + group);
}

QString CMFCTasksPaneEx::GetGroupCaption(int group) const
{
    return group >= 0 && group < GetGroupCount() ? m_groups[size_t(group)].captionText : QString();
}

// Adds the task record and, if there is one, its row widget. It takes over the row even on
// failure: with a bad group index the row is deleted and -1 returned. Otherwise the result is the
// task's index, 0 for the first. AddWindow passes a null row because it has already placed its
// widget.
int CMFCTasksPaneEx::AppendTask(int group, Task task, QWidget* row)
{
    if (group < 0 || group >= GetGroupCount()) {
        delete row;
        return -1;
    }
    Group& g = m_groups[size_t(group)];
    if (row) {
        g.bodyLayout->addWidget(row);
        row->show();
    }
    task.widget = row;
    g.tasks.push_back(task);
    return int(g.tasks.size()) - 1;
}

int CMFCTasksPaneEx::AddTask(int group, const QString& text, const QIcon& icon, UINT commandId)
{
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(4, 2, 4, 2);
    rowLayout->setSpacing(4);
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(row);
        iconLabel->setPixmap(icon.pixmap(kTaskIconSize, kTaskIconSize));
        rowLayout->addWidget(iconLabel, 0, Qt::AlignTop);
    }
    Task task;
    task.text = new QLabel(text, row);
    task.text->setWordWrap(true);
    task.command = commandId;
    rowLayout->addWidget(task.text, 1);
    // Command 0 makes a plain text row with no hand cursor, no hover colour and no click handling.
    if (commandId) {
        row->setCursor(Qt::PointingHandCursor);
        row->setProperty(kTaskProperty, commandId);
        // Without this attribute the row would not be sent the HoverEnter and HoverLeave events
        // that eventFilter uses.
        row->setAttribute(Qt::WA_Hover);
        row->installEventFilter(this);
    }
    task.normal = task.text->palette().color(QPalette::WindowText);
    // Both colours start out equal, so hovering changes nothing visible until SetTaskTextColor
    // sets them apart.
    task.highlighted = task.normal;
    return AppendTask(group, task, row);
}

int CMFCTasksPaneEx::AddSeparator(int group)
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    Task task;
    task.separator = true;
    return AppendTask(group, task, line);
}

int CMFCTasksPaneEx::AddLabel(int group, const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setContentsMargins(4, 2, 4, 2);
    Task task;
    task.text = label;
    task.normal = label->palette().color(QPalette::WindowText);
    task.highlighted = task.normal;
    return AppendTask(group, task, label);
}

int CMFCTasksPaneEx::AddWindow(int group, QWidget* window, int height, quintptr userData)
{
    // Checked before the window is touched, so on failure it keeps its parent and size and still
    // belongs to the caller.
    if (!window || group < 0 || group >= GetGroupCount())
        return -1;
    Group& g = m_groups[size_t(group)];
    window->setParent(g.body);
    // The window keeps the height it was made with; the width follows the pane.
    window->setFixedHeight(height);
    window->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    g.bodyLayout->addWidget(window);
    window->show();
    Task task;
    task.window = window;
    task.userData = userData;
    return AppendTask(group, task, nullptr);
}

void CMFCTasksPaneEx::ReleaseWindow(Task& task)
{
    // Null when the task has no window, when its window was already deleted, or when it was
    // released before, so repeated calls do nothing.
    if (!task.window)
        return;
    task.window->hide();
    // The new parent takes the window out of the group body, whose deletion then no longer reaches
    // it.
    task.window->setParent(m_shelf);
    task.window = nullptr;
}

void CMFCTasksPaneEx::RemoveAllTasks(int group)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    Group& g = m_groups[size_t(group)];
    for (Task& t : g.tasks) {
        ReleaseWindow(t);
        // Null for window tasks, where the delete has no effect; their window was moved out just
        // above.
        delete t.widget;
    }
    g.tasks.clear();
}

int CMFCTasksPaneEx::GetTaskCount(int group) const
{
    return group >= 0 && group < GetGroupCount() ? int(m_groups[size_t(group)].tasks.size()) : 0;
}

// Shared range check of the task getters, giving null for a bad group or task index. The pointer
// leads into the task vector, so do not keep it across a call that adds or removes tasks.
const CMFCTasksPaneEx::Task* CMFCTasksPaneEx::FindTask(int group, int task) const
{
    if (group < 0 || group >= GetGroupCount())
        return nullptr;
    const std::vector<Task>& tasks = m_groups[size_t(group)].tasks;
    return task >= 0 && task < int(tasks.size()) ? &tasks[size_t(task)] : nullptr;
}

QWidget* CMFCTasksPaneEx::GetGroupWindow(int group) const
{
    // Only the first task is looked at. If that is a text row or separator the result is null,
    // even when a window follows it.
    const Task* t = FindTask(group, 0);
    return t ? t->window.data() : nullptr;
}

quintptr CMFCTasksPaneEx::GetGroupUserData(int group) const
{
    const Task* t = FindTask(group, 0);
    return t ? t->userData : 0;
}

QString CMFCTasksPaneEx::GetTaskText(int group, int task) const
{
    const Task* t = FindTask(group, task);
    return t && t->text ? t->text->text() : QString();
}

UINT CMFCTasksPaneEx::GetTaskCommand(int group, int task) const
{
    const Task* t = FindTask(group, task);
    return t ? t->command : 0;
}

bool CMFCTasksPaneEx::IsSeparator(int group, int task) const
{
    const Task* t = FindTask(group, task);
    return t && t->separator;
}

void CMFCTasksPaneEx::SetTaskTextColor(int group, int task, const QColor& normal, const QColor& highlighted)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    std::vector<Task>& tasks = m_groups[size_t(group)].tasks;
    // Separators and window tasks have no text label and are left alone.
    if (task < 0 || task >= int(tasks.size()) || !tasks[size_t(task)].text)
        return;
    Task& t = tasks[size_t(task)];
    t.normal = normal;
    t.highlighted = highlighted;
    QPalette p = t.text->palette();
    // Only the normal colour is applied now; the highlighted one is used at the next HoverEnter.
    p.setColor(QPalette::WindowText, normal);
    t.text->setPalette(p);
}

QColor CMFCTasksPaneEx::GetTaskTextColor(int group, int task) const
{
    const Task* t = FindTask(group, task);
    return t ? t->normal : QColor();
}

void CMFCTasksPaneEx::CollapseGroup(int group, bool collapse)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    // Called only on a real change from collapsed to expanded, and before the body is shown, so an
    // override can fill the group first.
    if (!collapse && m_groups[size_t(group)].body->isHidden())
        OnGroupExpanding(group);
    // Fetched after the hook, because an override that adds groups could make an earlier reference
    // stale.
    Group& g = m_groups[size_t(group)];
    g.body->setVisible(!collapse);
    UpdateCaptionArrow(g);
}

bool CMFCTasksPaneEx::IsGroupCollapsed(int group) const
{
    if (group < 0 || group >= GetGroupCount())
        return true;
    // isHidden looks at the body's own flag, so an expanded group counts as expanded even while
    // the whole pane is not on screen.
    return m_groups[size_t(group)].body->isHidden();
}

void CMFCTasksPaneEx::CollapseAllGroups(bool collapse)
{
    for (int i = 0; i < GetGroupCount(); ++i)
        CollapseGroup(i, collapse);
}

QToolButton* CMFCTasksPaneEx::GroupCaption(int group) const
{
    return group >= 0 && group < GetGroupCount() ? m_groups[size_t(group)].caption : nullptr;
}

void CMFCTasksPaneEx::UpdateCaptionArrow(Group& g)
{
    // Records the state as a property of the button; nothing is drawn here.
    g.caption->setProperty("collapsed", g.body->isHidden());
}

void CMFCTasksPaneEx::OnTaskCommand(UINT) {}

void CMFCTasksPaneEx::OnCaptionClicked(int) {}

void CMFCTasksPaneEx::OnGroupExpanding(int) {}

void CMFCTasksPaneEx::OnScrolled() {}

bool CMFCTasksPaneEx::eventFilter(QObject* watched, QEvent* event)
{
    const QVariant command = watched->property(kTaskProperty);
    // QScrollArea also watches its content widget through this function, so events of unmarked
    // objects must reach the base class for the scroll range to stay right.
    if (!command.isValid())
        return QScrollArea::eventFilter(watched, event);
    auto* row = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A command runs only if the left button is released inside the row, so dragging off the
        // row before letting go cancels the click.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            row->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            OnTaskCommand(command.toUInt());
            return true;
        }
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        // The row does not know its task, so the task is found by comparing widgets. Its text then
        // takes the highlighted colour on entry and the normal one on leaving.
        for (const Group& g : m_groups)
            for (const Task& t : g.tasks)
                if (t.widget == row && t.text) {
                    QPalette p = t.text->palette();
                    p.setColor(QPalette::WindowText,
                               event->type() == QEvent::HoverEnter ? t.highlighted : t.normal);
                    t.text->setPalette(p);
                }
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}
