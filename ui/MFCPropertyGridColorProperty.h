#pragma once
// Grid items of a colour and of a font. The colour item draws a swatch and the
// colour's text, and offers a palette, an automatic entry (its own text and
// colour) and an other button for the full colour dialog; "automatic" is kept as
// kAutomaticColor. The font item holds the 92-byte font record of a text object
// and edits it in the font dialog (scalable screen fonts, no effects).

#include "ui/ColorBarListener.h"
#include "ui/PropertyGridCtrl.h"

#include <QList>
#include <QPointer>

class CMFCColorPopupMenuEx;

#include <array>
#include <functional>
#include <optional>
#include <cstdint>

class CMFCPropertyGridColorProperty : public CMFCPropertyGridProperty
{
public:
    CMFCPropertyGridColorProperty(const QString& name, COLORREF color, const QString& description = QString(),
                                  DWORD data = 0);

    COLORREF GetColor() const { return m_color; }
    // Sets the colour (kAutomaticColor for the automatic entry).
    void SetColor(COLORREF color);
    void EnableAutomaticButton(const QString& text, COLORREF automatic, bool enable = true);
    void EnableOtherButton(const QString& text, bool altColorDialog = true, bool enable = true);
    QString AutomaticText() const { return m_autoText; }
    COLORREF AutomaticColor() const { return m_automatic; }
    QString OtherText() const { return m_otherText; }
    void SetColumnsNumber(int columns) { m_columns = columns; }
    // A colour chosen in the popup: stored, and reported to the grid when it changed.
    void ChooseColor(COLORREF color);
    // The open popup, or null.
    CMFCColorPopupMenuEx* Popup() const;

    QString FormatProperty() const override;
    bool HasButton() const override { return true; }
    void OnDrawValue(QPainter* painter, const QRect& rect) const override;
    QWidget* CreateInPlaceEdit(QWidget* parent, const QRect& rect) override;
    bool OnUpdateValue() override { return true; }
    void OnClickButton(const QPoint& point) override;

protected:
    // Opens the colour popup with the item's palette and buttons at a screen point;
    // null when it cannot be made.
    CMFCColorPopupMenuEx* OpenPopup(const QPoint& screenPos);

    COLORREF m_color;
    COLORREF m_automatic = 0;
    QString m_autoText;
    QString m_otherText;
    bool m_standardDialog = false;
    int m_columns = 10;
    QList<COLORREF> m_palette;
    QPointer<QWidget> m_popup; // the popup class stays out of this header
};

using LogFontBytes = std::array<std::uint8_t, 92>;

class CMFCPropertyGridFontProperty : public CMFCPropertyGridProperty
{
public:
    CMFCPropertyGridFontProperty(const QString& name, const LogFontBytes& font, const QString& description = QString(),
                                 DWORD data = 0);

    const LogFontBytes& GetLogFont() const { return m_font; }
    void SetLogFont(const LogFontBytes& font) { m_font = font; }

    // "Face, size" with the size in points at the screen's vertical dpi.
    QString FormatProperty() const override;
    bool HasButton() const override { return true; }
    QWidget* CreateInPlaceEdit(QWidget* parent, const QRect& rect) override;
    bool OnUpdateValue() override { return true; }
    void OnClickButton(const QPoint& point) override;

    // The record's face, height and weight as a font, and back (the other fields of
    // the record are kept).
    static QFont ToFont(const LogFontBytes& font);
    static void FromFont(const QFont& font, LogFontBytes& record);

protected:
    LogFontBytes m_font;
};
