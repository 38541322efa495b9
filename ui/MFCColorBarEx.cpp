/*
 * Builds the colour bar from its options and carries each choice to the outside. Cell clicks, the
 * automatic button and the full colour dialog all end in ApplyColor, which stores the colour,
 * tells the listener and then emits colorApplied. The dialog path is wrapped in colorDialogOpening
 * and colorDialogFinished, so that a surrounding popup can hide first and go away last. The dialog
 * runs its own event loop, during which the bar may be destroyed, so that path checks for this
 * before it touches a member again.
 */
#include "ui/MFCColorBarEx.h"

#include "platform/Dpi.h"
#include "ui/ColorCellGrid.h"
#include "ui/MFCColorDialogEx.h"
#include "ui/VisualManager.h"

#include <QColorDialog>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

std::optional<COLORREF> RunColorDialog(QWidget* owner, COLORREF initial, bool standard)
{
    // kAutomaticColor marks a choice and is no colour to show, so a dialog started with it begins
    // at black.
    const COLORREF start = initial == kAutomaticColor ? RGB(0, 0, 0) : initial;
    if (standard) {
        const QColor chosen = QColorDialog::getColor(ToQColor(start), owner);
        if (!chosen.isValid())
            return std::nullopt;
        return ToColorRef(chosen);
    }
    CMFCColorDialogEx dialog(start, owner);
    // The dialog's colour already changes while the user tries colours out, so it counts only
    // after OK.
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    return dialog.GetColor();
}

QIcon SwatchIcon(COLORREF color)
{
    const int side = DpiScaleX(12);
    QPixmap pixmap(side, side);
    pixmap.fill(ToQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    // drawRect covers one pixel more than the width it is given: with a side of 12, a width of 11
    // puts the frame on pixels 0 to 11, inside the pixmap.
    painter.drawRect(0, 0, side - 1, side - 1);
    return QIcon(pixmap);
}

QToolButton* WideButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

const QList<COLORREF>& DefaultColorPalette()
{
    // A row of greys, then ten hues in three shades: dark, full, light.
    static const QList<COLORREF> palette = {
        RGB(0, 0, 0),       RGB(64, 64, 64),    RGB(96, 96, 96),    RGB(128, 128, 128), RGB(160, 160, 160),
        RGB(192, 192, 192), RGB(208, 208, 208), RGB(224, 224, 224), RGB(240, 240, 240), RGB(255, 255, 255),
        RGB(128, 0, 0),     RGB(128, 64, 0),    RGB(128, 128, 0),   RGB(64, 128, 0),    RGB(0, 128, 0),
        RGB(0, 128, 128),   RGB(0, 64, 128),    RGB(0, 0, 128),     RGB(64, 0, 128),    RGB(128, 0, 128),
        RGB(255, 0, 0),     RGB(255, 128, 0),   RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 0),
        RGB(0, 255, 255),   RGB(0, 128, 255),   RGB(0, 0, 255),     RGB(128, 0, 255),   RGB(255, 0, 255),
        RGB(255, 160, 160), RGB(255, 208, 160), RGB(255, 255, 160), RGB(208, 255, 160), RGB(160, 255, 160),
        RGB(160, 255, 255), RGB(160, 208, 255), RGB(160, 160, 255), RGB(208, 160, 255), RGB(255, 160, 255),
    };
    return palette;
}


CMFCColorBarEx::CMFCColorBarEx(const ColorBarOptions& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_color(options.currentColor)
{
    // Filled in before the grid is made, because the grid's callback looks its index up in this
    // same list.
    if (m_options.colors.isEmpty())
        m_options.colors = DefaultColorPalette();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DpiScaleX(3), DpiScaleY(3), DpiScaleX(3), DpiScaleY(3));
    layout->setSpacing(DpiScaleY(2));

    if (!m_options.automaticText.isEmpty()) {
        m_automatic = WideButton(m_options.automaticText, this);
        m_automatic->setObjectName(QStringLiteral("automatic"));
        m_automatic->setIcon(SwatchIcon(m_options.automaticColor));
        m_automatic->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_automatic->setCheckable(true);
        m_automatic->setChecked(m_color == kAutomaticColor);
        // A click toggles a checkable button, so clicking the entry that is already chosen would
        // uncheck it; ApplyColor sets the check mark again.
        connect(m_automatic, &QToolButton::clicked, this, [this] { ApplyColor(kAutomaticColor); });
        layout->addWidget(m_automatic);
    }

    m_palette = new ColorCellGrid(m_options.colors, m_options.columns, this);
    m_palette->setObjectName(QStringLiteral("palette"));
    m_palette->SetCurrentColor(m_color);
    m_palette->SetOnApply([this](int index) { ApplyColor(m_options.colors.at(index)); });
    layout->addWidget(m_palette, 0, Qt::AlignHCenter);

    if (!m_options.documentColors.isEmpty()) {
        if (!m_options.documentText.isEmpty())
            layout->addWidget(new QLabel(m_options.documentText, this));
        m_documentColors = new ColorCellGrid(m_options.documentColors, m_options.columns, this);
        m_documentColors->setObjectName(QStringLiteral("documentColors"));
        m_documentColors->SetCurrentColor(m_color);
        m_documentColors->SetOnApply([this](int index) { ApplyColor(m_options.documentColors.at(index)); });
        layout->addWidget(m_documentColors, 0, Qt::AlignHCenter);
    }

    if (!m_options.otherText.isEmpty()) {
        m_other = WideButton(m_options.otherText, this);
        m_other->setObjectName(QStringLiteral("other"));
        connect(m_other, &QToolButton::clicked, this, &CMFCColorBarEx::OnOtherButton);
        layout->addWidget(m_other);
    }
}

CMFCColorBarEx::~CMFCColorBarEx()
{
    // The listener is called from the destructor, so it must outlive the bar or be taken off with
    // SetListener(nullptr) before.
    if (m_listener)
        m_listener->OnPopupClosed();
}

void CMFCColorBarEx::ApplyColor(COLORREF color)
{
    m_color = color;
    if (m_automatic)
        m_automatic->setChecked(color == kAutomaticColor);
    // The listener hears of the colour before anyone closes the popup.
    if (m_listener)
        m_listener->OnColorChosen(color);
    // Comes last because a receiver may close the window around the bar; no member is used after
    // it.
    emit colorApplied(color);
}

void CMFCColorBarEx::OnOtherButton()
{
    emit colorDialogOpening();
    // Turns null if the bar is destroyed while the dialog is open; neither the colour nor the
    // closing signal can be delivered then.
    QPointer<CMFCColorBarEx> self(this);
    // With the automatic entry selected, the dialog starts at the colour that entry stands for,
    // not at the marker value.
    const std::optional<COLORREF> chosen = OpenColorDialog(m_color == kAutomaticColor ? m_options.automaticColor : m_color);
    if (!self)
        return;
    if (chosen)
        ApplyColor(*chosen);
    // Sent after a cancelled dialog too, since the hidden popup waits for this signal to delete
    // itself.
    emit colorDialogFinished();
}

std::optional<COLORREF> CMFCColorBarEx::OpenColorDialog(COLORREF initial)
{
    if (m_listener)
        m_listener->OnColorDialog(true);
    QPointer<CMFCColorBarEx> self(this);
    // The bar's parent is the popup, which is hidden by now, so the dialog opens over the popup's
    // owner. A bar without a parent gives the dialog no owner.
    QWidget* owner = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    const std::optional<COLORREF> chosen = RunColorDialog(owner, initial, m_options.useStandardDialog);
    if (self && m_listener)
        m_listener->OnColorDialog(false);
    return chosen;
}
