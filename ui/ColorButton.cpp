/*
 * Draws a button with a colour swatch and runs the popup that changes it. A left press, Space, F4
 * or Alt+Down ends in OpenPopup, which hands the palette and current colour to a new popup and
 * connects its bar to OnColorApplied. Those inputs are kept from QPushButton, so they emit no
 * click themselves; clicked() follows once a colour is applied.
 */
#include "ui/ColorButton.h"

#include "platform/Dpi.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "ui/Texts.h"
#include "ui/VisualManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

CColorButton::CColorButton(COLORREF automaticColor, QWidget* parent)
    : QPushButton(parent), m_automaticColor(automaticColor), m_color(kAutomaticColor)
{
    // Return belongs to the dialog's default button; a colour button only opens.
    setAutoDefault(false);
}

void CColorButton::SetColor(COLORREF color)
{
    // Emits nothing, so the owner can set the colour without triggering its own clicked() handler.
    m_color = color;
    update();
}

QSize CColorButton::sizeHint() const
{
    return QSize(DpiScaleX(60), QPushButton::sizeHint().height());
}

CColorButton::~CColorButton()
{
    // An open popup is our child: it must go while the button is still whole, as
    // its going releases the button.
    delete m_popup;
}

void CColorButton::OpenPopup()
{
    // One popup at a time. The QPointer turns null by itself when the popup is destroyed, which
    // allows the next opening.
    if (m_popup)
        return;
    ColorBarOptions options;
    options.colors = m_palette;
    options.currentColor = m_color;
    options.automaticText = Text(u"ids_default");
    options.otherText = Text(u"ids_colorbuttonother");
    options.columns = 10;
    options.automaticColor = m_automaticColor;
    m_popup = new CMFCColorPopupMenuEx(options, this);
    connect(m_popup->Bar(), &CMFCColorBarEx::colorApplied, this, &CColorButton::OnColorApplied);
    setDown(true);
    // Covers a popup closed without a choice as well: whatever ends it, the button comes up again.
    connect(m_popup, &QObject::destroyed, this, [this] { setDown(false); });
    m_popup->Popup(mapToGlobal(rect().bottomLeft()));
}

CMFCColorPopupMenuEx* CColorButton::OpenedPopup() const
{
    return m_popup;
}

void CColorButton::OnColorApplied(COLORREF color)
{
    // The colour is stored before clicked() goes out, so a slot that calls GetColor() reads the
    // new one.
    SetColor(color);
    setDown(false);
    emit clicked(false);
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    // The colour fills the face left of a drop-down arrow.
    const int margin = DpiScaleX(5);
    const int arrow = DpiScaleX(9);
    // At 96 dpi a button 60 px wide loses 5 px on the left and 5 + 9 + 5 = 19 on the right. The
    // swatch covers x 5 to 40, and the arrow starts at 45.
    QRect swatch = rect().adjusted(margin, margin, -(margin + arrow + margin), -margin);
    if (isEnabled())
        painter.fillRect(swatch, ToQColor(EffectiveColor()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // A one-pixel pen draws drawRect's right and bottom edges one pixel outside the rectangle; the
    // -1 keeps the outline on the swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));

    QStyleOption arrowOption;
    arrowOption.initFrom(this);
    arrowOption.rect = QRect(swatch.right() + margin, 0, arrow, height());
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrowOption, &painter, this);
}

void CColorButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        OpenPopup(); // the popup takes the mouse: no click reaches the button
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void CColorButton::mouseReleaseEvent(QMouseEvent* event)
{
    // QPushButton never saw the left press, so it does not get the release either.
    event->accept();
}

void CColorButton::keyPressEvent(QKeyEvent* event)
{
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_F4 || altDown) {
        // A held key opens the popup once; its repeats are still accepted so that they go no
        // further.
        if (!event->isAutoRepeat())
            OpenPopup();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CColorButton::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        event->accept(); // the press opened the popup; no click
        return;
    }
    QPushButton::keyReleaseEvent(event);
}
