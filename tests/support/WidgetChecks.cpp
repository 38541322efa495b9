/*
 * Walks a widget tree and returns one text per problem found: cut texts, weak contrast, blank
 * buttons, overlapping controls, toolbar buttons without a tooltip and inputs nobody names. The
 * walk goes from the root down, leaves out hidden or empty widgets with all that lies below them,
 * and does not enter composite widgets. Every finding passes through one filter, which drops it
 * when an allowance matches both the widget's path and the problem. Sizes and positions are read
 * as they stand, so the tree must have been laid out before it is checked.
 */
#include "tests/support/WidgetChecks.h"

#include "platform/Dpi.h"
#include "ui/StatusBarMoreClick.h"
#include "ui/ToolBarEx.h"

#include <QAbstractItemView>
#include <QColor>
#include <QPalette>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The text a control shows: mnemonic marks out, "&&" shown as "&".
QString Shown(QString text)
{
    // The pair is parked as character 1 while the single marks go, so "Save && &Exit" becomes
    // "Save & Exit". Taking out the single marks first would lose the literal ampersand too.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QString PlainText(const QLabel* label)
{
    // Tags must not count towards the measured width, so rich text goes through a document. A
    // plain label draws its ampersands as typed unless it has a buddy, so only then are they
    // treated as mnemonic marks.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->buddy() ? Shown(label->text()) : label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Widgets whose parts are their own business: their children are not checked.
bool IsComposite(const QWidget* w)
{
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// The controls a user reads or works: what must not lie over one another.
bool IsControl(const QWidget* w)
{
    // A scroll bar is an abstract slider as well, so it has to be turned away before the slider
    // test below.
    if (qobject_cast<const QScrollBar*>(w))
        return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w);
}

// A box drawn around other controls: a group box, or a bare frame or empty label.
bool IsFrame(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w))
        return true;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text().isEmpty() && label->pixmap().isNull();
    // The class must be QFrame itself: text edits and item views derive from it and would
    // otherwise pass for a box around other controls.
    return w->metaObject() == &QFrame::staticMetaObject;
}

// Sliders, spin boxes and line edits that stand on their own. A combo box is not among them, so it
// is not asked for a label. An in-place editor sits in the viewport of its view, which is why the
// last test looks two parents up.
bool IsInput(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w))
        return false;
    if (qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    const auto* edit = qobject_cast<const QLineEdit*>(w);
    // The edits of spin boxes and combo boxes, and in-place editors, are parts.
    return edit && !qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) &&
           !qobject_cast<const QComboBox*>(w->parentWidget()) &&
           !qobject_cast<const QAbstractItemView*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
}

