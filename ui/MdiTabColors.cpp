#include "ui/MdiTabColors.h"

#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>

namespace {

const char kColorsProperty[] = "norvaneTabDark";
const char kWhiteButtonsProperty[] = "norvaneTabWhiteButtons";

// Paints each tab's colour under the tab bar's own drawing, which the bar's style
// sheet leaves transparent.
class TabColourPainter : public QObject
{
public:
    explicit TabColourPainter(QTabBar* tabs) : QObject(tabs) { tabs->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* tabs = qobject_cast<QTabBar*>(watched);
        if (tabs && event->type() == QEvent::Paint) {
            QPainter painter(tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                const QColor colour = MdiTabColor(tabs, i);
                if (!colour.isValid())
                    continue;
                const bool selected = i == tabs->currentIndex();
                const QRect r = tabs->tabRect(i).adjusted(0, selected ? 0 : 2, -1, -1);
                painter.fillRect(r, selected ? colour.lighter(115) : colour);
                painter.setPen(colour.darker(140));
                painter.drawRect(r);
            }
        }
        return false;
    }
};

// Draws the tabs' close buttons white where the bar asks for it; the rest is the
// application style's.
class TabButtonStyle : public QProxyStyle
{
public:
    // Over a fresh copy of the application's style, which the proxy owns.
    TabButtonStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const QTabBar* bar = widget ? qobject_cast<const QTabBar*>(widget->parentWidget()) : nullptr;
        if (element == PE_IndicatorTabClose && bar && bar->property(kWhiteButtonsProperty).toBool()) {
            const QRect r = option->rect.adjusted(4, 4, -4, -4);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(Qt::white, 1.5));
            painter->drawLine(r.topLeft(), r.bottomRight());
            painter->drawLine(r.topRight(), r.bottomLeft());
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

void ApplySheet(QTabBar* tabs)
{
    // The bar's own rules come after the installed style's control rules, which they
    // override where both speak of the same thing.
    QString sheet = InstalledVisualManager().ControlStyleSheet();
    if (tabs->property(kColorsProperty).isValid()) {
        const bool dark = tabs->property(kColorsProperty).toBool();
        sheet = QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 3px 10px; }\n"
                               "QTabBar::tab:selected { background: transparent; }\n")
                    .arg(dark ? QStringLiteral("white") : QStringLiteral("black"));
    }
    // Under a style sheet the sheet draws the close buttons, not the bar's style:
    // the white cross has to be named here as well.
    if (tabs->property(kWhiteButtonsProperty).toBool())
        sheet += QStringLiteral("QTabBar::close-button { image: url(:/icons/tabclosewhite.svg); }\n"
                                "QTabBar::close-button:hover { background: rgba(255, 255, 255, 48); }\n");
    tabs->setStyleSheet(sheet);
}

} // namespace

std::vector<QColor> MdiTabAutoColorList(bool dark)
{
    if (dark)
        return {QColor(0x30, 0x30, 0x30), QColor(0x50, 0x50, 0x50), QColor(0x40, 0x40, 0x40), QColor(0x60, 0x60, 0x60)};
    // Pale blue, sand, sage, rose, lavender, sea green, apricot and heather.
    return {QColor(0xB9, 0xCE, 0xEF), QColor(0xF6, 0xE3, 0xA8), QColor(0xCC, 0xDD, 0xB4), QColor(0xF2, 0xC4, 0xC4),
            QColor(0xD6, 0xCB, 0xEE), QColor(0xB8, 0xDC, 0xD3), QColor(0xF7, 0xD1, 0xB0), QColor(0xE6, 0xC8, 0xD8)};
}

QColor MdiTabColor(const QTabBar* tabs, int index)
{
    if (!tabs || index < 0 || !tabs->property(kColorsProperty).isValid())
        return {};
    const std::vector<QColor> colours = MdiTabAutoColorList(tabs->property(kColorsProperty).toBool());
    return colours[std::size_t(index) % colours.size()];
}

void SetMdiTabAutoColors(QTabBar* tabs, bool dark)
{
    if (!tabs)
        return;
    const bool first = !tabs->property(kColorsProperty).isValid();
    tabs->setProperty(kColorsProperty, dark);
    if (first)
        new TabColourPainter(tabs);
    ApplySheet(tabs);
    tabs->update();
}

void SetMdiTabButtonImages(QTabBar* tabs, bool dark)
{
    if (!tabs)
        return;
    tabs->setProperty(kWhiteButtonsProperty, dark);
    // A new proxy each time, over the style in force now; the bar's earlier ones go
    // once it no longer uses them.
    const QList<TabButtonStyle*> earlier = tabs->findChildren<TabButtonStyle*>(Qt::FindDirectChildrenOnly);
    auto* style = new TabButtonStyle;
    style->setParent(tabs);
    tabs->setStyle(style);
    // The close buttons are widgets of their own: a style set on the bar does not
    // reach them.
    for (int i = 0; i < tabs->count(); ++i)
        for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = tabs->tabButton(i, side))
                button->setStyle(style);
    for (TabButtonStyle* old : earlier)
        old->deleteLater();
    ApplySheet(tabs);
    for (QToolButton* button : tabs->findChildren<QToolButton*>()) {
        // The scroll arrows take the button text colour.
        QPalette palette = tabs->palette();
        if (dark) {
            palette.setColor(QPalette::ButtonText, Qt::white);
            palette.setColor(QPalette::WindowText, Qt::white);
        }
        button->setPalette(palette);
    }
    tabs->update();
}
