/*
 * Expands a few base colours per style into a full colour set, and turns that set into the
 * palettes, brushes and style sheets the program paints with. StyleDescription builds a
 * VisualColors through LightStyle or OfficeColors, and OnUpdateSystemColors stores it in m_colors,
 * which the later queries read. MakeBarsFlat and ApplyStyleColors edit the stored set in place, so
 * they must run after OnUpdateSystemColors, and calling that again undoes them. InstallUiStyle
 * keeps this order and asks for the control sheet and palettes last.
 */
#include "ui/VisualManager.h"

#include <QLinearGradient>

QColor ToQColor(COLORREF c)
{
    // COLORREF has no alpha, so the result is opaque. The value -1, used elsewhere for "no
    // colour", would come out as plain white here, so callers must test for it before converting.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF ToColorRef(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

namespace {

// A light style: black text on white edits, its own faces, bars and workspace.
VisualColors LightStyle(QColor face, QColor barLight, QColor barDark, QColor highlight,
                        QColor mainClientArea)
{
    VisualColors c;
    c.window = QColor(255, 255, 255);
    c.windowText = QColor(0, 0, 0);
    c.face = face;
    c.faceText = QColor(0, 0, 0);
    c.highlight = highlight;
    c.highlightText = QColor(255, 255, 255);
    c.disabledText = QColor(109, 109, 109);
    c.mainClientArea = mainClientArea;
    c.menuBarText = QColor(0, 0, 0);
    c.barLight = barLight;
    c.barDark = barDark;
    c.toolBarLight = barLight;
    c.toolBarDark = barDark;
    c.toolBarVertLight = barLight;
    c.toolBarVertDark = barDark;
    // The menu bar starts flat on the face colour, unlike the toolbars. A style that wants a
    // gradient there overwrites both fields afterwards, as the Windows 7 one does.
    c.menuBarLight = face;
    c.menuBarDark = face;
    // The active caption shares the selection colour by default. A style whose caption differs
    // sets captionActive after this call: Office 2003 has an orange highlight (255, 200, 120) but
    // a blue caption (89, 135, 214).
    c.captionActive = highlight;
    c.captionInactive = face.darker(108);
    c.captionText = QColor(255, 255, 255);
    c.captionInactiveText = QColor(0, 0, 0);
    c.headerNormal = face;
    // lighter(106) scales the brightness by 1.06, so a face of 240 gives about 254 under the
    // mouse.
    c.headerHighlighted = face.lighter(106);
    c.tabActive = QColor(255, 255, 255);
    c.tabText = QColor(0, 0, 0);
    c.taskPaneBack = face;
    return c;
}

// The four Office 2007 schemes, each described by its main client area, its
// menu-bar text and its bar colours.
VisualColors OfficeColors(QColor face, QColor barLight, QColor barDark, QColor mainClientArea,
                          QColor menuBarText, QColor highlight, QColor caption)
{
    // LightStyle takes the highlight before the client area, while this function takes the client
    // area first. All the parameters are QColor, so swapped arguments still compile.
    VisualColors c = LightStyle(face, barLight, barDark, highlight, mainClientArea);
    c.menuBarText = menuBarText;
    c.faceText = menuBarText;
    c.menuBarLight = barLight;
    c.menuBarDark = barDark;
    c.captionActive = caption;
    c.captionInactive = face;
    c.captionText = menuBarText;
    c.captionInactiveText = menuBarText;
    // These are copies of the bar colours, not links to them. When MakeBarsFlat later overwrites
    // barDark, the hover colour keeps its value, so Blue's headers still go from (227, 239, 255)
    // to (173, 209, 255) under the mouse.
    c.headerNormal = barLight;
    c.headerHighlighted = barDark;
    c.tabActive = barLight;
    c.tabText = menuBarText;
    // The light schemes' highlight is a pale orange, which needs black text instead of
    // LightStyle's white. The black scheme sets white again.
    c.highlightText = QColor(0, 0, 0);
    return c;
}

QString Css(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// A colour as its rule names it: eight bits a channel.
QColor AsWritten(const QColor& c)
{
    // lighter() and darker() can leave more than eight bits in a channel. Rounding through rgb()
    // makes a brush match the "#rrggbb" that Css writes for the same colour; any alpha is dropped
    // in both.
    return QColor(c.rgb());
}

// A bar's fill from its top colour to its bottom one, as a "qlineargradient" from
// (0, 0) to (0, 1) stretched over what it fills.
QBrush BarGradient(const QColor& top, const QColor& bottom)
{
    // Equal ends must give a solid brush, not a gradient of one colour: PaintWith in UiStyle.cpp
    // derives its light and dark shades only from a solid pattern.
    if (top == bottom)
        return QBrush(AsWritten(top));
    QLinearGradient gradient(0, 0, 0, 1);
    // In this mode 0 to 1 spans the filled shape, so one brush fits a bar of any height. With the
    // default logical coordinates the whole change would happen within the first pixel.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, AsWritten(top));
    gradient.setColorAt(1, AsWritten(bottom));
    return QBrush(gradient);
}

} // namespace

void VisualManager::OnUpdateSystemColors()
{
    // Replaces the whole set, so flattened bars and colours from ApplyStyleColors are lost until
    // those steps run again.
    m_colors = StyleDescription();
    m_shadowHighlightedImage = true;
}

COLORREF VisualManager::ThemeBackColor() const
{
    return ToColorRef(m_colors.window);
}

COLORREF VisualManager::ThemeTextColor() const
{
    return ToColorRef(m_colors.windowText);
}

QColor VisualManager::ToolbarButtonTextColor(bool enabled) const
{
    return enabled ? m_colors.faceText : m_colors.disabledText;
}

void VisualManager::MakeBarsFlat()
{
    // barLight is the one bar colour left unchanged, so repeating the call changes nothing. The
    // menu bar's two fields are not touched; ApplyStyleColors flattens them itself. In Office 2003
    // a toolbar running from (221, 236, 254) to (129, 169, 226) becomes (221, 236, 254)
    // throughout.
    const QColor flat = m_colors.barLight;
    m_colors.barDark = flat;
    m_colors.toolBarLight = flat;
    m_colors.toolBarDark = flat;
    m_colors.toolBarVertLight = flat;
    m_colors.toolBarVertDark = flat;
}

QPalette VisualManager::Palette() const
{
    const VisualColors& c = m_colors;
    QPalette p;
    p.setColor(QPalette::Window, c.face);
    p.setColor(QPalette::WindowText, c.faceText);
    // Edits take their colours from the theme queries, not from window and windowText directly,
    // because the Office 2007 styles answer with their client area and menu text. In Blue the base
    // is (191, 219, 255), although its window field is white.
    p.setColor(QPalette::Base, ToQColor(ThemeBackColor()));
    p.setColor(QPalette::AlternateBase, ToQColor(ThemeBackColor()).darker(105));
    p.setColor(QPalette::Text, ToQColor(ThemeTextColor()));
    p.setColor(QPalette::Button, c.face);
    p.setColor(QPalette::ButtonText, c.faceText);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightText);
    p.setColor(QPalette::ToolTipBase, IsDarkStyle() ? c.face : QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, IsDarkStyle() ? c.faceText : QColor(0, 0, 0));
    p.setColor(QPalette::PlaceholderText, c.disabledText);
    p.setColor(QPalette::Light, c.face.lighter(130));
    p.setColor(QPalette::Midlight, c.face.lighter(115));
    p.setColor(QPalette::Mid, c.face.darker(130));
    p.setColor(QPalette::Dark, c.face.darker(160));
    p.setColor(QPalette::Shadow, IsDarkStyle() ? QColor(0, 0, 0) : c.face.darker(250));
    p.setColor(QPalette::BrightText, QColor(255, 0, 0));
    p.setColor(QPalette::Link, IsDarkStyle() ? QColor(130, 180, 255) : QColor(0, 0, 238));
    // setColor without a group writes all groups, so the disabled colours must come after the
    // general ones or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, c.disabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Light, IsDarkStyle() ? c.face : QColor(255, 255, 255));
    return p;
}

QPalette VisualManager::ToolButtonPalette() const
{
    // Starts from the full palette and replaces just the text roles, so tool buttons keep the
    // application's other colours. InstallUiStyle sets it for QToolButton after the application
    // palette, which would otherwise discard it.
    QPalette p = Palette();
    const auto textIn = [&p](QPalette::ColorGroup group, const QColor& colour) {
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
            p.setColor(group, role, colour);
    };
    textIn(QPalette::Active, ToolbarButtonTextColor(true));
    textIn(QPalette::Inactive, ToolbarButtonTextColor(true));
    textIn(QPalette::Disabled, ToolbarButtonTextColor(false));
    return p;
}

// The same look that ProgramStyle draws with the brushes and header colours below, written as
// rules. A change to a bar's colours or padding has to be made in both places to keep them alike.
QString VisualManager::BarStyleSheet() const
{
    const VisualColors& c = m_colors;
    QString css;
    auto gradient = [](const QColor& top, const QColor& bottom) {
        if (top == bottom)
            return Css(top);
        return QString("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
            .arg(Css(top), Css(bottom));
    };
    css += QString("QToolBar { background: %1; border: none; spacing: 1px; }\n")
               .arg(gradient(c.toolBarLight, c.toolBarDark));
    css += QString("QMenuBar { background: %1; color: %2; }\n")
               .arg(gradient(c.menuBarLight, c.menuBarDark), Css(c.menuBarText));
    css += QString("QHeaderView::section { background: %1; color: %2; border: none;"
                   " border-right: 1px solid %3; border-bottom: 1px solid %3; padding: 2px 4px; }\n")
               .arg(Css(c.headerNormal), Css(HeaderTextColor()), Css(HeaderLineColor()));
    css += QString("QHeaderView::section:hover { background: %1; }\n").arg(Css(c.headerHighlighted));
    return css;
}

QBrush VisualManager::ToolBarBrush() const
{
    return BarGradient(m_colors.toolBarLight, m_colors.toolBarDark);
}

QBrush VisualManager::MenuBarBrush() const
{
    return BarGradient(m_colors.menuBarLight, m_colors.menuBarDark);
}

QColor VisualManager::HeaderTextColor() const
{
    return ToQColor(ThemeTextColor());
}

QColor VisualManager::HeaderLineColor() const
{
    // A darker shade of the face, so the lines follow the style: the dark face of 70 gives about
    // 54.
    return AsWritten(m_colors.face.darker(130));
}

QString VisualManager::ControlStyleSheet() const
{
    // An empty sheet is a signal: ProgramStyle then gives controls no sheet, and RestyleWidgets
    // clears the ones that an earlier dark style had set.
    if (!IsDarkStyle())
        return QString();
    const VisualColors& c = m_colors;
    // Combo boxes in the dark style: theme background, a one-pixel border in the
    // text colour (grey while disabled).
    QString css = QString("QComboBox { background: %1; color: %2; border: 1px solid %2; padding: 1px 4px; }\n"
                   "QComboBox:disabled { color: %3; border-color: %3; }\n"
                   "QComboBox QAbstractItemView { background: %1; color: %2; }\n"
                   "QStatusBar QProgressBar::chunk { background: %4; }\n")
               .arg(Css(ToQColor(ThemeBackColor())), Css(ToQColor(ThemeTextColor())), Css(c.disabledText),
                    Css(ToQColor(kDarkProgressColor)));
    // Unselected tabs are darker than the selected one: with the dark face of 70 they come to
    // about 58, against 70 for tabActive once ApplyStyleColors has run.
    css += QString("QTabBar::tab { background: %1; color: %2; padding: 3px 10px; }\n"
                   "QTabBar::tab:selected { background: %3; }\n")
               .arg(Css(c.face.darker(120)), Css(c.tabText), Css(c.tabActive));
    return css;
}

// -- Windows, Windows 7 and Office XP: no shadow under highlighted toolbar images.

void CMFCVisualManagerWindowsEx::OnUpdateSystemColors()
{
    VisualManager::OnUpdateSystemColors();
    // Must follow the base call, which sets the flag to true.
    m_shadowHighlightedImage = false;
}

VisualColors CMFCVisualManagerWindowsEx::StyleDescription() const
{
    return LightStyle(QColor(240, 240, 240), QColor(240, 240, 240), QColor(225, 225, 225),
                      QColor(0, 120, 215), QColor(171, 171, 171));
}

void CMFCVisualManagerWindows7Ex::OnUpdateSystemColors()
{
    VisualManager::OnUpdateSystemColors();
    m_shadowHighlightedImage = false;
}

VisualColors CMFCVisualManagerWindows7Ex::StyleDescription() const
{
    VisualColors c = LightStyle(QColor(240, 240, 240), QColor(250, 251, 253), QColor(219, 227, 238),
                                QColor(51, 153, 255), QColor(171, 171, 171));
    // Replaces the flat menu bar from LightStyle with a gradient. InstallUiStyle does not flatten
    // this style, so it stays visible.
    c.menuBarLight = QColor(252, 253, 254);
    c.menuBarDark = QColor(230, 236, 245);
    return c;
}

VisualColors CMFCVisualManagerVS2008Ex::StyleDescription() const
{
    // InstallUiStyle flattens this style's bars, so the toolbars end up in the first bar colour
    // (233, 236, 250) and the second is dropped.
    VisualColors c = LightStyle(QColor(240, 240, 240), QColor(233, 236, 250), QColor(196, 203, 219),
                                QColor(49, 106, 197), QColor(171, 171, 171));
    c.captionActive = QColor(59, 97, 156);
    return c;
}

void CMFCVisualManagerOfficeXPEx::OnUpdateSystemColors()
{
    VisualManager::OnUpdateSystemColors();
    m_shadowHighlightedImage = false;
}

VisualColors CMFCVisualManagerOfficeXPEx::StyleDescription() const
{
    VisualColors c = LightStyle(QColor(240, 240, 240), QColor(249, 248, 247), QColor(226, 222, 215),
                                QColor(182, 189, 210), QColor(171, 171, 171));
    // The highlight (182, 189, 210) is pale, so selected text is black.
    c.highlightText = QColor(0, 0, 0);
    return c;
}

VisualColors CMFCVisualManagerVS2005Ex::StyleDescription() const
{
    VisualColors c = LightStyle(QColor(236, 233, 216), QColor(251, 250, 247), QColor(214, 210, 194),
                                QColor(49, 106, 197), QColor(171, 171, 171));
    c.captionActive = QColor(59, 97, 156);
    return c;
}

VisualColors CMFCVisualManagerOffice2003Ex::StyleDescription() const
{
    VisualColors c = LightStyle(QColor(236, 243, 253), QColor(221, 236, 254), QColor(129, 169, 226),
                                QColor(255, 200, 120), QColor(144, 153, 174));
    c.highlightText = QColor(0, 0, 0);
    c.captionActive = QColor(89, 135, 214);
    return c;
}

VisualColors CMFCVisualManagerEx::StyleDescription() const
{
    VisualColors c = LightStyle(QColor(212, 208, 200), QColor(222, 219, 212), QColor(204, 199, 186),
                                QColor(10, 36, 106), QColor(128, 128, 128));
    c.captionActive = QColor(10, 36, 106);
    return c;
}

// -- Office 2007: four schemes; the black one is the program's dark style.

VisualColors CMFCVisualManagerOffice2007Ex::StyleDescription() const
{
    switch (m_scheme) {
    case Blue:
        return OfficeColors(QColor(213, 228, 242), QColor(227, 239, 255), QColor(173, 209, 255),
                            QColor(191, 219, 255), QColor(21, 66, 139), QColor(255, 213, 140),
                            QColor(255, 226, 160));
    case Aqua:
        return OfficeColors(QColor(223, 230, 237), QColor(232, 238, 245), QColor(189, 204, 220),
                            QColor(199, 211, 224), QColor(27, 45, 71), QColor(255, 213, 140),
                            QColor(255, 226, 160));
    case Silver:
        return OfficeColors(QColor(228, 231, 236), QColor(241, 243, 246), QColor(201, 205, 213),
                            QColor(214, 218, 226), QColor(76, 83, 92), QColor(255, 213, 140),
                            QColor(255, 226, 160));
    case Black:
    // An unknown scheme falls back to the dark colours. ApplyStyleColors, however, compares with
    // Black itself and would leave its dark adjustments out for such a value.
    default: {
        VisualColors c = OfficeColors(QColor(70, 70, 70), QColor(83, 83, 83), QColor(45, 45, 45),
                                      QColor(70, 70, 70), QColor(255, 255, 255), QColor(110, 110, 110),
                                      QColor(60, 60, 60));
        // OfficeColors builds on a light style, so the white window, black text, light-style grey
        // and black highlighted text have to be replaced here.
        c.window = QColor(70, 70, 70);
        c.windowText = QColor(255, 255, 255);
        c.disabledText = QColor(150, 150, 150);
        c.highlightText = QColor(255, 255, 255);
        return c;
    }
    }
}

COLORREF CMFCVisualManagerOffice2007Ex::ThemeBackColor() const
{
    return ToColorRef(m_colors.mainClientArea);
}

COLORREF CMFCVisualManagerOffice2007Ex::ThemeTextColor() const
{
    return ToColorRef(m_colors.menuBarText);
}

QColor CMFCVisualManagerOffice2007Ex::ToolbarButtonTextColor(bool enabled) const
{
    // In the dark style an enabled button's text is the theme text; a disabled one
    // keeps the scheme's disabled colour.
    if (IsDarkStyle() && enabled)
        return ToQColor(ThemeTextColor());
    return VisualManager::ToolbarButtonTextColor(enabled);
}

COLORREF CMFCVisualManagerOffice2007Ex::StatusBarProgressColor() const
{
    // Outside the dark style -1 means that there is no colour to apply; it is not a colour to
    // convert.
    return IsDarkStyle() ? kDarkProgressColor : COLORREF(-1);
}

void CMFCVisualManagerOffice2007Ex::ApplyStyleColors()
{
    MakeBarsFlat();
    // MakeBarsFlat leaves the menu bar alone, so it is flattened here to match the toolbars. In
    // Blue both end at (227, 239, 255).
    m_colors.menuBarLight = m_colors.barLight;
    m_colors.menuBarDark = m_colors.barLight;

    const QColor back = ToQColor(ThemeBackColor());
    m_colors.taskPaneBack = back;
    // The light schemes need only flat bars and a task pane in the theme background; their
    // captions, headers and tabs stay as StyleDescription set them.
    if (m_scheme != Black)
        return;

    const QColor text = ToQColor(ThemeTextColor());
    const QColor darkFill = ToQColor(kDarkFillColor);
    m_colors.captionActive = darkFill;
    m_colors.captionInactive = back;
    m_colors.captionText = text;
    m_colors.captionInactiveText = text;
    // Headers and the active tab move from the bar colour 83 to the theme background 70, so they
    // blend with the edits and panes, and the dark fill marks the header under the mouse.
    m_colors.headerNormal = back;
    m_colors.headerHighlighted = darkFill;
    m_colors.tabActive = back;
    m_colors.tabText = text;
    m_colors.faceText = text;
}
