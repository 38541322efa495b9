/*
 * Builds a modeless dialog from the application's menu bar. The menus are first flattened into
 * categories of command ids and texts, and both pages read that one list, so it is filled before
 * either page is made. On the Commands page an id leaves as drag data for the toolbar to accept.
 * On the Keyboard page the selected id and the typed key go to the shortcut table, which is saved
 * to the profile after each change. The toolbars are in customise mode from the end of
 * construction until the dialog is destroyed.
 */
#include "ui/ToolBarsCustomizeDialog.h"

#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "ui/KeyboardShortcuts.h"
#include "ui/ToolBarNoClose.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString ToolBarsCustomizeDialogText(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// A label whose access key moves the focus to `buddy`.
QLabel* Label(const char* key, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(ToolBarsCustomizeDialogText(key), parent);
    label->setBuddy(buddy);
    return label;
}

// The grid preset list: "No Preset" and the presets after it, twenty ids in all.
constexpr UINT kGridPresetCommands = 20;

// A list whose items drag their command onto the toolbar.
class CommandList : public QListWidget
{
public:
    explicit CommandList(QWidget* parent) : QListWidget(parent)
    {
        // Items can be dragged out, but nothing can be dropped here, so the list itself stays
        // unchanged.
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    // The same type is used here and in mimeData, so the bar can recognise the drag by it.
    QStringList mimeTypes() const override { return {QLatin1String(CMFCToolBarNoClose::kCommandMimeType)}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        if (items.isEmpty())
            return nullptr;
        // Only the first item's id travels, as decimal text: id 1234 is sent as the four
        // characters "1234". The drag that receives the data takes ownership of it.
        auto* data = new QMimeData;
        data->setData(QLatin1String(CMFCToolBarNoClose::kCommandMimeType),
                      QByteArray::number(items.front()->data(Qt::UserRole).toUInt()));
        return data;
    }
};

// Walks a menu depth first and appends its commands in menu order. The caller's `seen` set is
// passed down through the submenus, so a command that occurs twice under one menu is listed once.
void CollectCommands(const QMenu* menu, std::vector<CustomizeCommand>& commands, QSet<UINT>& seen)
{
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // An entry that opens a submenu is no command itself; only what lies inside it counts.
        if (const QMenu* sub = action->menu()) {
            CollectCommands(sub, commands, seen);
            continue;
        }
        const UINT id = CommandRouter::CommandId(action);
        // Id 0 means that the action has no command, so there would be nothing to drag or to give
        // a key to.
        if (id == 0 || !IsCustomizableCommand(id) || seen.contains(id))
            continue;
        seen.insert(id);
        QString text = action->text();
        text.remove(u'&');
        // What follows the tab is the shortcut shown in the menu: "&Open\tCtrl+O" becomes "Open".
        const qsizetype tab = text.indexOf(u'\t');
        if (tab >= 0)
            text.truncate(tab);
        commands.push_back({id, text});
    }
}

} // namespace

bool IsCustomizableCommand(UINT id)
{
    // The report templates, the preset lists and the custom measurement types are
    // lists of the moment, not commands of their own.
    return !(id >= ID_FILE_REPORT_FIRST && id <= ID_FILE_REPORT_LAST) &&
           !(id >= ID_GRID_PRESET_NONE && id <= ID_GRID_PRESET_NONE + kGridPresetCommands - 1) &&
           !(id >= ID_MEASURE_CUSTOM_FIRST && id <= ID_MEASURE_CUSTOM_LAST);
}

// Each menu is collected twice with separate `seen` sets: a command found in two menus appears
// under both categories, but once in the list of all commands. Hidden menus add to neither.
std::vector<CustomizeCategory> CustomizeCategories(const QMenuBar* bar, const QString& allName)
{
    std::vector<CustomizeCategory> categories;
    std::vector<CustomizeCommand> all;
    QSet<UINT> allSeen;
    for (const QAction* action : bar->actions()) {
        const QMenu* menu = action->menu();
        if (!menu || !action->isVisible())
            continue;
        CustomizeCategory category;
        category.name = action->text();
        category.name.remove(u'&');
        QSet<UINT> seen;
        CollectCommands(menu, category.commands, seen);
        CollectCommands(menu, all, allSeen);
        categories.push_back(std::move(category));
    }
    // The stable sort keeps commands with equal texts in menu order.
    std::stable_sort(all.begin(), all.end(), [](const CustomizeCommand& a, const CustomizeCommand& b) {
        return QString::localeAwareCompare(a.text, b.text) < 0;
    });
    categories.push_back({allName, std::move(all)});
    return categories;
}

