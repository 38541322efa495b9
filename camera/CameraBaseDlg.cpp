#include "camera/CameraBaseDlg.h"

#include "camera/CameraAnchors.h"
#include "libs/parlo/parlo.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kScrollBarRoom = 24;

// A help text longer than its row is wrapped over as many rows as it takes; the
// controls beneath move down and the group grows. A text already set to wrap
// gets the rows its text takes too: its row was laid out before the text came.
// Returns whether anything moved.
bool WrapLongTexts(QWidget* dialog)
{
    bool moved = false;
    for (QLabel* label : dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        label->ensurePolished(); // measured in the font it paints with
        const QString text = label->text();
        if (text.isEmpty() || label->width() <= 0)
            continue;
        if (!label->wordWrap()) {
            if (label->fontMetrics().horizontalAdvance(text) <= label->width())
                continue;
            label->setWordWrap(true);
        }
        // Wrapped for the width left beside the pane's scroll bar.
        const int grow = label->heightForWidth(label->width() - kScrollBarRoom) - label->height();
        if (grow <= 0)
            continue;
        const int below = label->geometry().bottom();
        for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != label && child->y() > below)
                child->move(child->x(), child->y() + grow);
        label->resize(label->width(), label->height() + grow);
        dialog->resize(dialog->width(), dialog->height() + grow);
        moved = true;
    }
    return moved;
}

} // namespace

CCameraBaseDlg::CCameraBaseDlg(const CameraState& state) : m_state(state)
{
    // A child of its group, never a window of its own.
    setWindowFlags(Qt::Widget);
}

QColor CCameraBaseDlg::BackgroundColor()
{
    const VisualManager& manager = InstalledVisualManager();
    if (manager.IsOffice2007())
        return ToQColor(manager.ThemeBackColor());
    return QApplication::palette().color(QPalette::Window);
}

void CCameraBaseDlg::AddLayoutItems(const CameraLayoutPair* pairs, int count)
{
    for (int i = 0; i < count; ++i)
        m_layout.push_back({pairs[i].controlId, pairs[i].anchor, QRect()});
}

void CCameraBaseDlg::AddLayoutItems(std::initializer_list<CameraLayoutPair> pairs)
{
    AddLayoutItems(pairs.begin(), int(pairs.size()));
}

CameraLayoutItem CCameraBaseDlg::FindLayoutItem(int controlId) const
{
    for (const CameraLayoutItem& item : m_layout)
        if (item.controlId == controlId)
            return item;
    return {};
}

void CCameraBaseDlg::InitCameraDialog(const QString& templateName)
{
    ThemeChildren(false);
    if (objectName().isEmpty())
        setObjectName(templateName);
    parlo_dialog(this, templateName);
    WrapLongTexts(this);
    m_initialRect = QRect(QPoint(0, 0), size());
    m_width = width();
    for (CameraLayoutItem& item : m_layout)
        if (const QWidget* control = findChild<QWidget*>(QString::number(item.controlId)))
            item.rect = control->geometry();
    m_initialised = true;
    SetupFromCamera();
}

void CCameraBaseDlg::FitLongTexts()
{
    // A group laid out by a Qt layout gives its labels their rows itself; moving
    // its controls by hand would fight the layout.
    if (layout())
        return;
    if (!WrapLongTexts(this) || !m_initialised)
        return;
    // The anchors move the controls from their new rows; what they do across
    // the width stays as it was.
    for (CameraLayoutItem& item : m_layout)
        if (const QWidget* control = findChild<QWidget*>(QString::number(item.controlId)); control && item.rect.isValid()) {
            item.rect.moveTop(control->y());
            item.rect.setHeight(control->height());
        }
}

void CCameraBaseDlg::SetLayoutRect(int controlId, const QRect& rect)
{
    for (CameraLayoutItem& item : m_layout)
        if (item.controlId == controlId)
            item.rect = rect;
}

void CCameraBaseDlg::RelayoutControls()
{
    // A group laid out by a Qt layout follows the width itself. Its controls are
    // placed only once it is first shown, so rectangles recorded at initialisation
    // are Qt's defaults: moving controls from them would undo the layout's work
    // (a label of negative width, boxes over one another) until it next runs.
    if (layout())
        return;
    const QRect current(QPoint(0, 0), size());
    // One batch: no control is painted at its old place in between.
    setUpdatesEnabled(false);
    for (const CameraLayoutItem& item : m_layout) {
        QWidget* control = findChild<QWidget*>(QString::number(item.controlId));
        if (!control)
            continue;
        const AnchoredSpan span = AnchorSpan(item.anchor, item.rect, m_initialRect, current);
        if (!span.move && !span.resize)
            continue;
        control->setGeometry(span.left, item.rect.y(), span.width, item.rect.height());
    }
    setUpdatesEnabled(true);
    update();
}

void CCameraBaseDlg::resizeEvent(QResizeEvent* event)
{
    CVisualManagerDialog::resizeEvent(event);
    if (!m_initialised || isMinimized())
        return;
    if (width() != m_width) {
        m_width = width();
        RelayoutControls();
    }
}

void CCameraBaseDlg::hideEvent(QHideEvent* event)
{
    // A collapsed group never keeps the keyboard focus.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        focus->clearFocus();
    CVisualManagerDialog::hideEvent(event);
}

void CCameraBaseDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        CVisualManagerDialog::keyPressEvent(event);
    }
}

void CCameraBaseDlg::paintEvent(QPaintEvent* event)
{
    CVisualManagerDialog::paintEvent(event);
    QPainter(this).fillRect(rect(), BackgroundColor());
}
