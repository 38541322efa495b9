/*
 * Wraps one colour bar in a popup window and ties the window's life to the bar's signals. Normally
 * an applied colour closes the popup, and closing deletes it; around the full colour dialog it is
 * hidden instead and deleted when the bar reports the end.
 */
#include "ui/MFCColorPopupMenuEx.h"

#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

CMFCColorPopupMenuEx::CMFCColorPopupMenuEx(const ColorBarOptions& options, QWidget* owner)
    : QFrame(owner, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    m_bar = new CMFCColorBarEx(options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_bar);
    connect(m_bar, &CMFCColorBarEx::colorApplied, this, &QWidget::close);
    // A popup cannot stay open under a modal dialog: it steps aside while the
    // full colour dialog runs and closes once the bar is done with it.
    connect(m_bar, &CMFCColorBarEx::colorDialogOpening, this, [this] {
        hide();
        // Closing must not delete the popup now: a colour from the dialog still triggers close
        // through colorApplied, and the bar has colorDialogFinished left to send.
        setAttribute(Qt::WA_DeleteOnClose, false);
    });
    connect(m_bar, &CMFCColorBarEx::colorDialogFinished, this, &QObject::deleteLater);
}

void CMFCColorPopupMenuEx::Popup(const QPoint& screenPos)
{
    // The size has to be settled before the rectangle is built from it.
    adjustSize();
    QRect wanted(screenPos, size());
    if (const QScreen* screen = QGuiApplication::screenAt(screenPos)) {
        const QRect area = screen->availableGeometry();
        if (wanted.right() > area.right())
            wanted.moveRight(area.right());
        if (wanted.bottom() > area.bottom())
            wanted.moveBottom(area.bottom());
        // Left and top are corrected last, so a popup larger than the screen keeps its top-left
        // corner visible.
        if (wanted.left() < area.left())
            wanted.moveLeft(area.left());
        if (wanted.top() < area.top())
            wanted.moveTop(area.top());
    }
    move(wanted.topLeft());
    show();
    m_bar->setFocus();
}

void CMFCColorPopupMenuEx::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Alt) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CMFCColorPopupMenuEx::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    close();
}
