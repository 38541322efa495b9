#include "ui/DockablePaneEx.h"

#include "ui/PaneCaptionBar.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// Every pane's caption shows the same three icons. The style reads each from its
// files on every request, which made the icons most of a pane's construction at
// start-up; they are asked for once per style instead.
QIcon CaptionIcon(QStyle* style, QStyle::StandardPixmap which)
{
    static QHash<QPair<const QStyle*, int>, QIcon> icons;
    const QPair<const QStyle*, int> key(style, int(which));
    auto it = icons.constFind(key);
    if (it != icons.constEnd())
        return *it;
    const bool styleKnown = std::any_of(icons.keyBegin(), icons.keyEnd(),
                                        [style](const QPair<const QStyle*, int>& k) { return k.first == style; });
    if (!styleKnown) {
        // A style that goes takes its icons along (a new one may get its address).
        QObject::connect(style, &QObject::destroyed, [style] {
            icons.removeIf([style](const auto& entry) { return entry.key().first == style; });
        });
    }
    return *icons.insert(key, style->standardIcon(which));
}

QToolButton* CaptionButton(QWidget* parent, QStyle::StandardPixmap icon, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setIcon(CaptionIcon(parent->style(), icon));
    b->setIconSize(QSize(10, 10));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// Holds a pane's place until the pane first shows its content.
class PendingPaneContent : public QWidget
{
public:
    explicit PendingPaneContent(CDockablePaneEx* pane) : QWidget(pane), m_pane(pane) {}

protected:
    // Auto hide ended, or the pane came into sight with the window.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (m_pane->InSight())
            m_pane->Content();
    }

private:
    CDockablePaneEx* m_pane;
};

CDockablePaneEx::CDockablePaneEx(const QString& title, QWidget* parent)
    : QDockWidget(title, parent), m_caption(new PaneCaptionBar(this))
{
    auto* layout = new QHBoxLayout(m_caption);
    layout->setContentsMargins(4, 1, 1, 1);
    layout->setSpacing(0);
    m_title = new QLabel(title, m_caption);
    m_caption->SetTitle(m_title);
    layout->addWidget(m_title, 1);
    m_menu = CaptionButton(m_caption, QStyle::SP_ArrowDown, "paneMenuButton");
    m_pin = CaptionButton(m_caption, QStyle::SP_TitleBarShadeButton, "panePinButton");
    m_close = CaptionButton(m_caption, QStyle::SP_TitleBarCloseButton, "paneCloseButton");
    for (QToolButton* b : {m_menu, m_pin, m_close}) {
        layout->addWidget(b);
        b->installEventFilter(this);
    }
    setTitleBarWidget(m_caption);
    connect(this, &QDockWidget::windowTitleChanged, m_title, &QLabel::setText);
    connect(m_close, &QToolButton::clicked, this, &QDockWidget::close);
    connect(m_menu, &QToolButton::clicked, this, &CDockablePaneEx::ShowPaneMenu);
    connect(m_pin, &QToolButton::clicked, this, [this] {
        if (m_allowHideAll && (QApplication::keyboardModifiers() & Qt::ControlModifier))
            emit hideAllRequested();
        else
            SetAutoHide(!m_autoHide);
    });
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        SetCaptionActive(now && isAncestorOf(now));
    });
}

CDockablePaneEx::~CDockablePaneEx()
{
    disconnect(m_focusWatch);
}

void CDockablePaneEx::SetContentOnDemand(ContentMaker make)
{
    QWidget* previous = widget();
    m_makeContent = std::move(make);
    m_standIn = new PendingPaneContent(this);
    setWidget(m_standIn);
    m_standIn->setVisible(!m_autoHide);
    if (previous != m_standIn)
        delete previous;
    // Its tab was chosen, or the pane was shown.
    connect(this, &QDockWidget::visibilityChanged, m_standIn, [this](bool visible) {
        if (visible && !m_autoHide)
            Content();
    });
}

bool CDockablePaneEx::InSight() const
{
    // Behind another pane's tab the layout keeps a pane visible but moves it out of
    // the way, as an empty rectangle.
    return isVisible() && (isWindow() || (geometry().right() >= 0 && geometry().bottom() >= 0));
}

QWidget* CDockablePaneEx::Content()
{
    if (m_makeContent) {
        const ContentMaker make = std::exchange(m_makeContent, {});
        m_madeContent = make(this);
        if (m_madeContent) {
            // Hidden until it takes the stand-in's place, so it sees no show event
            // while auto hide keeps it out of sight.
            if (m_madeContent->parentWidget() != this)
                m_madeContent->setParent(this);
            m_madeContent->hide();
            emit contentMade(m_madeContent);
        }
    }
    if (m_lent)
        return m_lent;
    if (!m_autoHide)
        InstallContent();
    return m_standIn ? m_madeContent : widget();
}

QWidget* CDockablePaneEx::LendContent(QWidget* holder)
{
    if (m_lent)
        return m_lent;
    QWidget* content = Content();
    if (!content || !holder)
        return nullptr;
    m_lent = content;
    content->setParent(holder);
    content->show();
    return content;
}

