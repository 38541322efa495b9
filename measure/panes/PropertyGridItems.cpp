/*
 * Implements the property grid items for measurements, with the samples and drop-down lists they
 * show. An item's value is painted in its cell, and CreateCombo supplies the list when it is
 * edited; the line-style and arrow lists use a delegate that calls the same drawing functions as
 * the cell, so both look alike. The label item keeps its choice as a set of ticked indices and
 * derives its text from that. Button items either post a message to the grid or open the colour
 * popup.
 */
#include "measure/panes/PropertyGridItems.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "platform/Dpi.h"
#include "platform/PostedMessage.h"
#include "ui/CheckComboBox.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "ui/VisualManager.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The same name always registers to the same number, so any code that registers these names can
// recognise the posted messages.
const UINT g_editDlgMessage = RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITDLG"));
const UINT g_editNameMessage = RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITNAME"));

// A list-only drop-down of the grid's items: its list is as tall as the
// drop-down height allows.
void SetUpDropDown(QComboBox* combo, const QRect& rect)
{
    combo->setGeometry(rect);
    combo->setEditable(false);
    combo->setProperty("dropDownHeight", PropertyDropDownHeight());
    // The lists here are set up before their entries are added, so there is usually no first row
    // to measure and the font height plus 2 stands in.
    const int rowHeight = std::max(1, combo->view()->sizeHintForRow(0) > 0 ? combo->view()->sizeHintForRow(0)
                                                                           : combo->fontMetrics().height() + 2);
    // With rows of 20 pixels and a height of 400, 20 entries show before the list scrolls. The
    // lower bounds of 1 prevent a division by zero and an empty list.
    combo->setMaxVisibleItems(std::max(1, PropertyDropDownHeight() / rowHeight));
}

// The sample colours of a grid: its background and text, or the system's window
// colours when it has none.
COLORREF SampleBackground(const CMFCPropertyGridCtrl* grid)
{
    return ToColorRef(grid ? grid->BackgroundColor() : QPalette().color(QPalette::Base));
}

COLORREF SampleLine(const CMFCPropertyGridCtrl* grid)
{
    return ToColorRef(grid ? grid->TextColor() : QPalette().color(QPalette::Text));
}

// Draws the entries of the sample drop-downs.
class SampleDelegate : public QStyledItemDelegate
{
public:
    // The grid may be null; the samples then fall back to the palette's colours.
    SampleDelegate(CMFCPropertyGridCtrl* grid, int arrowClass, QObject* parent)
        : QStyledItemDelegate(parent), m_grid(grid), m_arrowClass(arrowClass)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const COLORREF background = selected ? ToColorRef(option.palette.color(QPalette::Highlight))
                                              : SampleBackground(m_grid);
        const COLORREF line = selected ? RGB(255, 255, 255) : SampleLine(m_grid);
        // The row number serves as the value, which holds because the items add their options in
        // order from 0. For arrow class 1 the row is shifted by one, as KindOf does: row 0 draws
        // kind 1, the open head.
        if (m_arrowClass < 0)
            DrawLineStyleSample(painter, option.rect, background, line, index.row());
        else
            DrawArrowSample(painter, option.rect, line, background, m_arrowClass == 1 ? index.row() + 1 : index.row());
    }

private:
    CMFCPropertyGridCtrl* m_grid;
    int m_arrowClass; // -1: line styles
};

QWidget* HiddenEdit(QWidget* parent, const QRect& rect)
{
    // Made and hidden: the cell keeps showing the sample while the list is open.
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(rect);
    edit->setReadOnly(true);
    edit->hide();
    return edit;
}

} // namespace

UINT PropertyEditDlgMessage()
{
    return g_editDlgMessage;
}

UINT PropertyEditNameMessage()
{
    return g_editNameMessage;
}

int PropertyDropDownHeight()
{
    return DpiScaleY(400);
}

