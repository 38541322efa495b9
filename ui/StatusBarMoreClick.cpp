#include "ui/StatusBarMoreClick.h"

#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

// One pane: a sunken frame holding the icon and the text, with an optional
// progress bar behind the text.
class StatusBarPane : public QWidget
{
public:
    explicit StatusBarPane(QWidget* parent) : QWidget(parent) {}

    UINT id = 0;
    UINT style = SBPS_NORMAL;
    int width = 0;
    // A pane of fixed width grows to its longest text so far; a new layout
    // (SetPaneInfo) starts again from its own width.
    int grownWidth = 0;
    QString text;
    QIcon icon;
    long progressCurrent = 0;
    long progressTotal = 0;

    bool Stretches() const { return (style & SBPS_STRETCH) != 0; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {PreferredWidth(), metrics.height() + DpiScaleY(6)};
    }
    // The width that shows the whole text, with the icon and the margins; 0 without
    // a text.
    int TextWidth() const
    {
        if (text.isEmpty())
            return 0;
        return fontMetrics().horizontalAdvance(text) + IconPart() + 2 * DpiScaleX(3) + 2;
    }
    // What the pane cannot give up without cutting what it shows: its text, or
    // its icon alone.
    int ContentWidth() const
    {
        return text.isEmpty() ? (icon.isNull() ? 0 : IconPart() + 2 * DpiScaleX(3)) : TextWidth();
    }
    // The width of its layout's table, or more for a longer text.
    int PreferredWidth() const { return Stretches() ? width : std::max(width, grownWidth); }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    // A pane narrower than its text shows the whole text as its tooltip.
    void FitTip() { setToolTip(TextWidth() > QWidget::width() ? text : QString()); }

protected:
    // The window shrank or the layout changed.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        FitTip();
    }

    void paintEvent(QPaintEvent*) override
    {
        const QRect area = rect();
        if (area.isEmpty())
            return;
        QPainter painter(this);
        const VisualColors& colors = InstalledVisualManager().Colors();
        if (style & SBPS_POPOUT) {
            painter.setPen(colors.barDark.isValid() ? colors.barDark : palette().mid().color());
            painter.drawRect(area.adjusted(0, 0, -1, -1));
        }
        QRect inner = area.adjusted(DpiScaleX(3), 1, -DpiScaleX(3), -1);
        const QColor textColor = colors.faceText.isValid() ? colors.faceText : palette().windowText().color();
        if (progressTotal > 0) {
            const COLORREF dark = GetDarkStyleTextColor() != COLORREF(-1) ? kDarkProgressColor : COLORREF(-1);
            const QColor bar = dark != COLORREF(-1) ? ToQColor(dark) : palette().highlight().color();
            const long done = std::clamp(progressCurrent, 0L, progressTotal);
            QRect filled = inner.adjusted(0, 1, 0, -1);
            filled.setWidth(int(qint64(filled.width()) * done / progressTotal));
            painter.fillRect(filled, bar);
            // The text stays readable over the bar, centred on one line.
            if (!text.isEmpty()) {
                painter.setPen(textColor);
                painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
            }
            return;
        }
        if (!icon.isNull()) {
            const int size = DpiScaleX(16);
            const QRect iconRect(inner.left(), inner.top() + (inner.height() - size) / 2, size, size);
            icon.paint(&painter, iconRect);
            inner.setLeft(iconRect.right() + DpiScaleX(4));
        }
        painter.setPen(isEnabled() ? textColor : palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    }

private:
    int IconPart() const { return icon.isNull() ? 0 : DpiScaleX(16) + DpiScaleX(4); }
};


// The row of panes inside the bar, placed by their priorities: while the bar is
// wide enough every pane has its layout's width and the stretching pane the rest;
// in a narrower bar the stretching pane gives up its room first, down to what its
// text needs, then the other panes give up what their texts leave free (an empty
// one all of it), and only then is the stretching pane's text cut (eliding, with
// the whole text as its tooltip). The row asks for no width of its own, so the bar
// never holds the window wider.
class StatusPaneRow : public QWidget
{
public:
    StatusPaneRow(const std::vector<StatusBarPane*>& panes, QWidget* parent) : QWidget(parent), m_panes(panes) {}