void CDockablePaneEx::TakeBackContent()
{
    QWidget* content = std::exchange(m_lent, nullptr);
    if (!content)
        return;
    if (m_standIn) {
        // Still waiting to take the stand-in's place.
        content->hide();
        content->setParent(this);
        content->hide();
        return;
    }
    setWidget(content);
    content->setVisible(!m_autoHide);
}

void CDockablePaneEx::InstallContent()
{
    if (!m_standIn || m_makeContent || !m_madeContent)
        return;
    QWidget* standIn = std::exchange(m_standIn, nullptr);
    QWidget* content = std::exchange(m_madeContent, nullptr);
    // The stand-in may be inside its own show event.
    standIn->deleteLater();
    setWidget(content);
    // Sized now, as a content the pane held when it was shown would be.
    if (isVisible() && layout())
        layout()->activate();
}

void CDockablePaneEx::SetCaptionActive(bool active)
{
    m_caption->SetActive(active);
}

void CDockablePaneEx::SetAutoHide(bool on)
{
    const bool changed = m_autoHide != on;
    if (!on)
        TakeBackContent();
    m_autoHide = on;
    if (widget())
        widget()->setVisible(!on);
    // Pinned in sight, the pane shows its content now: made if it was still
    // waiting, or put in place of the stand-in if made while auto-hidden.
    if (!on && m_standIn && isVisible())
        Content();
    m_pin->setIcon(CaptionIcon(style(), on ? QStyle::SP_TitleBarUnshadeButton : QStyle::SP_TitleBarShadeButton));
    if (changed)
        emit autoHideChanged(on);
}

QString CDockablePaneEx::CaptionButtonTooltip(int position, bool ctrlDown) const
{
    switch (position) {
    case 1: return Text(u"ids_close");
    case 2: return (ctrlDown && m_allowHideAll) ? Text(u"ids_autohideall") : Text(u"ids_autohide");
    case 3: return Text(u"ids_winpos");
    default: return QString();
    }
}

bool CDockablePaneEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const int position = watched == m_close ? 1 : watched == m_pin ? 2 : watched == m_menu ? 3 : 0;
        if (position != 0) {
            const bool ctrl = QApplication::queryKeyboardModifiers() & Qt::ControlModifier;
            const QString text = CaptionButtonTooltip(position, ctrl);
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text,
                                   static_cast<QWidget*>(watched));
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

QMenu* CDockablePaneEx::BuildPaneMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* floating = menu->addAction(QStringLiteral("&Floating"));
    QAction* docking = menu->addAction(QStringLiteral("&Docking"));
    menu->addAction(QStringLiteral("Tabbed &Document"));
    QAction* autoHide = menu->addAction(QStringLiteral("&Auto Hide"));
    QAction* hide = menu->addAction(QStringLiteral("&Hide"));
    for (QAction* a : {floating, docking, autoHide})
        a->setCheckable(true);
    floating->setChecked(isFloating());
    docking->setChecked(!isFloating() && !m_autoHide);
    autoHide->setChecked(m_autoHide);
    autoHide->setEnabled(!isFloating());
    connect(floating, &QAction::triggered, this, [this] { setFloating(true); });
    connect(docking, &QAction::triggered, this, [this] {
        SetAutoHide(false);
        setFloating(false);
    });
    connect(autoHide, &QAction::triggered, this, [this] { SetAutoHide(!m_autoHide); });
    connect(hide, &QAction::triggered, this, &QDockWidget::close);
    TranslatePaneMenu(menu);
    auto* hook = dynamic_cast<CPaneMenuHook*>(Content());
    if (!hook)
        return menu;
    const int dockingItems = int(menu->actions().size());
    if (!hook->OnBeforeShowPaneMenu(menu)) {
        delete menu;
        return nullptr;
    }
    const QList<QAction*> items = menu->actions();
    for (int i = dockingItems; i < items.size(); ++i) {
        QAction* item = items[i];
        if (item->isSeparator() || !item->data().isValid())
            continue;
        const UINT id = item->data().toUInt();
        // The content may go while the menu is open.
        connect(item, &QAction::triggered, this, [this, id] {
            if (auto* current = dynamic_cast<CPaneMenuHook*>(widget()))
                current->OnPaneMenuCommand(id);
        });
    }
    return menu;
}

void CDockablePaneEx::ShowPaneMenu()
{
    QMenu* menu = BuildPaneMenu(this);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_menu->mapToGlobal(QPoint(0, m_menu->height())));
}

bool TranslatePaneMenu(QMenu* menu)
{
    const QList<QAction*> items = menu->actions();
    if (items.size() > 2) {
        menu->removeAction(items[2]);
        items[2]->deleteLater();
    }
    if (LanguageIsEnglish())
        return true;
    static const char16_t* const keys[] = {u"ids_panefloating", u"ids_panedocking", u"ids_paneautohide",
                                           u"ids_panehide"};
    const QList<QAction*> remaining = menu->actions();
    for (int i = 0; i < 4 && i < remaining.size(); ++i) {
        const QString text = Text(keys[i]);
        if (!text.isEmpty())
            remaining[i]->setText(text);
    }
    return true;
}