void DrawLineStyleSample(QPainter* dc, const QRect& rect, COLORREF background, COLORREF colour, int style)
{
    // Also guards the index into kStyles. It returns before the fill, so a caller that needs a
    // clean background must paint it first.
    if (style < 0 || style > 4)
        return;
    static constexpr Qt::PenStyle kStyles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                Qt::DashDotDotLine};
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->fillRect(rect, ToQColor(background));
    // Width 0 is a cosmetic pen: one device pixel under any painter scaling.
    QPen pen(ToQColor(colour), 0, kStyles[style]);
    dc->setPen(pen);
    // The rectangle's right and bottom are exclusive, as the line's last point is.
    const int right = rect.x() + rect.width();
    // Halfway between the top and the exclusive bottom: top 10 and height 20 give (10 + 30) / 2 =
    // 20.
    const int y = (rect.top() + rect.y() + rect.height()) / 2;
    // Qt draws the end point too, hence the extra 1: a rectangle from 0 with width 100 gets a line
    // from 0 to 95. Below 5 pixels of width there is no line.
    if (right - 4 - 1 >= rect.left())
        dc->drawLine(rect.left(), y, right - 4 - 1, y);
    dc->restore();
}

// The line colour comes before the background here, the reverse of DrawLineStyleSample. Both are
// COLORREF, so the compiler does not notice a swap.
void DrawArrowSample(QPainter* dc, const QRect& rect, COLORREF colour, COLORREF background, int kind)
{
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->fillRect(rect, ToQColor(background));
    const QColor line = ToQColor(colour);
    dc->setPen(QPen(line, 0));
    // For a rectangle from 0 with width 100 the tip is at x = 96, and the head reaches back to x =
    // 80.
    const QPoint tip(rect.x() + rect.width() - 4, (rect.top() + rect.y() + rect.height()) / 2);
    // Device pixels: the head keeps its size at every dpi.
    constexpr int kLength = 16;
    constexpr int kHalf = 4;
    dc->drawLine(QPoint(rect.left(), tip.y()), tip);
    const QPoint upper(tip.x() - kLength, tip.y() - kHalf);
    const QPoint lower(tip.x() - kLength, tip.y() + kHalf);
    // Kinds combine two choices: 1 and 4 draw an open head, 2 and 5 a filled one, and 3 to 5 add
    // the bar. Any other kind leaves the plain line.
    if (kind == 1 || kind == 4) {
        dc->drawLine(upper, tip);
        dc->drawLine(lower, tip);
    }
    if (kind == 2 || kind == 5) {
        // Filled in the line's colour; the restore at the end takes the brush off the painter
        // again.
        dc->setBrush(line);
        const QPoint triangle[3] = {tip, upper, lower};
        dc->drawPolygon(triangle, 3);
    }
    if (kind >= 3 && kind <= 5)
        dc->drawLine(QPoint(tip.x(), tip.y() - kHalf), QPoint(tip.x(), tip.y() + kHalf));
    dc->restore();
}

// --- CMFCPropertyGridProperty2 ----------------------------------------------------

void CMFCPropertyGridProperty2::SetValue(const QVariant& value)
{
    // The base keeps the held type and restarts an edit in progress.
    CMFCPropertyGridProperty::SetValue(value);
}

// --- CMFCPropertyGridPropertyCombo --------------------------------------------------

CMFCPropertyGridPropertyCombo::CMFCPropertyGridPropertyCombo(const QString& name, DWORD data)
    : CMFCPropertyGridProperty2(name, QVariant(QString()), QString(), data)
{
    AllowEdit(false);
}

void CMFCPropertyGridPropertyCombo::SetValue(const QVariant& value)
{
    // An index is turned into its option's text, because the item holds a string. With options "A"
    // and "B", 1 stores "B".
    if (value.typeId() == QMetaType::Int) {
        const int index = value.toInt();
        if (index >= 0 && index < m_options.size()) {
            CMFCPropertyGridProperty2::SetValue(QVariant(m_options[index]));
            return;
        }
    }
    // An integer out of range also arrives here, and the base ignores it as a value of the wrong
    // type, so the old text stays.
    CMFCPropertyGridProperty2::SetValue(value);
}

int CMFCPropertyGridPropertyCombo::GetCurSel() const
{
    const QComboBox* combo = Combo();
    return combo ? combo->currentIndex() : -1;
}

int CMFCPropertyGridPropertyCombo::FindValueIndex() const
{
    // Compares by text, so of two equal options the first is found.
    return int(m_options.indexOf(m_value.toString()));
}

// --- CMFCPropertyGridPropertyLabel --------------------------------------------------

CMFCPropertyGridPropertyLabel::CMFCPropertyGridPropertyLabel(const QString& name, DWORD data)
    : CMFCPropertyGridPropertyCombo(name, data)
{
}

// Changes only the set: the stored value, the grid's display and an open list are not updated. The
// index is not checked here; FormatProperty skips those outside the options.
void CMFCPropertyGridPropertyLabel::SetTicked(int index, bool ticked)
{
    if (ticked)
        m_ticked.insert(index);
    else
        m_ticked.erase(index);
}