    QSize sizeHint() const override
    {
        int width = 0, height = 0;
        for (const StatusBarPane* pane : m_panes) {
            width += pane->PreferredWidth() + Spacing();
            height = std::max(height, pane->sizeHint().height());
        }
        return {width, height};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    void Arrange()
    {
        const int count = int(m_panes.size());
        if (count == 0)
            return;
        std::vector<int> widths(std::size_t(count), 0);
        int available = width() - Spacing() * (count - 1);
        int stretchIndex = -1;
        int preferred = 0, slack = 0;
        for (int i = 0; i < count; ++i) {
            const StatusBarPane* pane = m_panes[std::size_t(i)];
            if (pane->Stretches() && stretchIndex < 0) {
                stretchIndex = i;
                continue;
            }
            const int want = pane->PreferredWidth();
            const int content = std::min(pane->ContentWidth(), want);
            widths[std::size_t(i)] = want;
            preferred += want;
            slack += want - content;
        }
        const StatusBarPane* stretch = stretchIndex >= 0 ? m_panes[std::size_t(stretchIndex)] : nullptr;
        const int stretchContent = stretch ? stretch->ContentWidth() : 0;
        if (available < preferred + stretchContent && slack > 0) {
            // The other panes give up what their texts leave free, in proportion.
            const int give = std::min(slack, preferred + stretchContent - available);
            int given = 0;
            for (int i = 0; i < count; ++i) {
                if (i == stretchIndex)
                    continue;
                const StatusBarPane* pane = m_panes[std::size_t(i)];
                const int want = pane->PreferredWidth();
                const int free = want - std::min(pane->ContentWidth(), want);
                const int share = int(qint64(give) * (given + free) / slack) - int(qint64(give) * given / slack);
                given += free;
                widths[std::size_t(i)] = want - share;
            }
            preferred -= give;
        }
        if (stretchIndex >= 0)
            widths[std::size_t(stretchIndex)] = std::max(0, available - preferred);
        int x = 0;
        for (int i = 0; i < count; ++i) {
            m_panes[std::size_t(i)]->setGeometry(x, 0, widths[std::size_t(i)], height());
            x += widths[std::size_t(i)] + Spacing();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        Arrange();
    }

private:
    static int Spacing() { return DpiScaleX(2); }
    const std::vector<StatusBarPane*>& m_panes;
};

CMFCStatusBarMoreClick::CMFCStatusBarMoreClick(QWidget* parent)
    : QStatusBar(parent), m_row(new StatusPaneRow(m_panes, this))
{
    setSizeGripEnabled(true);
    addWidget(m_row, 1);
}

void CMFCStatusBarMoreClick::Relayout()
{
    m_row->updateGeometry();
    m_row->Arrange();
}

CMFCStatusBarMoreClick::~CMFCStatusBarMoreClick() = default;

QObject* CMFCStatusBarMoreClick::Owner() const
{
    return m_owner ? m_owner.data() : parent();
}

bool CMFCStatusBarMoreClick::SetIndicators(const std::vector<UINT>& ids)
{
    if (ids.empty())
        return false;
    for (StatusBarPane* pane : m_panes)
        delete pane;
    m_panes.clear();
    for (UINT id : ids) {
        auto* pane = new StatusBarPane(m_row);
        pane->id = id;
        pane->setObjectName(QString::number(id));
        m_panes.push_back(pane);
        pane->show();
    }
    Relayout();
    return true;
}

int CMFCStatusBarMoreClick::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i]->id == id)
            return int(i);
    return -1;
}

UINT CMFCStatusBarMoreClick::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->id : 0;
}

QWidget* CMFCStatusBarMoreClick::PaneWidget(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)] : nullptr;
}

