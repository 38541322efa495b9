/*
 * Provides two grid items whose value is changed through a button rather than by typing. In the
 * colour item a click opens a popup whose choice comes back through ChooseColor; in the font item
 * it runs a modal font dialog whose result is written into the stored byte record. Both stop early
 * when nothing changed, and otherwise store the value, redraw and tell the owner grid if there is
 * one. The font record is read and written through small helpers at fixed byte offsets, not
 * through a struct.
 */
#include "ui/MFCPropertyGridColorProperty.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "ui/MFCColorBarEx.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "ui/VisualManager.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace {

// Builds a little-endian 32-bit number from its top byte down, whatever the byte order of the
// machine. The bytes F4 FF FF FF give 0xFFFFFFF4, which the cast turns into -12.
std::int32_t ReadInt(const LogFontBytes& b, int offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b[std::size_t(offset + i)];
    return std::int32_t(v);
}

void WriteInt(LogFontBytes& b, int offset, std::int32_t value)
{
    // Unsigned, so that shifting a negative value brings in zeros. 400 is 0x190 and is stored as
    // 90 01 00 00.
    auto v = std::uint32_t(value);
    for (int i = 0; i < 4; ++i, v >>= 8)
        b[std::size_t(offset + i)] = std::uint8_t(v & 0xFF);
}

// The record's fields: height 0, weight 16, italic 20, face name (32 UTF-16 units) 28.
constexpr int kHeight = 0;
constexpr int kWeight = 16;
constexpr int kItalic = 20;
constexpr int kFace = 28;
// 28 + 2 * 32 = 92, so the name reaches exactly to the end of the record.
constexpr int kFaceUnits = 32;

QString FaceName(const LogFontBytes& b)
{
    QString face;
    // Ends at the first zero unit, or after 32 units if the name has no terminator, and so stays
    // inside the record.
    for (int i = 0; i < kFaceUnits; ++i) {
        const auto unit = char16_t(b[std::size_t(kFace + 2 * i)] | (b[std::size_t(kFace + 2 * i + 1)] << 8));
        if (unit == 0)
            break;
        face += QChar(unit);
    }
    return face;
}

} // namespace

// --- Colour ---------------------------------------------------------------------

CMFCPropertyGridColorProperty::CMFCPropertyGridColorProperty(const QString& name, COLORREF color,
                                                             const QString& description, DWORD data)
    : CMFCPropertyGridProperty(name, QVariant(int(color)), description, data), m_color(color)
{
    AllowEdit(false);
}

CMFCColorPopupMenuEx* CMFCPropertyGridColorProperty::Popup() const
{
    // m_popup is a QPointer that turns null when the popup is deleted, and the cast then gives
    // null as well.
    return qobject_cast<CMFCColorPopupMenuEx*>(m_popup.data());
}

void CMFCPropertyGridColorProperty::SetColor(COLORREF color)
{
    // Keeps the base item's m_value in step with m_color. It neither redraws nor reports;
    // ChooseColor adds both.
    m_color = color;
    m_value = QVariant(int(color));
}

void CMFCPropertyGridColorProperty::EnableAutomaticButton(const QString& text, COLORREF automatic, bool enable)
{
    // Disabling is expressed as an empty text; the automatic colour is stored either way.
    m_autoText = enable ? text : QString();
    m_automatic = automatic;
}

void CMFCPropertyGridColorProperty::EnableOtherButton(const QString& text, bool altColorDialog, bool enable)
{
    m_otherText = enable ? text : QString();
    m_standardDialog = !altColorDialog;
}

void CMFCPropertyGridColorProperty::ChooseColor(COLORREF color)
{
    if (color == m_color)
        return;
    SetColor(color);
    Redraw();
    if (GetOwnerList())
        GetOwnerList()->OnPropertyChanged(this);
}

QString CMFCPropertyGridColorProperty::FormatProperty() const
{
    if (m_color == kAutomaticColor)
        return m_autoText;
    // Red is the lowest byte: 0x00FF8040 reads "64; 128; 255".
    return QStringLiteral("%1; %2; %3").arg(m_color & 0xFF).arg((m_color >> 8) & 0xFF).arg((m_color >> 16) & 0xFF);
}