QString CMFCPropertyGridPropertyLabel::FormatProperty() const
{
    // The set is ordered, so names follow the option order and not the order of ticking: ticking 2
    // and then 0 of "A", "B", "C" gives "A; C".
    QStringList names;
    for (int index : m_ticked)
        if (index >= 0 && index < m_options.size())
            names << m_options[index];
    // Also reached when every ticked index lies outside the options.
    if (names.isEmpty())
        return LabelItemTitle(0);
    return names.join(QStringLiteral("; "));
}

bool CMFCPropertyGridPropertyLabel::OnUpdateValue()
{
    // Without an open check list there is nothing to read, and the stored ticks stay as they are.
    auto* combo = qobject_cast<CCheckComboBox*>(Combo());
    if (!combo)
        return false;
    // While the list is open it decides the choice, so the set is rebuilt from it and indices
    // beyond its entries drop out.
    m_ticked.clear();
    for (int i = 0; i < combo->count(); ++i)
        if (combo->IsChecked(i))
            m_ticked.insert(i);
    const QString text = FormatProperty();
    // The in-place text still shows the previous choice, so a difference means a real change; the
    // grid is not notified otherwise.
    if (InPlaceEdit() && InPlaceText() != text) {
        m_value = text;
        if (GetOwnerList())
            GetOwnerList()->OnPropertyChanged(this);
    }
    return true;
}

bool CMFCPropertyGridPropertyLabel::OnEdit(const QPoint* point)
{
    if (!CMFCPropertyGridPropertyCombo::OnEdit(point))
        return false;
    // This is the text OnUpdateValue later compares with, so ending the edit with the same ticks
    // reports no change.
    SetInPlaceText(FormatProperty());
    if (auto* combo = qobject_cast<CCheckComboBox*>(Combo())) {
        // CreateCombo adds the entries without ticks, so the stored ones are carried over here.
        for (int index : m_ticked)
            if (index >= 0 && index < combo->count())
                combo->SetChecked(index, true);
        combo->update();
    }
    return true;
}

void CMFCPropertyGridPropertyLabel::OnSelectCombo()
{
    // The value is updated before the in-place text. In the other order OnUpdateValue would find
    // both texts equal and never notify the grid.
    if (!OnUpdateValue())
        return;
    SetInPlaceText(FormatProperty());
    Redraw();
}

QComboBox* CMFCPropertyGridPropertyLabel::CreateCombo(QWidget* parent, const QRect& rect)
{
    auto* combo = new CCheckComboBox(parent);
    SetUpDropDown(combo, rect);
    combo->addItems(m_options);
    // The connection ends with the list, but the handler holds the bare item pointer, so the item
    // must outlive its list.
    QObject::connect(combo, &CCheckComboBox::selEndOk, combo, [this](int) { OnSelectCombo(); });
    return combo;
}

// --- CMFCPropertyGridPropertySegment ------------------------------------------------

QComboBox* CMFCPropertyGridPropertySegment::CreateCombo(QWidget* parent, const QRect& rect)
{
    // Returned empty: unlike the other lists here, it does not take the entries of m_options.
    auto* combo = new QComboBox(parent);
    SetUpDropDown(combo, rect);
    return combo;
}

// --- Line style and arrow -------------------------------------------------------------

CMFCPropertyGridPropertyLineStyle::CMFCPropertyGridPropertyLineStyle(const QString& name, int value, DWORD data)
    : CMFCPropertyGridProperty2(name, QVariant(value), QString(), data)
{
    // Each option's text is its own index, and the delegate draws by row, so the options must stay
    // in this order.
    for (int i = 0; i <= 4; ++i)
        AddOption(QString::asprintf("%d", i));
    AllowEdit(false);
}

void CMFCPropertyGridPropertyLineStyle::OnDrawValue(QPainter* painter, const QRect& rect) const
{
    const CMFCPropertyGridCtrl* grid = GetOwnerList();
    // Cleared here because the sample paints nothing, not even its background, for a value outside
    // 0 to 4.
    painter->fillRect(rect, ToQColor(SampleBackground(grid)));
    DrawLineStyleSample(painter, rect, SampleBackground(grid), SampleLine(grid), m_value.toInt());
}

QWidget* CMFCPropertyGridPropertyLineStyle::CreateInPlaceEdit(QWidget* parent, const QRect& rect)
{
    return HiddenEdit(parent, rect);
}

