/*
 * Gives a combo box a drop-down list in which a left press inverts an item's check instead of
 * choosing the item. The state lives only in the item's Qt::UserRole data: the delegate reads it
 * to draw the glyph and ToggleItemAt writes it, so there is no second copy to keep in step. Mouse
 * and key events of the open list reach eventFilter first. Where it returns true, the popup's own
 * handling, which would choose an item and close the list, never sees the event.
 */
#include "ui/CheckComboBox.h"

#include "platform/Dpi.h"
#include "ui/GlyphGeometry.h"
#include "ui/ThemedControls.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws an item as a check box glyph followed by the item's text.
class CheckItemDelegate : public QStyledItemDelegate
{
public:
    explicit CheckItemDelegate(CCheckComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the width comes from the style; the height is the fixed one that ItemHeight gives
        // for the combo's font.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), CCheckComboBox::ItemHeight(m_combo->font()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid())
            return;
        if (!m_glyph.isValid())
            m_glyph = GetCheckBoxGlyphSize(m_combo);
        const QRect item = option.rect;
        QRect glyph = item;
        AlignGlyphLeft(glyph, m_glyph, DpiScaleX(4));

        QStyleOptionButton check;
        check.rect = glyph;
        check.state = QStyle::State_Enabled | (index.data(Qt::UserRole).toInt() != 0 ? QStyle::State_On : QStyle::State_Off);
        check.palette = option.palette;
        m_combo->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, m_combo);

        QRect text = item;
        // QRect::right() is the last pixel inside the rectangle, hence the + 1. At 96 dpi a glyph
        // whose right() is 16 puts the text at 21.
        text.setLeft(glyph.right() + 1 + DpiScaleX(4));
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        // Only the text part is filled, so the highlight of a selected row stops short of the
        // check box.
        painter->fillRect(text, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString elided = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                             text.width());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
        if (selected && (option.state & QStyle::State_HasFocus)) {
            QStyleOptionFocusRect focus;
            focus.rect = text;
            focus.palette = pal;
            focus.state = option.state;
            m_combo->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_combo);
        }
    }

private:
    CCheckComboBox* m_combo;
    mutable QSize m_glyph; // measured once
};

} // namespace

CCheckComboBox::CCheckComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // setItemDelegate() does not take ownership; the delegate is freed as a child of the combo.
    setItemDelegate(new CheckItemDelegate(this));
    // Our filter must come after the popup's own, so that it runs first and can
    // keep the list open.
    view()->viewport()->installEventFilter(this);
    // Keys arrive at the view but mouse events at its viewport, so the filter sits on both.
    view()->installEventFilter(this);
}

int CCheckComboBox::ItemHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    return metrics.height() + metrics.leading() + DpiScaleY(2);
}

bool CCheckComboBox::IsChecked(int index) const
{
    // An item whose state was never set has no data there, which reads as 0: unchecked.
    return itemData(index, Qt::UserRole).toInt() != 0;
}

void CCheckComboBox::SetChecked(int index, bool checked)
{
    // Emits neither selChange nor selEndOk, so the owner can set states without hearing its own
    // changes.
    setItemData(index, checked ? 1 : 0, Qt::UserRole);
}

bool CCheckComboBox::ToggleItemAt(const QPoint& viewportPos)
{
    const QModelIndex index = view()->indexAt(viewportPos);
    if (!index.isValid() || !view()->visualRect(index).contains(viewportPos))
        return false;
    const int row = index.row();
    SetChecked(row, !IsChecked(row));
    view()->viewport()->update(view()->visualRect(index));
    update();
    // The new state is already stored here, so a slot that calls IsChecked(row) gets the inverted
    // value.
    emit selChange(row);
    emit selEndOk(row);
    return true;
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                ToggleItemAt(mouse->position().toPoint());
            // Other buttons are swallowed too, but invert nothing.
            return true;
        }
        // A combo's popup makes its choice on the release, so swallowing the press alone would not
        // keep the list open.
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true; // the list stays open
        default: break;
        }
    } else if (watched == view() &&
               (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        // The list would take Return as a choice: close it without one.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Accepting the ShortcutOverride makes Qt deliver the key as a plain KeyPress rather than
        // fire a shortcut bound to it; the list closes on that KeyPress.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (event->type() == QEvent::KeyPress)
                hidePopup();
            event->accept();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
