// Customising the main toolbar: the customise button and its Add or Remove Buttons
// list, the reset with its prompt, the customise dialog and its shortcuts, and the
// toolbar state kept for one run.

#include "app/MainFrame.h"

#include "core/BrandInfo.h"
#include "app/MainToolbarTooltips.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/KeyboardShortcuts.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"
#include "ui/ToolBarNoClose.h"
#include "ui/ToolBarsCustomizeDialog.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

// The section start-up deletes, so that a customised toolbar lasts one run.
const QString kToolBarStateSection = QStringLiteral("Workspace\\MFCToolBar-1");
constexpr UINT kNoCommand = UINT(-20);

} // namespace

CMFCToolBarNoClose* CMainFrame::CustomizableToolBar() const { return qobject_cast<CMFCToolBarNoClose*>(m_wndToolBar); }

void CMainFrame::RegisterToolbarCustomizeCommands()
{
    OnCommand(ID_TOOLBAR_RESET, [this] {
        if (ShowMessageBox(this, Text(u"ids_resetask"), QGuiApplication::applicationDisplayName(),
                           MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
            ResetMainToolBar();
    });
    OnCommand(ID_TOOLBAR_CUSTOMIZE, [this] { ShowCustomizeDialog(); });
    // Commands whose items are always available, whoever handles them.
    for (UINT id : {ID_HELP_DIAGNOSE, ID_GRID_PRESET_MANAGEMENT, ID_DATABASE_NEW})
        OnUpdateCommand(id, [](CommandUi& ui) { ui.Enable(true); });
}

void CMainFrame::FinishMainToolBar()
{
    CMFCToolBarNoClose* bar = CustomizableToolBar();
    if (!bar)
        return;
    bar->AddCustomizeButton(Text(u"ids_toolbarcustomize"), [this](QMenu& menu) { FillCustomizeMenu(menu); });
    bar->CustomizeButton()->setObjectName(QString::number(ID_TOOLBAR_CUSTOMIZE));
    // The button stands for Customize Toolbar..., which the frame handles.
    for (QAction* action : bar->actions())
        if (bar->widgetForAction(action) == bar->CustomizeButton())
            action->setData(ID_TOOLBAR_CUSTOMIZE);
    bar->SetDefaultButtons(bar->ButtonIds());
}

void CMainFrame::ResetMainToolBar()
{
    CMFCToolBarNoClose* bar = CustomizableToolBar();
    if (!bar)
        return;
    const QList<QAction*> old = bar->actions();
    if (!bar->LoadWithTooltips(m_toolbarBoxes->ToolBarResource(), false, MainToolbarTooltips(HasTelescopeMenus()).data()))
        return;
    // The boxes, drop-down buttons and separators of the old layout were the bar's own.
    for (QAction* action : old)
        if (action->parent() == bar)
            action->deleteLater();
    m_toolbarBoxes->Reset(m_toolbarBoxes->ToolBarResource());
    // The pause button shows the resume image itself: the resume button stays off.
    if (m_toolbarBoxes->ResumeImage() >= 0)
        bar->removeAction(AppCommands().Action(ID_VIDEO_RESUME));
    FinishMainToolBar();
    ::ShowHandledCommands(bar);
}

QString CMainFrame::AddOrRemoveButtonsText()
{
    const ParloLanguage* language = parlo_current();
    if (language && language->code != QLatin1String("en")) {
        const QString text = Text(u"ids_addrbtn");
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("&Add or Remove Buttons");
}

void CMainFrame::FillCustomizeMenu(QMenu& menu)
{
    CMFCToolBarNoClose* bar = CustomizableToolBar();
    if (!bar)
        return;
    QMenu* list = menu.addMenu(AddOrRemoveButtonsText());
    list->setObjectName(QStringLiteral("addOrRemoveButtons"));
    int added = 0;
    for (QAction* button : bar->ListedButtons()) {
        const UINT id = CommandRouter::CommandId(button);
        QString text = button->text();
        if (text.isEmpty() && id != 0)
            if (QAction* command = AppCommands().FindAction(id))
                text = command->text();
        // Commands that no menu names are known by their tooltip.
        if (text.isEmpty())
            text = bar->TooltipFor(button);
        auto* item = list->addAction(button->icon(), text);
        item->setCheckable(true);
        item->setChecked(CMFCToolBarNoClose::IsButtonShown(button));
        item->setData(id == 0 ? kNoCommand : id);
        connect(item, &QAction::toggled, bar, [bar, button](bool shown) { bar->SetButtonShown(button, shown); });
        ++added;
    }
    if (added > 0)
        list->addSeparator();
    QAction* reset = list->addAction(Text(u"ids_toolbarreset"));
    reset->setData(kNoCommand);
    connect(reset, &QAction::triggered, this, [] { AppCommands().Execute(ID_TOOLBAR_RESET); });

    QAction* customize = menu.addAction(Text(u"ids_toolbarcustomize"));
    connect(customize, &QAction::triggered, this, [this] { ShowCustomizeDialog(); });
}

void CMainFrame::ShowCustomizeDialog()
{
    if (m_customizeDialog) {
        m_customizeDialog->raise();
        m_customizeDialog->activateWindow();
        return;
    }
    m_customizeDialog = new CMFCToolBarsCustomizeDialogEx(menuBar(), *m_shortcuts, AppProfile(), this);
    m_customizeDialog->show();
}

void CMainFrame::LoadKeyboardState()
{
    m_shortcuts->RecordDefaults();
    m_shortcuts->Load(AppProfile());
}

void CMainFrame::SaveToolBarState()
{
    if (CMFCToolBarNoClose* bar = CustomizableToolBar())
        bar->SaveState(kToolBarStateSection);
}
