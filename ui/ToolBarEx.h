#pragma once
// The program's toolbars. A permanent toolbar keeps its resource layout: it is not
// customised, saved or restored, and its command states come from its owner.
// Button tooltips come from one process-wide table of translated texts, filled as
// toolbars load; the first text for a command id wins.

#include "platform/WinTypes.h"

#include <QComboBox>
#include <QString>
#include <QToolBar>

#include <vector>

class QAction;

// One entry of a toolbar's tooltip table: a command id and its text key. A table
// ends with an entry whose id is 0.
struct ToolTipEntry
{
    UINT commandId;
    const char16_t* key;
};

// A toolbar resource: its buttons in order (0 stands for a separator).
struct ToolbarResource
{
    std::vector<UINT> commands;
};
// Toolbar resources are registered by the resource tables at start.
void RegisterToolbarResource(UINT resourceId, ToolbarResource resource);
const ToolbarResource* FindToolbarResource(UINT resourceId);

// The process-wide tooltip table.
void AddToolbarTooltip(UINT commandId, const QString& text);
QString ToolbarTooltip(UINT commandId);
bool HasToolbarTooltip(UINT commandId);

class CMFCToolBarEx : public QToolBar
{
    Q_OBJECT
public:
    explicit CMFCToolBarEx(QWidget* parent = nullptr);

    // Locked toolbars become permanent. Every table entry whose key has a text
    // joins the tooltip table; then the buttons of the resource are made from the
    // application's command actions. False when the resource does not exist.
    bool LoadWithTooltips(UINT resourceId, bool locked, const ToolTipEntry* table);

    void SetPermanent(bool on);
    bool IsPermanent() const { return m_permanent; }
    bool IsLocked() const { return m_locked; }
    // Permanent toolbars are left out of the toolbar list of customisation.
    bool AllowShowOnList() const { return !m_permanent; }

    // Layout persistence: permanent toolbars neither read nor write anything.
    bool LoadState(const QByteArray& state);
    QByteArray SaveState() const;

    // The tooltip of a button: the table's text, else (unlocked toolbars) the
    // caption without "&", cut at its tab and without "..."; false when the
    // default tooltip should show.
    bool OnUserToolTip(const QAction* action, QString& text) const;

    // The text a button's tooltip shows (what OnUserToolTip gives, else the
    // command's own tooltip).
    QString TooltipFor(const QAction* action) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void actionEvent(QActionEvent* event) override;

private:
    bool m_permanent = false;
    bool m_locked = false;
};

// A combo box on a toolbar, standing for a command: its tooltip comes from the
// toolbar as a button's would, and it paints in the theme colours.
class CMFCToolBarComboBoxButtonTooltip : public QComboBox
{
    Q_OBJECT
public:
    CMFCToolBarComboBoxButtonTooltip(UINT commandId, QWidget* parent = nullptr);
    UINT CommandId() const { return m_commandId; }
    // The toolbar's tooltip for the command; empty when the toolbar gives none.
    QString CustomToolTipText() const;

protected:
    bool event(QEvent* event) override;

private:
    UINT m_commandId;
};