// The contrast of two colours as WCAG reckons it: 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b)
{
    // Each channel is made linear before it is weighted, so black gives 0 and white gives 1. The
    // 0.05 on both sides keeps the divisor above zero and makes that pair 1.05 / 0.05 = 21,
    // whichever colour comes first.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The size QTabBar wants for a tab, through its protected virtual.
struct TabBarProbe : QTabBar
{
    using QTabBar::tabSizeHint;
};

// One object serves one run: the problems pile up in m_problems in the order the walk meets them
// and are not cleared in between.
class Checker
{
public:
    Checker(const QWidget* root, const std::vector<WidgetCheckAllowance>& allowed) : m_root(root), m_allowed(allowed)
    {
    }

    QStringList Run()
    {
        Visit(m_root);
        return m_problems;
    }

private:
    bool Shows(const QWidget* w) const
    {
        // The root counts even when it is hidden or has no size, so a dialog can be checked
        // without being on the screen. For the others isVisibleTo tells whether they would show if
        // the root did.
        return w == m_root || (w->isVisibleTo(m_root) && !w->size().isEmpty());
    }

    void Report(const QWidget* w, const QString& what)
    {
        // Both patterns are searched for anywhere in their text, so an allowance for "QLabel"
        // covers every path that contains it; ^ and $ narrow it to one widget. Both have to match,
        // so a widget allowed one problem is still reported for another.
        const QString where = WidgetPath(m_root, w);
        for (const WidgetCheckAllowance& a : m_allowed)
            if (QRegularExpression(QString::fromUtf8(a.where)).match(where).hasMatch() &&
                QRegularExpression(QString::fromUtf8(a.what)).match(what).hasMatch())
                return;
        m_problems << where + QStringLiteral(": ") + what;
    }

    void Visit(const QWidget* w)
    {
        if (!Shows(w))
            return;
        CheckTexts(w);
        CheckContrast(w);
        CheckEmptyButton(w);
        if (const auto* bar = qobject_cast<const QToolBar*>(w))
            CheckToolBar(bar);
        if (const auto* status = qobject_cast<const CMFCStatusBarMoreClick*>(w))
            CheckStatusCells(status);
        if (IsInput(w))
            CheckLabelled(w);
        // This stands after the checks above, so a combo box or tab bar is itself still checked,
        // while its inner edits and buttons are not.
        if (IsComposite(w))
            return;
        std::vector<const QWidget*> children;
        // A child that is a window has its position in screen coordinates, which cannot be
        // compared with those of its siblings.
        for (const QObject* o : w->children())
            if (const auto* child = qobject_cast<const QWidget*>(o); child && !child->isWindow() && Shows(child))
                children.push_back(child);
        CheckOverlaps(children);
        for (const QWidget* child : children)
            Visit(child);
    }

    // Only siblings are compared, because their geometries share the parent's coordinates. The
    // inner loop starts behind the outer one, so a pair is met once and reported under the earlier
    // child.
    void CheckOverlaps(const std::vector<const QWidget*>& children)
    {
        for (std::size_t i = 0; i < children.size(); ++i) {
            const QWidget* a = children[i];
            if (!IsControl(a))
                continue;
            for (std::size_t j = i + 1; j < children.size(); ++j) {
                const QWidget* b = children[j];
                if (!IsControl(b))
                    continue;
                const QRect both = a->geometry() & b->geometry();
                // Controls that merely touch pass: the shared area must be at least 2 x 2 pixels
                // to count.
                if (both.width() < 2 || both.height() < 2)
                    continue;
                // The frame must hold the other control completely. A group box reaching from 0 to
                // 99 may hold an edit from 10 to 90, but an edit that runs on to 120 is reported.
                if ((IsFrame(a) && a->geometry().contains(b->geometry())) ||
                    (IsFrame(b) && b->geometry().contains(a->geometry())))
                    continue;
                Report(a, QStringLiteral("overlaps %1").arg(WidgetPath(m_root, b)));
            }
        }
    }

    // Labels, tab bars and buttons are each measured in their own way. A text that is cut still
    // passes if the tooltip equals the whole shown text, since the user can read it there; a
    // tooltip with other words does not help.
    void CheckTexts(const QWidget* w)
    {
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            const QString text = PlainText(label);
            if (text.trimmed().isEmpty() || !label->pixmap().isNull())
                return;
            const QFontMetrics fm = label->fontMetrics();
            // QLabel's own rule: a negative indent means automatic, which is half the width of an
            // x if the label has a frame and nothing otherwise.
            const int indent = label->indent() >= 0 ? label->indent()
                               : label->frameWidth() > 0 ? fm.horizontalAdvance(u'x') / 2
                                                         : 0;
            // The indent comes off both sides, whatever the alignment. Contents 100 wide with
            // margin 2 and indent 3 leave 100 - 2 * 5 = 90 for the text.
            const QRect room = label->contentsRect().adjusted(label->margin() + indent, label->margin(),
                                                               -label->margin() - indent, -label->margin());
            bool cut = false;
            if (label->wordWrap()) {
                // Where a wrapped text breaks depends on the width, so the height needed at the
                // present width decides. In a label 32 high, a need of 34 passes and 35 is
                // reported.
                cut = label->heightForWidth(label->width()) > label->height() + 2;
            } else {
                // One line that is too wide is enough, and all lines together must fit in height.
                // Three lines of 15 need 45, so a room 41 high passes and one of 40 does not.
                const QStringList lines = text.split(u'\n');
                for (const QString& line : lines)
                    cut = cut || fm.horizontalAdvance(line) > room.width() + 1;
                cut = cut || fm.height() * int(lines.size()) > room.height() + 4;
            }
            if (cut && label->toolTip() != text)
                Report(w, QStringLiteral("text \"%1\" does not fit in %2 x %3")
                              .arg(text, QString::number(label->width()), QString::number(label->height())));
            return;
        }
        if (const auto* bar = qobject_cast<const QTabBar*>(w)) {
            // Named through the probe, the protected function is accessible, yet the pointer has
            // the type of a QTabBar member and so works on any tab bar. The call remains virtual,
            // so a derived bar's own size hint is used.
            const auto hint = &TabBarProbe::tabSizeHint;
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty())
                    continue;
                const QString text = Shown(bar->tabText(i));
                // Captions on the left or right edge run along the height, so there it is the
                // height that can fall short.
                const bool vertical = bar->shape() == QTabBar::RoundedWest || bar->shape() == QTabBar::RoundedEast ||
                                      bar->shape() == QTabBar::TriangularWest ||
                                      bar->shape() == QTabBar::TriangularEast;
                const QSize wanted = (bar->*hint)(i);
                const QSize got = bar->tabRect(i).size();
                const bool cut = vertical ? got.height() + 1 < wanted.height() : got.width() + 1 < wanted.width();
                // The main window gives its pane tabs their captions as tooltips
                // whatever they show: a cut caption there is cut all the same.
                const bool paneTabs = qobject_cast<const QMainWindow*>(bar->parentWidget()) != nullptr;
                if (cut && (paneTabs || bar->tabToolTip(i) != text))
                    Report(w, QStringLiteral("tab \"%1\" does not fit").arg(text));
            }
            return;
        }
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        if (!button || button->text().isEmpty())
            return;
        // Such a button keeps its text but does not draw it, so nothing can be cut.
        if (const auto* tool = qobject_cast<const QToolButton*>(w); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        const QString text = Shown(button->text());
        const QFontMetrics fm = button->fontMetrics();
        int wanted = 0;
        // The need of a push button is added up from its parts, because a style may make sizeHint
        // wider than the text requires. A text of 60 with margin 4 and frame 2 needs 60 + 8 + 4 =
        // 72: a button 71 wide passes, one of 70 is reported.
        if (const auto* push = qobject_cast<const QPushButton*>(w)) {
            const QStyle* style = push->style();
            wanted = fm.horizontalAdvance(text) + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push) +
                     2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
            if (!push->icon().isNull())
                wanted += push->iconSize().width() + 4;
            if (push->menu())
                wanted += style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, push);
        } else {
            // Check boxes, radio buttons and tool buttons draw an indicator or icon beside the
            // text, whose space their own size hint already includes.
            wanted = button->sizeHint().width();
        }
        if (wanted > button->width() + 1 || fm.height() > button->height() + 2)
            if (button->toolTip() != text)
                Report(w, QStringLiteral("text \"%1\" does not fit in %2 x %3")
                              .arg(text, QString::number(button->width()), QString::number(button->height())));
    }

    // The colour the widget's text is drawn on: a button's own face, else what the
    // nearest widget that fills its background shows.
    static QColor Behind(const QWidget* w)
    {
        if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QComboBox*>(w))
            return w->palette().color(QPalette::Active, QPalette::Button);
        // The widget itself counts only if it fills its background. An ancestor also counts when
        // it is a window, since a window's background is painted without that flag.
        for (const QWidget* p = w; p; p = p->parentWidget())
            if (p == w ? p->autoFillBackground() : (p->autoFillBackground() || p->isWindow()))
                return p->palette().color(QPalette::Active, p->backgroundRole());
        // Reached when the widget has no parent and does not fill its own background.
        return w->palette().color(QPalette::Active, QPalette::Window);
    }

    // Enabled texts stand out from what they are drawn on (4.5 : 1, as WCAG asks
    // of body text); greyed ones are meant to recede.
    void CheckContrast(const QWidget* w)
    {
        QString text;
        QPalette::ColorRole role = w->foregroundRole();
        if (const auto* label = qobject_cast<const QLabel*>(w))
            text = label->pixmap().isNull() ? label->text() : QString();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            text = button->text();
        else if (qobject_cast<const QComboBox*>(w))
            text = static_cast<const QComboBox*>(w)->currentText();
        // This goes with the button face that Behind returns for the same two classes; changing
        // one without the other would compare colours that are not drawn together.
        if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QComboBox*>(w))
            role = QPalette::ButtonText;
        // Widgets that are neither label, button nor combo box have left the text empty and end
        // here.
        if (text.trimmed().isEmpty() || !w->isEnabled())
            return;
        // Both colours come from the active group, so the result does not depend on whether the
        // window has the focus during the test. On white, #767676 passes with 4.54 and #777777 is
        // reported with 4.48.
        const QColor fg = w->palette().color(QPalette::Active, role);
        const QColor bg = Behind(w);
        const double ratio = Contrast(fg, bg);
        if (ratio < 4.5)
            Report(w, QStringLiteral("text colour %1 on %2 has contrast %3 : 1")
                          .arg(fg.name(), bg.name(), QString::number(ratio, 'f', 1)));
    }

    void CheckEmptyButton(const QWidget* w)
    {
        // Check boxes and radio buttons are abstract buttons too, so one without a text is
        // reported even if a separate label stands beside it.
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        if (!button || !button->text().isEmpty() || !button->icon().isNull())
            return;
        if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
            // The arrow is drawn by the style and does not appear as an icon, so it has to be
            // asked for separately.
            if (tool->arrowType() != Qt::NoArrow)
                return;
            if (const QAction* action = tool->defaultAction(); action && (!action->icon().isNull() || !action->text().isEmpty()))
                return;
        }
        // The buttons of tab bars and dock titles draw their own marks.
        if (w->parentWidget() && (qobject_cast<const QTabBar*>(w->parentWidget()) ||
                                  QByteArray(w->metaObject()->className()).startsWith("QDockWidget")))
            return;
        Report(w, QStringLiteral("button with neither icon nor text"));
    }

    void CheckToolBar(const QToolBar* bar)
    {
        const auto* ours = qobject_cast<const CMFCToolBarEx*>(bar);
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QWidget* button = bar->widgetForAction(action);
            if (!button || !Shows(button))
                continue;
            // A tab bar on a toolbar (the edge bars of hidden panes) is no button:
            // its tabs are checked as tabs.
            if (qobject_cast<const QTabBar*>(button))
                continue;
            // Who supplies the tip depends on the kind of button. QAction::toolTip falls back on
            // the action's text, so on a plain tool bar an action with a text passes without a
            // tooltip of its own.
            QString tip;
            const auto* tool = qobject_cast<const QToolButton*>(button);
            if (tool && tool->defaultAction())
                tip = ours ? ours->TooltipFor(tool->defaultAction()) : action->toolTip();
            else if (const auto* box = qobject_cast<const CMFCToolBarComboBoxButtonTooltip*>(button))
                tip = box->CustomToolTipText();
            else
                tip = !button->toolTip().isEmpty() ? button->toolTip() : action->toolTip();
            if (tip.trimmed().isEmpty())
                Report(button, QStringLiteral("toolbar button without tooltip"));
        }
    }

    void CheckStatusCells(const CMFCStatusBarMoreClick* bar)
    {
        for (int i = 0; i < bar->GetCount(); ++i) {
            const QWidget* cell = bar->PaneWidget(i);
            const QString text = bar->GetPaneText(i);
            if (!cell || !Shows(cell) || text.isEmpty())
                continue;
            // What is left for the text is the cell less 3 on each side and, with an icon, less
            // its 16 and a gap of 4, all scaled. Unscaled, a cell of 100 with an icon leaves 100 -
            // 6 - 20 = 74.
            const int iconPart = bar->HasPaneIcon(i) ? DpiScaleX(16) + DpiScaleX(4) : 0;
            const int room = cell->width() - 2 * DpiScaleX(3) - iconPart;
            if (cell->fontMetrics().horizontalAdvance(text) > room && cell->toolTip() != text)
                Report(cell, QStringLiteral("status text \"%1\" does not fit in %2").arg(text).arg(cell->width()));
        }
    }

    // A label names the input: its buddy, a text right before it on its row or
    // right above it, a titled group box around it alone, or an accessible name.
    void CheckLabelled(const QWidget* input)
    {
        if (!Labelled(input, true))
            Report(input, QStringLiteral("input without a label"));
    }

    // The slider right before the input on its row, whose value the input shows.
    const QSlider* SliderBefore(const QWidget* input) const
    {
        // Labelled has already returned for an input without a parent, so the parent is not null
        // here. The slider's centre must lie within the input's height, and the gap stays under 16
        // pixels: a slider ending at 100 serves an input that starts anywhere from 98 to 115.
        const QRect at = input->geometry();
        for (const QObject* o : input->parentWidget()->children()) {
            const auto* slider = qobject_cast<const QSlider*>(o);
            if (!slider || !Shows(slider) || slider->orientation() != Qt::Horizontal)
                continue;
            const QRect r = slider->geometry();
            if (r.center().y() >= at.top() && r.center().y() <= at.bottom() && r.right() <= at.left() + 2 &&
                at.left() - r.right() < 16)
                return slider;
        }
        return nullptr;
    }

    // Tries one way of naming after another and stops at the first that holds. It calls itself for
    // a slider with throughSlider off, so that a row of sliders cannot pass a label along, and
    // otherwise only for the parent, one level further up, so the search ends.
    bool Labelled(const QWidget* input, bool throughSlider)
    {
        if (!input->accessibleName().isEmpty())
            return true;
        const QWidget* parent = input->parentWidget();
        if (!parent)
            return true;
        // Only a form that is the parent's own layout is seen here; the labels of a nested one are
        // found below by buddy or position. labelForField takes a non-const pointer, hence the
        // cast.
        if (const auto* form = qobject_cast<const QFormLayout*>(parent->layout()); form && form->labelForField(const_cast<QWidget*>(input)))
            return true;
        const QRect at = input->geometry();
        for (const QObject* o : parent->children()) {
            const auto* other = qobject_cast<const QWidget*>(o);
            if (!other || other == input || !Shows(other))
                continue;
            QString text;
            if (const auto* label = qobject_cast<const QLabel*>(other)) {
                // A buddy counts wherever it lies among the siblings, even with an empty text.
                if (label->buddy() == input)
                    return true;
                text = label->text();
            } else if (qobject_cast<const QCheckBox*>(other) || qobject_cast<const QRadioButton*>(other)) {
                // The text of a check box or radio button can name the field it governs, as in
                // "Limit to" followed by an edit.
                text = static_cast<const QAbstractButton*>(other)->text();
            }
            if (text.trimmed().isEmpty())
                continue;
            const QRect r = other->geometry();
            const bool sameRow = r.center().y() >= at.top() && r.center().y() <= at.bottom();
            // For an input whose left edge is 300, a text on its row that ends between 101 and 302
            // stands before it. For a top edge of 100, a text that ends between 77 and 102 and
            // shares part of its width stands above it.
            const bool before = sameRow && r.right() <= at.left() + 2 && at.left() - r.right() < 200;
            const bool above = r.bottom() <= at.top() + 2 && at.top() - r.bottom() < 24 && r.left() < at.right() &&
                               r.right() > at.left();
            if (before || above)
                return true;
        }
        // With two inputs the title would not tell which one it means. The count takes in direct
        // children that show, this input among them.
        if (const auto* group = qobject_cast<const QGroupBox*>(parent); group && !group->title().isEmpty()) {
            int inputs = 0;
            for (const QWidget* sibling : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                inputs += IsInput(sibling) && Shows(sibling);
            if (inputs == 1)
                return true;
        }
        // A value box right beside a slider shows the slider's value: the
        // slider's label names both.
        if (throughSlider)
            if (const QSlider* slider = SliderBefore(input))
                return Labelled(slider, false);
        // The edit of a control made of parts (an edit with its browse button) takes
        // the focus for the whole: the whole's label names it.
        if (parent->focusProxy() == input && parent != m_root)
            return Labelled(parent, throughSlider);
        return false;
    }

    const QWidget* m_root;
    // Held by reference, so the caller's list must live until Run has returned.
    const std::vector<WidgetCheckAllowance>& m_allowed;
    QStringList m_problems;
};

} // namespace

// Gives the way from the root to the widget, such as "QDialog/QGroupBox#range/QLineEdit", which is
// what the allowances are matched against; renaming an object or class therefore affects them. If
// root is not an ancestor, the path starts at the topmost parent.
QString WidgetPath(const QWidget* root, const QWidget* widget)
{
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QString part = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            part += u'#' + w->objectName();
        parts.prepend(part);
        if (w == root)
            break;
    }
    return parts.join(u'/');
}

QStringList CheckWidgetTree(const QWidget* root, const std::vector<WidgetCheckAllowance>& allowed)
{
    // A null root gives an empty list, the same as a tree without problems, so a test has to make
    // sure by itself that the widget exists.
    return root ? Checker(root, allowed).Run() : QStringList{};
}