QComboBox* CMFCPropertyGridPropertyLineStyle::CreateCombo(QWidget* parent, const QRect& rect)
{
    auto* combo = new CComboBoxLineStyle(GetOwnerList(), parent);
    SetUpDropDown(combo, rect);
    combo->addItems(m_options);
    return combo;
}

CMFCPropertyGridPropertyLineArrow::CMFCPropertyGridPropertyLineArrow(int arrowClass, const QString& name, int value,
                                                                     DWORD data)
    : CMFCPropertyGridProperty2(name, QVariant(value), QString(), data), m_arrowClass(arrowClass)
{
    // Class 1 offers 0 and 1, class 2 offers 0 to 2, and any other class 0 to 5.
    const int last = arrowClass == 1 ? 1 : arrowClass == 2 ? 2 : 5;
    for (int i = 0; i <= last; ++i)
        AddOption(QString::asprintf("%d", i));
    AllowEdit(false);
}

void CMFCPropertyGridPropertyLineArrow::OnDrawValue(QPainter* painter, const QRect& rect) const
{
    const CMFCPropertyGridCtrl* grid = GetOwnerList();
    // The value is mapped to a kind first: in class 1, value 1 draws kind 2, the filled head. No
    // separate clearing is needed, as the sample fills its rectangle for every kind.
    DrawArrowSample(painter, rect, SampleLine(grid), SampleBackground(grid), KindOf(m_value.toInt()));
}

QWidget* CMFCPropertyGridPropertyLineArrow::CreateInPlaceEdit(QWidget* parent, const QRect& rect)
{
    return HiddenEdit(parent, rect);
}

QComboBox* CMFCPropertyGridPropertyLineArrow::CreateCombo(QWidget* parent, const QRect& rect)
{
    auto* combo = new CComboBoxLineArrow(GetOwnerList(), m_arrowClass, parent);
    SetUpDropDown(combo, rect);
    combo->addItems(m_options);
    return combo;
}

CComboBoxLineStyle::CComboBoxLineStyle(CMFCPropertyGridCtrl* grid, QWidget* parent)
    : QComboBox(parent), m_grid(grid)
{
    // A combo box does not take ownership of its delegate, so the delegate is made a child of it
    // and goes with it.
    setItemDelegate(new SampleDelegate(grid, -1, this));
}

CComboBoxLineArrow::CComboBoxLineArrow(CMFCPropertyGridCtrl* grid, int arrowClass, QWidget* parent)
    : QComboBox(parent), m_grid(grid), m_arrowClass(arrowClass)
{
    setItemDelegate(new SampleDelegate(grid, arrowClass, this));
}

// --- Edit-dialog and colour items -------------------------------------------------------

CMFCPropertyGridPropertyEditDlg::CMFCPropertyGridPropertyEditDlg(UINT message, const QString& name,
                                                                 const QString& value, DWORD data)
    : CMFCPropertyGridProperty2(name, QVariant(value), QString(), data), m_message(message)
{
    AllowEdit(false);
}

void CMFCPropertyGridPropertyEditDlg::OnClickButton(const QPoint&)
{
    // Posted, so the handler runs after this click has returned. The message carries the bare item
    // pointer, so the item must still exist when it is handled.
    if (CMFCPropertyGridCtrl* grid = GetOwnerList())
        PostMessage(grid, m_message, WPARAM(reinterpret_cast<quintptr>(this)), 0);
}

CMFCPropertyGridColorProperty2::CMFCPropertyGridColorProperty2(const QString& name, COLORREF color, DWORD data)
    : CMFCPropertyGridColorProperty(name, color, QString(), data)
{
}

void CMFCPropertyGridColorProperty2::OnClickButton(const QPoint&)
{
    CMFCPropertyGridCtrl* grid = GetOwnerList();
    // The popup's place comes from the item's row, so an item outside a grid or without a row does
    // nothing.
    if (!grid || !TreeItem())
        return;
    // At the value cell: right of the name column, one pixel in.
    const QPoint at(grid->GetLeftColumnWidth() + 1, grid->visualItemRect(TreeItem()).top() + 1);
    // With a name column of 120 and a row top of 40, the popup opens at (121, 41) in the viewport,
    // mapped to the screen. If none opens, the pointer is cleared so it cannot refer to an earlier
    // popup.
    if (!OpenPopup(grid->viewport()->mapToGlobal(at)))
        m_popup = nullptr;
}
