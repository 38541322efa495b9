/*
 * Lays out a window list beside a column of buttons made from one table, and lets them act on the
 * workspace's child windows. Each row carries a pointer to its window: Refill stores it and
 * Selected reads it back, so activating, saving, closing and minimising all start from the current
 * selection. Cascade and tile ignore the selection and go straight to the workspace. The list
 * stays empty until OnInitDialog runs.
 */
#include "app/WindowsManagerDialog.h"

#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "res/CommandIds.h"
#include "ui/MdiTabGroups.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// The keys of the controls' translated texts.
using ManagerIds = CMFCWindowsManagerDialogEx;

struct ControlText
{
    int id;
    const char* key;
};
// The order here is the buttons' order from top to bottom. The list has no caption, so its id is
// absent.
constexpr ControlText kControlTexts[] = {
    {ManagerIds::kLabelId, "ids_wmdselwin"},
    {ManagerIds::kActivateId, "ids_wmdactivate"},
    {IDOK, "ids_ok"},
    {ManagerIds::kSaveId, "ids_wmdsave"},
    {ManagerIds::kCloseId, "ids_wmdclose"},
    {ManagerIds::kCascadeId, "ids_wmdcasc"},
    {ManagerIds::kTileHorizontallyId, "ids_wmdtileh"},
    {ManagerIds::kTileVerticallyId, "ids_wmdtilev"},
    {ManagerIds::kMinimizeId, "ids_wmdmini"},
};

// The dialog's own texts are those of the English language file.
QString EnglishText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

} // namespace

CMFCWindowsManagerDialogEx::CMFCWindowsManagerDialogEx(CMdiTabGroups* workspace, QWidget* parent)
    : CDialog(parent), m_area(workspace), m_list(new QListWidget(this))
{
    setWindowTitle(EnglishText("ids_wmdtitle"));
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(this);
    label->setObjectName(ControlName(kLabelId));
    label->setBuddy(m_list);
    m_list->setObjectName(ControlName(kListId));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(label, 0, 0);
    // The list spans rows 1 to 8, one for each of the table's eight buttons; another button needs
    // a larger span.
    grid->addWidget(m_list, 1, 0, 8, 1);
    int row = 1;
    for (const ControlText& control : kControlTexts) {
        if (control.id == kLabelId)
            continue;
        auto* button = new QPushButton(this);
        button->setObjectName(ControlName(control.id));
        grid->addWidget(button, row++, 1);
    }
    // The buttons' column leaves the style's margins beside the longest caption
    // ("Tile Horizontally"), which the column's own size would touch.
    grid->setColumnMinimumWidth(1, DpiScaleX(124));
    // Looking controls up by id works only now that the loop above has created and named them.
    for (const ControlText& control : kControlTexts) {
        QWidget* item = GetDlgItem(control.id);
        const QString text = EnglishText(control.key);
        if (auto* l = qobject_cast<QLabel*>(item))
            l->setText(text);
        else if (auto* b = qobject_cast<QPushButton*>(item))
            b->setText(text);
    }
    auto* ok = Item<QPushButton>(IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Item<QPushButton>(kActivateId), &QPushButton::clicked, this, &CMFCWindowsManagerDialogEx::Activate);
    // The signal's item is dropped: Activate reads the selection, so a double click with several
    // rows selected does nothing.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CMFCWindowsManagerDialogEx::Activate);
    connect(Item<QPushButton>(kSaveId), &QPushButton::clicked, this, &CMFCWindowsManagerDialogEx::SaveSelected);
    connect(Item<QPushButton>(kCloseId), &QPushButton::clicked, this, &CMFCWindowsManagerDialogEx::CloseSelected);
    connect(Item<QPushButton>(kMinimizeId), &QPushButton::clicked, this,
            &CMFCWindowsManagerDialogEx::MinimizeSelected);
    // Each group arranges its own windows; maximising one of them brings the
    // group's tabs back. Horizontally the windows lie in rows, vertically in columns.
    connect(Item<QPushButton>(kCascadeId), &QPushButton::clicked, this, [this] { m_area->Cascade(); });
    connect(Item<QPushButton>(kTileHorizontallyId), &QPushButton::clicked, this, [this] { m_area->Tile(true); });
    connect(Item<QPushButton>(kTileVerticallyId), &QPushButton::clicked, this, [this] { m_area->Tile(false); });
}

void CMFCWindowsManagerDialogEx::OnInitDialog()
{
    // Filled before the language check, because English returns early and would otherwise show an
    // empty list.
    Refill();
    if (parlo_current()->code == QLatin1String("en"))
        return;
    const QString title = parlo_string(QStringLiteral("ids_wmdtitle"));
    if (!title.isEmpty())
        setWindowTitle(title);
    for (const ControlText& control : kControlTexts) {
        const QString text = parlo_string(QString::fromLatin1(control.key));
        if (text.isEmpty())
            continue;
        QWidget* item = GetDlgItem(control.id);
        if (auto* l = qobject_cast<QLabel*>(item))
            l->setText(text);
        else if (auto* b = qobject_cast<QPushButton*>(item))
            b->setText(text);
    }
}

void CMFCWindowsManagerDialogEx::Refill()
{
    m_list->clear();
    for (QMdiSubWindow* child : m_area->SubWindowList()) {
        // Passing the list as parent appends the item and gives the list ownership.
        auto* item = new QListWidgetItem(child->windowTitle(), m_list);
        // A plain pointer does not notice its window's destruction, so the rows must be refilled
        // once windows go.
        item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(child));
        // Making a row current also selects it, so Activate works at once on the active window.
        if (child == m_area->ActiveSubWindow())
            m_list->setCurrentItem(item);
    }
}

QList<QMdiSubWindow*> CMFCWindowsManagerDialogEx::Selected() const
{
    QList<QMdiSubWindow*> windows;
    // The cast mirrors the QObject pointer type Refill stores; a row without a window is skipped.
    for (QListWidgetItem* item : m_list->selectedItems())
        if (auto* child = qobject_cast<QMdiSubWindow*>(item->data(Qt::UserRole).value<QObject*>()))
            windows << child;
    return windows;
}

void CMFCWindowsManagerDialogEx::Activate()
{
    const QList<QMdiSubWindow*> windows = Selected();
    // Only one window can be activated; with none or several selected the dialog stays open.
    if (windows.size() != 1)
        return;
    m_area->Activate(windows.front());
    accept();
}

void CMFCWindowsManagerDialogEx::SaveSelected()
{
    for (QMdiSubWindow* child : Selected()) {
        // The save command names no window, so each one is made active before it is sent.
        m_area->Activate(child);
        AppCommands().Execute(ID_FILE_SAVE);
    }
}

void CMFCWindowsManagerDialogEx::CloseSelected()
{
    for (QMdiSubWindow* child : Selected())
        child->close();
    // A window may refuse to close, so the list is rebuilt from the workspace instead of dropping
    // the selected rows.
    Refill();
}

void CMFCWindowsManagerDialogEx::MinimizeSelected()
{
    // Minimised windows remain open, so the list needs no refill.
    for (QMdiSubWindow* child : Selected())
        child->showMinimized();
}