void CMFCStatusBarMoreClick::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    StatusBarPane* pane = m_panes[std::size_t(index)];
    pane->id = id;
    pane->setObjectName(QString::number(id));
    pane->style = style;
    pane->width = width;
    pane->grownWidth = 0;
    Relayout();
}

UINT CMFCStatusBarMoreClick::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->style : 0;
}

int CMFCStatusBarMoreClick::GetPaneWidth(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->width : 0;
}

void CMFCStatusBarMoreClick::SetPaneText(int index, const QString& text)
{
    if (index < 0 || index >= GetCount())
        return;
    StatusBarPane* pane = m_panes[std::size_t(index)];
    if (pane->text == text)
        return;
    pane->text = text;
    pane->grownWidth = std::max(pane->grownWidth, pane->TextWidth());
    Relayout();
    // A pane narrower than its text shows the whole text as its tooltip.
    pane->FitTip();
    pane->update();
}

QString CMFCStatusBarMoreClick::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->text : QString();
}

void CMFCStatusBarMoreClick::SetPaneTextById(UINT id, const QString& text)
{
    SetPaneText(CommandToIndex(id), text);
}

QString CMFCStatusBarMoreClick::PaneTextById(UINT id) const
{
    return GetPaneText(CommandToIndex(id));
}

void CMFCStatusBarMoreClick::SetPaneIcon(int index, const QIcon& icon)
{
    if (index < 0 || index >= GetCount())
        return;
    StatusBarPane* pane = m_panes[std::size_t(index)];
    pane->icon = icon;
    Relayout();
    pane->update();
}

QIcon CMFCStatusBarMoreClick::GetPaneIcon(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)]->icon : QIcon();
}

bool CMFCStatusBarMoreClick::HasPaneIcon(int index) const
{
    return !GetPaneIcon(index).isNull();
}

void CMFCStatusBarMoreClick::SetPaneProgress(int index, long current, long total)
{
    if (index < 0 || index >= GetCount())
        return;
    StatusBarPane* pane = m_panes[std::size_t(index)];
    pane->progressCurrent = current;
    pane->progressTotal = total;
    pane->update();
}

void CMFCStatusBarMoreClick::OnUpdateCmdUI(const std::function<bool(CommandUi&)>& update)
{
    std::vector<StatusBarPane*> changed;
    for (StatusBarPane* pane : m_panes) {
        CommandUi ui(pane->id);
        // A pane that no window updates stays enabled with its text.
        if (!update || !update(ui)) {
            pane->setEnabled(true);
            continue;
        }
        pane->setEnabled(ui.IsEnabled());
        if (ui.TextSet() && pane->text != ui.Text()) {
            pane->text = ui.Text();
            pane->grownWidth = std::max(pane->grownWidth, pane->TextWidth());
            changed.push_back(pane);
            pane->update();
        }
    }
    if (changed.empty())
        return;
    Relayout();
    for (StatusBarPane* pane : changed)
        pane->FitTip();
}

int CMFCStatusBarMoreClick::HitTest(const QPoint& point) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i]->isVisible() && QRect(m_panes[i]->mapTo(this, QPoint(0, 0)), m_panes[i]->size()).contains(point))
            return int(i);
    return -1;
}

void CMFCStatusBarMoreClick::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QStatusBar::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int index = HitTest(point);
    if (index < 0)
        return;
    const LPARAM where = LPARAM((std::uint32_t(point.y() & 0xFFFF) << 16) | std::uint32_t(point.x() & 0xFFFF));
    if (QObject* owner = Owner())
        PostMessage(owner, wm::StatusPaneRightClick, WPARAM(GetItemID(index)), where);
}

void CMFCStatusBarMoreClick::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = event->button() == Qt::LeftButton ? HitTest(event->position().toPoint()) : -1;
    if (index < 0) {
        QStatusBar::mouseDoubleClickEvent(event);
        return;
    }
    if (QObject* owner = Owner())
        SendMessage(owner, WM_COMMAND, WPARAM(GetItemID(index)));
}