void CMFCPropertyGridColorProperty::OnDrawValue(QPainter* painter, const QRect& rect) const
{
    const CMFCPropertyGridCtrl* grid = GetOwnerList();
    painter->fillRect(rect, grid ? grid->BackgroundColor() : QColor(Qt::white));
    // In a row 20 pixels high the swatch is 24 by 15 pixels, and the text starts 30 pixels from
    // the left edge.
    const QRect swatch(rect.left() + 2, rect.top() + 2, rect.height() + 4, rect.height() - 5);
    // kAutomaticColor is a marker, so the colour set for the automatic entry is painted in its
    // place.
    const COLORREF shown = m_color == kAutomaticColor ? m_automatic : m_color;
    painter->fillRect(swatch, ToQColor(shown));
    painter->setPen(grid ? grid->TextColor() : QColor(Qt::black));
    painter->drawRect(swatch);
    painter->drawText(rect.adjusted(swatch.width() + 6, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, FormatProperty());
}

QWidget* CMFCPropertyGridColorProperty::CreateInPlaceEdit(QWidget* parent, const QRect& rect)
{
    // The cell keeps its swatch; the button beside it does the choosing.
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(rect);
    edit->setReadOnly(true);
    edit->hide();
    return edit;
}

CMFCColorPopupMenuEx* CMFCPropertyGridColorProperty::OpenPopup(const QPoint& screenPos)
{
    ColorBarOptions options;
    options.colors = m_palette;
    options.currentColor = m_color;
    options.automaticText = m_autoText;
    options.automaticColor = m_automatic;
    options.otherText = m_otherText;
    options.columns = m_columns;
    options.useStandardDialog = m_standardDialog;
    auto* popup = new CMFCColorPopupMenuEx(options, GetOwnerList());
    // The grid is the context object, so the connection ends when the grid is destroyed.
    QObject::connect(popup->Bar(), &CMFCColorBarEx::colorApplied, GetOwnerList(),
                     [this](COLORREF color) { ChooseColor(color); });
    // Stored before the popup is shown, so Popup() can already find it by then.
    m_popup = popup;
    popup->Popup(screenPos);
    return popup;
}

void CMFCPropertyGridColorProperty::OnClickButton(const QPoint&)
{
    // Without a grid there is no viewport to place the popup by. It opens at the lower left corner
    // of the value cell.
    if (CMFCPropertyGridCtrl* grid = GetOwnerList())
        OpenPopup(grid->viewport()->mapToGlobal(ValueRect().bottomLeft()));
}

// --- Font -----------------------------------------------------------------------

CMFCPropertyGridFontProperty::CMFCPropertyGridFontProperty(const QString& name, const LogFontBytes& font,
                                                           const QString& description, DWORD data)
    : CMFCPropertyGridProperty(name, QVariant(QString()), description, data), m_font(font)
{
    AllowEdit(false);
}

QString CMFCPropertyGridFontProperty::FormatProperty() const
{
    // The height may be negative, so its sign is dropped. Height -16 at 96 dpi gives 16 * 72 / 96
    // = 12 points.
    const int height = std::abs(ReadInt(m_font, kHeight));
    const int points = int(std::lround(height * 72.0 / ScreenDpiY()));
    return QStringLiteral("%1, %2").arg(FaceName(m_font)).arg(points);
}

QWidget* CMFCPropertyGridFontProperty::CreateInPlaceEdit(QWidget* parent, const QRect& rect)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(rect);
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setText(FormatProperty());
    return edit;
}

QFont CMFCPropertyGridFontProperty::ToFont(const LogFontBytes& record)
{
    QFont font(FaceName(record));
    const int height = std::abs(ReadInt(record, kHeight));
    // setPixelSize accepts only sizes above 0; with height 0 the font keeps its default size.
    if (height > 0)
        font.setPixelSize(height);
    const int weight = ReadInt(record, kWeight);
    // Weight 0 leaves the default weight. Other positive values are held to 100..900, so 1000
    // becomes 900.
    if (weight > 0)
        font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    font.setItalic(record[kItalic] != 0);
    return font;
}

void CMFCPropertyGridFontProperty::FromFont(const QFont& font, LogFontBytes& record)
{
    int pixels = font.pixelSize();
    // pixelSize is -1 for a font that was sized in points. 12 points at 96 dpi are 16 pixels,
    // stored as -16.
    if (pixels <= 0)
        pixels = int(std::lround(font.pointSizeF() * ScreenDpiY() / 72.0));
    // A negative height asks for the character height, as the dialog chose it.
    WriteInt(record, kHeight, -pixels);
    WriteInt(record, kWeight, int(font.weight()));
    record[kItalic] = font.italic() ? 1 : 0;
    // Keeps at least the last unit free for the terminating zero. The loop writes all 32 units, so
    // nothing of a longer old name remains.
    const QString face = font.family().left(kFaceUnits - 1);
    for (int i = 0; i < kFaceUnits; ++i) {
        const char16_t unit = i < face.size() ? face[i].unicode() : 0;
        record[std::size_t(kFace + 2 * i)] = std::uint8_t(unit & 0xFF);
        record[std::size_t(kFace + 2 * i + 1)] = std::uint8_t(unit >> 8);
    }
}

void CMFCPropertyGridFontProperty::OnClickButton(const QPoint&)
{
    CMFCPropertyGridCtrl* grid = GetOwnerList();
    const QFont initial = ToFont(m_font);
    std::optional<QFont> chosen;
    QFontDialog dialog(initial, grid);
    // Qt's own dialog is needed here, because the loop below looks for group boxes among its child
    // widgets and a native dialog has none.
    dialog.setOptions(QFontDialog::ScalableFonts | QFontDialog::DontUseNativeDialog);
    // No effects: the record keeps the face, size, weight and slant only.
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        if (box->findChild<QCheckBox*>())
            box->hide();
    if (dialog.exec() == QDialog::Accepted)
        chosen = dialog.selectedFont();
    if (!chosen)
        return;
    // Works on a copy of the old record, so the bytes FromFont does not write are kept and the
    // comparison shows whether anything changed.
    LogFontBytes record = m_font;
    FromFont(*chosen, record);
    if (record == m_font)
        return;
    m_font = record;
    Redraw();
    if (grid)
        grid->OnPropertyChanged(this);
}
