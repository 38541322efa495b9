#pragma once
// The program's visual managers: each UI style installs one of eight managers,
// which decide the colours of the frame, bars, panes, tabs and themed controls.
// A manager turns its colours into Qt palettes and small style sheets over the
// Fusion style; the rest of the program asks for the theme colours through
// GetThemeTextColor, GetThemeBackColor and GetDarkStyleTextColor (UiStyle.h).

#include "platform/WinTypes.h"

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QString>

#include <memory>

// The colours a manager works with. Names follow the elements they paint.
struct VisualColors
{
    QColor window;         // system window colour: edits, lists (COLOR_WINDOW)
    QColor windowText;     // system window-text colour
    QColor face;           // panel and dialog faces (COLOR_BTNFACE)
    QColor faceText;       // texts on faces
    QColor highlight;      // selection
    QColor highlightText;
    QColor disabledText;   // grey text
    QColor mainClientArea; // MDI client background
    QColor menuBarText;    // menu-bar normal text
    // Bar gradients: the default bar and the toolbar's horizontal and vertical pairs.
    QColor barLight, barDark;
    QColor toolBarLight, toolBarDark;
    QColor toolBarVertLight, toolBarVertDark;
    QColor menuBarLight, menuBarDark;
    QColor captionActive, captionInactive;      // docking-pane captions
    QColor captionText, captionInactiveText;
    QColor headerNormal, headerHighlighted;      // list headers
    QColor tabActive, tabText;
    QColor taskPaneBack;
};

class VisualManager
{
public:
    virtual ~VisualManager() = default;

    // The run-time class name of the manager.
    virtual const char* ClassName() const = 0;
    // Recomputes the colours from the style's description (installation and
    // system-colour changes).
    virtual void OnUpdateSystemColors();

    // The theme colours of the installed style (COLORREF).
    virtual COLORREF ThemeBackColor() const;
    virtual COLORREF ThemeTextColor() const;
    // True when the dark style is active (only the Office 2007 manager in its black style).
    virtual bool IsDarkStyle() const { return false; }
    // True when the manager draws with the platform's own theme (glyph sizes come
    // from the style's metrics then).
    virtual bool DrawsWithSystemTheme() const { return false; }
    // True for the Office 2007 manager in any of its four schemes.
    virtual bool IsOffice2007() const { return false; }

    // The text colour of a toolbar button in its regular state.
    virtual QColor ToolbarButtonTextColor(bool enabled) const;
    // Whether highlighted toolbar images get a shadow.
    bool ShadowHighlightedImage() const { return m_shadowHighlightedImage; }

    // Bars and toolbars paint in one flat colour: the default bar's light colour.
    void MakeBarsFlat();

    const VisualColors& Colors() const { return m_colors; }
    // The palette that paints the application in this style.
    QPalette Palette() const;
    // The application's palette with the toolbar text colours: the palette of every
    // tool button.
    QPalette ToolButtonPalette() const;
    // The rules of the toolbars, the menu bar and the list headers: gradients, the
    // bars' spacing, the header sections' frames.
    QString BarStyleSheet() const;
    // The fills and colours of those rules, for the program's style, which draws
    // the bars with them where no style sheet does: the toolbars' and the menu
    // bar's top-to-bottom gradients (one colour where both ends are alike), the
    // header sections' texts and their right and bottom lines.
    QBrush ToolBarBrush() const;
    QBrush MenuBarBrush() const;
    QColor HeaderTextColor() const;
    QColor HeaderLineColor() const;
    // The rules of the controls the dark style colours on its own: combo boxes and
    // their lists, tab bars' tabs and the status bar's progress bars. Empty in the
    // light styles.
    QString ControlStyleSheet() const;

protected:
    VisualManager() = default;
    // The style's own colours before the manager's adjustments.
    virtual VisualColors StyleDescription() const = 0;

    VisualColors m_colors;
    bool m_shadowHighlightedImage = true;
};

class CMFCVisualManagerWindowsEx : public VisualManager
{
public:
    const char* ClassName() const override { return "CMFCVisualManagerWindowsEx"; }
    void OnUpdateSystemColors() override;
    bool DrawsWithSystemTheme() const override { return true; }

protected:
    VisualColors StyleDescription() const override;
};

class CMFCVisualManagerWindows7Ex : public VisualManager
{
public:
    const char* ClassName() const override { return "CMFCVisualManagerWindows7Ex"; }
    void OnUpdateSystemColors() override;
    bool DrawsWithSystemTheme() const override { return true; }

protected:
    VisualColors StyleDescription() const override;
};

class CMFCVisualManagerVS2008Ex : public VisualManager
{
public:
    const char* ClassName() const override { return "CMFCVisualManagerVS2008Ex"; }

protected:
    VisualColors StyleDescription() const override;
};

class CMFCVisualManagerOffice2007Ex : public VisualManager
{
public:
    // The Office 2007 schemes.
    enum Scheme { Blue = 0, Black = 1, Aqua = 2, Silver = 3 };
    explicit CMFCVisualManagerOffice2007Ex(Scheme scheme) : m_scheme(scheme) {}

    const char* ClassName() const override { return "CMFCVisualManagerOffice2007Ex"; }
    Scheme OfficeScheme() const { return m_scheme; }
    bool IsOffice2007() const override { return true; }
    bool IsDarkStyle() const override { return m_scheme == Black; }
    COLORREF ThemeBackColor() const override;
    COLORREF ThemeTextColor() const override;
    QColor ToolbarButtonTextColor(bool enabled) const override;

    // Flat bars and menu bar, the task-pane colours, and in the black scheme the
    // dark captions, headers, pens and tabs.
    void ApplyStyleColors();

    // The colour of a status-bar progress bar in the dark style (-1 elsewhere).
    COLORREF StatusBarProgressColor() const;

protected:
    VisualColors StyleDescription() const override;

private:
    Scheme m_scheme;
};

class CMFCVisualManagerVS2005Ex : public VisualManager
{
public:
    const char* ClassName() const override { return "CMFCVisualManagerVS2005Ex"; }

protected:
    VisualColors StyleDescription() const override;
};

class CMFCVisualManagerOffice2003Ex : public VisualManager
{
public:
    const char* ClassName() const override { return "CMFCVisualManagerOffice2003Ex"; }

protected:
    VisualColors StyleDescription() const override;
};

class CMFCVisualManagerOfficeXPEx : public VisualManager
{
public:
    const char* ClassName() const override { return "CMFCVisualManagerOfficeXPEx"; }
    void OnUpdateSystemColors() override;

protected:
    VisualColors StyleDescription() const override;
};

class CMFCVisualManagerEx : public VisualManager
{
public:
    const char* ClassName() const override { return "CMFCVisualManagerEx"; }

protected:
    VisualColors StyleDescription() const override;
};

// The dark style's fill colour of highlighted captions and headers.
constexpr COLORREF kDarkFillColor = RGB(16, 16, 16);
// The dark style's status-bar progress colour.
constexpr COLORREF kDarkProgressColor = RGB(120, 120, 120);

QColor ToQColor(COLORREF c);
COLORREF ToColorRef(const QColor& c);
