#pragma once
// The colour bar of the colour popup: an optional automatic button, the palette
// in columns, optional document colours and an optional button that opens the
// full colour dialog. A bar applies a choice, reports it (colorApplied and, when
// set, to its listener) and tells the listener when it goes away and around the
// colour dialog.

#include "ui/ColorBarListener.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ColorCellGrid;
class QToolButton;

// What a colour bar offers. An empty automatic or other text leaves that button out.
struct ColorBarOptions
{
    QList<COLORREF> colors;                  // empty: DefaultColorPalette()
    COLORREF currentColor = kAutomaticColor; // kAutomaticColor: the automatic entry
    QString automaticText;
    QString otherText;
    QString documentText;
    QList<COLORREF> documentColors;
    int columns = 10;
    COLORREF automaticColor = 0;
    // The other button opens the plain system-style dialog instead of ours.
    bool useStandardDialog = false;
};

// The 40 colours a bar shows when its owner gives none.
const QList<COLORREF>& DefaultColorPalette();

class CMFCColorBarEx : public QWidget
{
    Q_OBJECT
public:
    explicit CMFCColorBarEx(const ColorBarOptions& options, QWidget* parent = nullptr);
    ~CMFCColorBarEx() override;

    // The listener is not owned; null (the default) for bars inside a colour button.
    void SetListener(ColorBarListener* listener) { m_listener = listener; }
    ColorBarListener* Listener() const { return m_listener; }

    // The selected colour (kAutomaticColor for the automatic entry).
    COLORREF GetColor() const { return m_color; }
    const ColorBarOptions& Options() const { return m_options; }

    ColorCellGrid* Palette() const { return m_palette; }
    ColorCellGrid* DocumentColors() const { return m_documentColors; }
    QToolButton* AutomaticButton() const { return m_automatic; }
    QToolButton* OtherButton() const { return m_other; }

    // Applies a colour as if its cell had been clicked.
    void ApplyColor(COLORREF color);
    // The other button: opens the full colour dialog and applies its colour.
    void OnOtherButton();

signals:
    // A colour was applied (after the listener heard of it).
    void colorApplied(COLORREF color);
    // The full colour dialog is about to open (the popup steps aside), and the
    // bar is done with it (after applying its colour, if one was chosen).
    void colorDialogOpening();
    void colorDialogFinished();

private:
    std::optional<COLORREF> OpenColorDialog(COLORREF initial);

    ColorBarOptions m_options;
    COLORREF m_color;
    ColorBarListener* m_listener = nullptr;
    ColorCellGrid* m_palette = nullptr;
    ColorCellGrid* m_documentColors = nullptr;
    QToolButton* m_automatic = nullptr;
    QToolButton* m_other = nullptr;
};