// The shortcuts and the profile are held by reference and must outlive the dialog. The menu bar is
// read only here, so later menu changes do not reach an open dialog.
CMFCToolBarsCustomizeDialogEx::CMFCToolBarsCustomizeDialogEx(const QMenuBar* menuBar, KeyboardShortcuts& shortcuts,
                                                             ProfileStore& profile, QWidget* parent)
    : QDialog(parent), m_shortcuts(shortcuts), m_profile(profile)
{
    setModal(false);
    // Closing deletes the dialog, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToolBarsCustomizeDialogText("ids_customize"));
    // Must come before the pages are made: both copy their category names from this list and
    // select the first row at once.
    m_categoryList = CustomizeCategories(menuBar, ToolBarsCustomizeDialogText("ids_tcallcmd"));

    m_pages = new QTabWidget(this);
    m_pages->addTab(MakeCommandsPage(), ToolBarsCustomizeDialogText("ids_tctitle"));
    m_pages->addTab(MakeKeyboardPage(), ToolBarsCustomizeDialogText("ids_tckey"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(ToolBarsCustomizeDialogText("ids_close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    resize(560, 420);
    SetToolbarCustomizeMode(true);
}

CMFCToolBarsCustomizeDialogEx::~CMFCToolBarsCustomizeDialogEx()
{
    // Customise mode ends here and not in the Close handler, so every way of destroying the dialog
    // leaves it.
    SetToolbarCustomizeMode(false);
}

QWidget* CMFCToolBarsCustomizeDialogEx::MakeCommandsPage()
{
    auto* page = new QWidget;
    m_categories = new QListWidget(page);
    m_categories->setObjectName(QStringLiteral("categories"));
    for (const CustomizeCategory& category : m_categoryList)
        m_categories->addItem(category.name);
    m_commands = new CommandList(page);
    m_commands->setObjectName(QStringLiteral("commands"));
    // Connected before the first row is selected below; that selection is what first fills the
    // command list.
    connect(m_categories, &QListWidget::currentRowChanged, this, [this](int row) { FillCommands(m_commands, row); });

    auto* grid = new QGridLayout(page);
    grid->addWidget(Label("ids_tccat", m_categories, page), 0, 0);
    grid->addWidget(Label("ids_tccmd", m_commands, page), 0, 1);
    grid->addWidget(m_categories, 1, 0);
    grid->addWidget(m_commands, 1, 1);
    auto* tip = new QLabel(ToolBarsCustomizeDialogText("ids_tctip"), page);
    tip->setObjectName(QStringLiteral("description"));
    tip->setWordWrap(true);
    grid->addWidget(tip, 2, 0, 1, 2);
    m_categories->setCurrentRow(0);
    return page;
}

QWidget* CMFCToolBarsCustomizeDialogEx::MakeKeyboardPage()
{
    auto* page = new QWidget;
    m_keyCategories = new QListWidget(page);
    for (const CustomizeCategory& category : m_categoryList)
        m_keyCategories->addItem(category.name);
    m_keyCommands = new QListWidget(page);
    m_currentKeys = new QListWidget(page);
    m_newKey = new QKeySequenceEdit(page);
    m_assignedTo = new QLabel(page);
    m_assignedTo->setObjectName(QStringLiteral("16527"));
    m_assign = new QPushButton(ToolBarsCustomizeDialogText("ids_kass"), page);
    m_remove = new QPushButton(ToolBarsCustomizeDialogText("ids_krem"), page);
    m_resetAll = new QPushButton(ToolBarsCustomizeDialogText("ids_kres"), page);
    m_resetAll->setObjectName(QStringLiteral("16647"));

    // FillCommands selects a row only if the category has commands. The explicit ShowCurrentKeys
    // call covers an empty category, whose key list must be empty too.
    connect(m_keyCategories, &QListWidget::currentRowChanged, this, [this](int row) {
        FillCommands(m_keyCommands, row);
        ShowCurrentKeys();
    });
    connect(m_keyCommands, &QListWidget::currentRowChanged, this, [this] { ShowCurrentKeys(); });
    connect(m_newKey, &QKeySequenceEdit::keySequenceChanged, this, [this] { ShowAssignedTo(); });
    connect(m_assign, &QPushButton::clicked, this, &CMFCToolBarsCustomizeDialogEx::OnAssign);
    connect(m_remove, &QPushButton::clicked, this, &CMFCToolBarsCustomizeDialogEx::OnRemove);
    connect(m_resetAll, &QPushButton::clicked, this, &CMFCToolBarsCustomizeDialogEx::OnResetAll);

    auto* grid = new QGridLayout(page);
    grid->addWidget(Label("ids_kcate", m_keyCategories, page), 0, 0);
    grid->addWidget(m_keyCategories, 1, 0);
    grid->addWidget(Label("ids_kcmd", m_keyCommands, page), 2, 0);
    grid->addWidget(m_keyCommands, 3, 0, 5, 1);
    // This label has no buddy, and without one a QLabel would show the "&" literally.
    grid->addWidget(new QLabel(QString(ToolBarsCustomizeDialogText("ids_kset")).remove(u'&'), page), 0, 1);
    grid->addWidget(Label("ids_kcur", m_currentKeys, page), 2, 1);
    grid->addWidget(m_currentKeys, 3, 1);
    grid->addWidget(Label("ids_knew", m_newKey, page), 4, 1);
    grid->addWidget(m_newKey, 5, 1);
    auto* assigned = new QHBoxLayout;
    assigned->addWidget(new QLabel(ToolBarsCustomizeDialogText("ids_kato"), page));
    assigned->addWidget(m_assignedTo, 1);
    grid->addLayout(assigned, 6, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_assign);
    row->addWidget(m_remove);
    row->addWidget(m_resetAll);
    grid->addLayout(row, 7, 1);
    // Selecting the row runs the handlers connected above, which use the command and key lists, so
    // all widgets must exist by now.
    m_keyCategories->setCurrentRow(0);
    ShowAssignedTo();
    return page;
}

// Serves both pages. A row of -1, sent when no category is current, just leaves the list empty.
void CMFCToolBarsCustomizeDialogEx::FillCommands(QListWidget* list, int category)
{
    list->clear();
    if (category < 0 || category >= int(m_categoryList.size()))
        return;
    for (const CustomizeCommand& command : m_categoryList[std::size_t(category)].commands) {
        auto* item = new QListWidgetItem(command.text, list);
        // The id kept under UserRole is what the drag and SelectedKeyCommand read back.
        item->setData(Qt::UserRole, command.id);
        if (QAction* action = AppCommands().FindAction(command.id))
            item->setIcon(action->icon());
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// Returns 0 when no command is selected; callers treat 0 as "no command".
UINT CMFCToolBarsCustomizeDialogEx::SelectedKeyCommand() const
{
    const QListWidgetItem* item = m_keyCommands->currentItem();
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

void CMFCToolBarsCustomizeDialogEx::ShowCurrentKeys()
{
    m_currentKeys->clear();
    if (QAction* action = AppCommands().FindAction(SelectedKeyCommand()))
        for (const QKeySequence& key : action->shortcuts())
            m_currentKeys->addItem(key.toString(QKeySequence::NativeText));
    if (m_currentKeys->count() > 0)
        m_currentKeys->setCurrentRow(0);
}

// Shows which command holds the typed key now, the "unassigned" text if none does, and nothing
// while no key is typed. Assign is enabled only with both a key and a command.
void CMFCToolBarsCustomizeDialogEx::ShowAssignedTo()
{
    const QKeySequence key = m_newKey->keySequence();
    const UINT holder = m_shortcuts.CommandOf(key);
    QString text = ToolBarsCustomizeDialogText("ids_unass");
    if (holder != 0) {
        if (QAction* action = AppCommands().FindAction(holder)) {
            text = action->text();
            text.remove(u'&');
        }
    }
    m_assignedTo->setText(key.isEmpty() ? QString() : text);
    m_assign->setEnabled(!key.isEmpty() && SelectedKeyCommand() != 0);
}

void CMFCToolBarsCustomizeDialogEx::OnAssign()
{
    const UINT id = SelectedKeyCommand();
    const QKeySequence key = m_newKey->keySequence();
    // The slot is public and can be called while the button is disabled, so it checks again.
    if (id == 0 || key.isEmpty())
        return;
    m_shortcuts.Assign(id, key);
    m_shortcuts.Save(m_profile);
    m_newKey->clear();
    ShowCurrentKeys();
    ShowAssignedTo();
}

void CMFCToolBarsCustomizeDialogEx::OnRemove()
{
    const QListWidgetItem* item = m_currentKeys->currentItem();
    const UINT id = SelectedKeyCommand();
    if (!item || id == 0)
        return;
    // The list holds only text, so the key is rebuilt from it in the format ShowCurrentKeys wrote.
    m_shortcuts.Remove(id, QKeySequence::fromString(item->text(), QKeySequence::NativeText));
    m_shortcuts.Save(m_profile);
    ShowCurrentKeys();
}

void CMFCToolBarsCustomizeDialogEx::OnResetAll()
{
    if (ShowMessageBox(this, ToolBarsCustomizeDialogText("ids_kreset"), QGuiApplication::applicationDisplayName(),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_shortcuts.ResetAll();
    m_shortcuts.Save(m_profile);
    // Refilling moves the selection back to the category's first command, and the keys shown are
    // then those of that command.
    FillCommands(m_keyCommands, m_keyCategories->currentRow());
    ShowCurrentKeys();
}
