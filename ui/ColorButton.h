#pragma once
// A button that shows a colour and opens the colour popup below itself: an
// automatic entry ("ids_default") standing for the button's automatic colour, the
// palette in 10 columns, and an entry that opens the full colour dialog
// ("ids_colorbuttonother"). A choice changes the button's colour and emits
// clicked(), the notification the owner acts on; opening the popup does not.

#include "ui/ColorBarListener.h"

#include <QList>
#include <QPointer>
#include <QPushButton>

class CMFCColorPopupMenuEx;

class CColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CColorButton(COLORREF automaticColor, QWidget* parent = nullptr);
    ~CColorButton() override;

    // kAutomaticColor selects the automatic entry.
    void SetColor(COLORREF color);
    // The chosen colour, kAutomaticColor while the automatic entry is chosen.
    COLORREF GetColor() const { return m_color; }
    COLORREF GetAutomaticColor() const { return m_automaticColor; }
    // The colour the button shows: the automatic colour while automatic.
    COLORREF EffectiveColor() const { return m_color == kAutomaticColor ? m_automaticColor : m_color; }

    // Replaces the palette (empty: the default palette).
    void SetPalette(const QList<COLORREF>& colors) { m_palette = colors; }
    const QList<COLORREF>& Palette() const { return m_palette; }

    // Opens the popup (the button's press); the open popup, null while closed.
    void OpenPopup();
    // Out of line: reading the guarded pointer needs the popup's whole type.
    CMFCColorPopupMenuEx* OpenedPopup() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void OnColorApplied(COLORREF color);

    COLORREF m_automaticColor;
    COLORREF m_color;
    QList<COLORREF> m_palette;
    QPointer<CMFCColorPopupMenuEx> m_popup;
};
