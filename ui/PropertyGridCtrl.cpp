/*
 * Implements a two-column tree in which property objects hold the values and tree rows only mirror
 * them. A click or Enter leads through EditItem to the property's OnEdit, which places editor
 * widgets over the value cell. EndEditItem then has OnUpdateValue parse the editor's text into the
 * value and report a change, and OnEndEdit dispose of the editors. The grid's m_editing names the
 * item under edit, and a property being destroyed clears it, so code that calls out to the owner
 * can tell whether the item survived. A property creates its row in Attach and deletes it itself,
 * so properties have to go before the tree's own items are cleared.
 */
#include "ui/PropertyGridCtrl.h"

#include "libs/parlo/parlo.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QAbstractItemView>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <limits>

namespace {

// Paints the value cells through their items and the rows in the grid's colours.
class PropertyGridDelegate : public QStyledItemDelegate
{
public:
    explicit PropertyGridDelegate(CMFCPropertyGridCtrl* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* tree = static_cast<const QTreeWidget*>(m_grid);
        // Looked up anew for each painted cell; a row that belongs to no property is left
        // unpainted.
        CMFCPropertyGridProperty* property = m_grid->PropertyOf(tree->itemFromIndex(index));
        if (!property)
            return;
        painter->save();
        const QRect rect = option.rect;
        // Attach makes a group's first column span the row, so this rectangle covers the full
        // width and the name can run across both columns.
        if (property->IsGroup()) {
            painter->fillRect(rect, m_grid->GroupBackgroundColor());
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(m_grid->GroupTextColor());
            painter->drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, property->GetName());
        } else if (index.column() == 0) {
            // The highlight follows the item being edited, not the tree's current item: a row
            // clicked on its name becomes current and fills the description area, but is not
            // highlighted.
            const bool current = m_grid->GetCurSel() == property;
            painter->fillRect(rect, current ? option.palette.color(QPalette::Highlight) : m_grid->BackgroundColor());
            painter->setPen(current ? option.palette.color(QPalette::HighlightedText) : m_grid->TextColor());
            // The 6 pixels are the left margin of 4 plus the right margin of 2, so a 120 pixel
            // cell elides its name to 114.
            painter->drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              option.fontMetrics.elidedText(property->GetName(), Qt::ElideRight, rect.width() - 6));
        } else {
            painter->setFont(option.font);
            // The background of a value cell is not filled here, so an override of OnDrawValue has
            // to paint it itself. The grid lines below are drawn afterwards and stay on top.
            property->OnDrawValue(painter, rect);
        }
        if (!property->IsGroup()) {
            painter->setPen(m_grid->LineColor());
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            if (index.column() == 0)
                painter->drawLine(rect.topRight(), rect.bottomRight());
        }
        painter->restore();
    }

private:
    CMFCPropertyGridCtrl* m_grid;
};

// The description area: the current item's name in bold over its description.
class PropertyGridDescription : public QWidget
{
public:
    explicit PropertyGridDescription(CMFCPropertyGridCtrl* grid) : QWidget(grid), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_grid->DescriptionBackgroundColor());
        painter.setPen(m_grid->LineColor());
        painter.drawLine(rect().topLeft(), rect().topRight());
        // Follows the tree's current item rather than the edited one. Without a current item the
        // area still gets its background and top line, but no text.
        const CMFCPropertyGridProperty* property = m_grid->PropertyOf(m_grid->currentItem());
        if (!property)
            return;
        painter.setPen(m_grid->DescriptionTextColor());
        QFont bold = font();
        bold.setBold(true);
        const QRect text = rect().adjusted(4, 3, -4, -2);
        const int nameHeight = QFontMetrics(bold).height();
        painter.setFont(bold);
        painter.drawText(QRect(text.left(), text.top(), text.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         property->GetName());
        painter.setFont(font());
        painter.drawText(text.adjusted(0, nameHeight + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         property->GetDescription());
    }

private:
    CMFCPropertyGridCtrl* m_grid;
};

// True for plain int only. An item holding another number type is edited as text even with the
// spin control enabled.
bool IsIntegerType(const QVariant& v)
{
    return v.typeId() == QMetaType::Int;
}

} // namespace

// --- CMFCPropertyGridProperty ---------------------------------------------------

CMFCPropertyGridProperty::CMFCPropertyGridProperty(const QString& groupName, DWORD data)
    : m_name(groupName), m_data(data), m_group(true)
{
}

CMFCPropertyGridProperty::CMFCPropertyGridProperty(const QString& name, const QVariant& value,
                                                   const QString& description, DWORD data)
    : m_value(value), m_name(name), m_description(description), m_data(data)
{
}

CMFCPropertyGridProperty::~CMFCPropertyGridProperty()
{
    // EndEditItem compares m_editing with the item it started on after the owner has reacted;
    // clearing it here is what tells it that the item is gone.
    if (m_pWndList && m_pWndList->m_editing == this)
        m_pWndList->m_editing = nullptr;
    delete m_pWndInPlace;
    delete m_pWndCombo;
    delete m_pButton;
    // Children go before this item's row. Deleting a row also deletes the rows under it, so in the
    // other order each child would be left with a dangling m_item and delete it a second time.
    for (CMFCPropertyGridProperty* child : m_children) {
        child->m_parent = nullptr;
        delete child;
    }
    m_children.clear();
    delete m_item;
}

// The editors are held in QPointers, so this gives null once Qt has destroyed the combo box, as
// well as when none was made.
QComboBox* CMFCPropertyGridProperty::Combo() const
{
    return qobject_cast<QComboBox*>(m_pWndCombo.data());
}

QToolButton* CMFCPropertyGridProperty::Button() const
{
    return qobject_cast<QToolButton*>(m_pButton.data());
}

void CMFCPropertyGridProperty::SetName(const QString& name)
{
    m_name = name;
    if (m_item) {
        m_item->setText(0, name);
        m_item->setToolTip(0, name);
    }
}

// Sets the value from code, without a propertyChanged notification. An item that holds no value
// yet accepts any type; after that an int item ignores a string, for example.
void CMFCPropertyGridProperty::SetValue(const QVariant& value)
{
    if (m_value.isValid() && m_value.typeId() != value.typeId())
        return;
    // An open editor shows the old value, so it is closed and built again around the assignment,
    // and text typed so far is dropped. OnEndEdit and OnEdit are called directly so that the
    // grid's m_editing keeps pointing at this item.
    const bool editing = m_inPlaceEditing && m_pWndList;
    if (editing)
        OnEndEdit();
    m_value = value;
    if (editing)
        OnEdit(nullptr);
}

// Takes ownership only when it returns true. A null item, the item itself or one that already has
// a parent is refused and stays with the caller.
bool CMFCPropertyGridProperty::AddSubItem(CMFCPropertyGridProperty* item)
{
    if (!item || item->m_parent || item == this)
        return false;
    item->m_parent = this;
    m_children.push_back(item);
    // Without a row of its own yet, the child waits: Attach later creates the rows for the whole
    // subtree.
    if (m_item)
        item->Attach(m_pWndList, m_item);
    return true;
}

CMFCPropertyGridProperty* CMFCPropertyGridProperty::GetSubItem(int index) const
{
    return index >= 0 && index < int(m_children.size()) ? m_children[std::size_t(index)] : nullptr;
}

bool CMFCPropertyGridProperty::RemoveSubItem(CMFCPropertyGridProperty*& item, bool destroy)
{
    // The pointer is only compared until it is found among the direct children, so an unknown or
    // null item gives false without being dereferenced.
    const auto it = std::find(m_children.begin(), m_children.end(), item);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    item->m_parent = nullptr;
    if (destroy) {
        delete item;
        item = nullptr;
    } else {
        // The caller owns the item from here on. Detach removes its rows and its link to the grid,
        // so it can be added again elsewhere.
        item->Detach();
    }
    return true;
}

void CMFCPropertyGridProperty::RemoveAllSubItems()
{
    while (!m_children.empty()) {
        // A local copy is needed because RemoveSubItem takes the pointer by reference and erases
        // the vector element it came from before using it again.
        CMFCPropertyGridProperty* child = m_children.back();
        RemoveSubItem(child, true);
    }
}

void CMFCPropertyGridProperty::Expand(bool expand)
{
    // Remembered even without a row, since Attach applies it when the row is created.
    m_expanded = expand;
    if (m_item)
        m_item->setExpanded(expand);
}

bool CMFCPropertyGridProperty::AddOption(const QString& option, bool noDuplicates)
{
    if (noDuplicates && m_options.contains(option))
        return false;
    m_options << option;
    return true;
}

void CMFCPropertyGridProperty::RemoveAllOptions()
{
    m_options.clear();
}

QString CMFCPropertyGridProperty::GetOption(int index) const
{
    return index >= 0 && index < m_options.size() ? m_options[index] : QString();
}

// The bounds may come in either order: (100, 0) is stored as 0 to 100.
void CMFCPropertyGridProperty::EnableSpinControl(bool enable, int min, int max)
{
    m_spin = enable;
    m_spinMin = std::min(min, max);
    m_spinMax = std::max(min, max);
}

QRect CMFCPropertyGridProperty::ValueRect() const
{
    if (!m_pWndList || !m_item)
        return QRect();
    // visualItemRect spans all columns, so it is cut with a very tall strip at column 1, which
    // limits it sideways only. A row at (0, 40) sized 300 x 20, with column 1 starting at 120 and
    // 180 wide, gives (120, 40) sized 180 x 20.
    return m_pWndList->visualItemRect(m_item).intersected(
        QRect(m_pWndList->columnViewportPosition(1), -100000, m_pWndList->columnWidth(1), 200000));
}

void CMFCPropertyGridProperty::Redraw()
{
    if (m_pWndList)
        m_pWndList->viewport()->update(m_pWndList->visualItemRect(m_item));
}

// This text does more than fill the cell: it is the line edit's starting text, selects the
// matching entry of the drop-down list and helps OnUpdateValue detect a change. For the held type,
// TextToVar should be able to read it back.
QString CMFCPropertyGridProperty::FormatProperty() const
{
    switch (m_value.typeId()) {
    case QMetaType::Bool:
        return m_pWndList ? (m_value.toBool() ? m_pWndList->TrueLabel() : m_pWndList->FalseLabel())
                          : (m_value.toBool() ? parlo_string(QStringLiteral("ids_true"))
                                              : parlo_string(QStringLiteral("ids_false")));
    case QMetaType::Int:
        return QString::number(m_value.toInt());
    default:
        return m_value.toString();
    }
}

bool CMFCPropertyGridProperty::HasButton() const
{
    return false;
}

void CMFCPropertyGridProperty::OnClickButton(const QPoint&)
{
}

void CMFCPropertyGridProperty::OnDrawValue(QPainter* painter, const QRect& rect) const
{
    const CMFCPropertyGridCtrl* grid = m_pWndList;
    painter->fillRect(rect, grid ? grid->BackgroundColor() : QColor(Qt::white));
    painter->setPen(grid ? grid->TextColor() : QColor(Qt::black));
    painter->drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(FormatProperty(), Qt::ElideRight, rect.width() - 6));
}

// The rectangle is in the parent's coordinates, which OnEdit makes the viewport. An override may
// return null for an item without an in-place editor, and OnEdit then goes on with the list or
// button alone.
QWidget* CMFCPropertyGridProperty::CreateInPlaceEdit(QWidget* parent, const QRect& rect)
{
    QWidget* edit = nullptr;
    if (m_spin && IsIntegerType(m_value)) {
        auto* spin = new QSpinBox(parent);
        // Typed values beyond the range reach the item, which clamps them itself.
        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        spin->setValue(m_value.toInt());
        edit = spin;
    } else {
        auto* line = new QLineEdit(parent);
        line->setText(FormatProperty());
        line->setReadOnly(!m_allowEdit);
        line->setFrame(false);
        edit = line;
    }
    edit->setGeometry(rect);
    return edit;
}

// Left empty here so that OnEdit fills it from m_options. An override may add its own entries,
// which OnEdit then keeps, or return null.
QComboBox* CMFCPropertyGridProperty::CreateCombo(QWidget* parent, const QRect& rect)
{
    auto* combo = new QComboBox(parent);
    combo->setGeometry(rect);
    return combo;
}

// Builds the editors from the cell's current position and returns false for a group, an item
// outside a grid or one already being edited. The point is not used here.
bool CMFCPropertyGridProperty::OnEdit(const QPoint*)
{
    if (m_group || !m_pWndList || m_inPlaceEditing)
        return false;
    const bool isBool = m_value.typeId() == QMetaType::Bool;
    // A bool item without options gets the two labels the first time it is edited. Its text
    // becomes read-only, so the value is changed by picking from the list.
    if (isBool && m_options.isEmpty()) {
        m_options << m_pWndList->TrueLabel() << m_pWndList->FalseLabel();
        m_allowEdit = false;
    }
    QWidget* viewport = m_pWndList->viewport();
    const QRect value = ValueRect();
    // The side button is a square as high as the cell. With a cell from x 120 to 299 that is 20
    // high, the editor covers 120 to 279 and the button 280 to 299. PlaceEditors repeats this
    // split and has to stay in step with it.
    const int buttonWidth = value.height();
    const bool list = !m_options.isEmpty();
    const bool button = !list && HasButton();
    const QRect editRect = (list || button) ? value.adjusted(0, 0, -buttonWidth, 0) : value;
    // Set before any editor is created, so a nested call stops at the check above.
    m_inPlaceEditing = true;
    m_pWndInPlace = CreateInPlaceEdit(viewport, editRect);
    if (m_pWndInPlace) {
        // Lets the grid's eventFilter see Enter and Escape before the editor handles them.
        m_pWndInPlace->installEventFilter(m_pWndList);
        // An editor its item hid on purpose stays hidden.
        if (!m_pWndInPlace->testAttribute(Qt::WA_WState_ExplicitShowHide))
            m_pWndInPlace->show();
    }
    if (list) {
        const QRect comboRect(value.right() - buttonWidth + 1, value.top(), buttonWidth, value.height());
        QComboBox* combo = CreateCombo(viewport, comboRect);
        m_pWndCombo = combo;
        if (combo) {
            if (combo->count() == 0)
                combo->addItems(m_options);
            // A text that is not among the options gives -1, which opens the list with nothing
            // selected.
            const int current = m_options.indexOf(FormatProperty());
            combo->setCurrentIndex(current);
            // The list drops below the value cell (PlaceDropDown).
            if (QWidget* container = combo->view()->parentWidget())
                container->installEventFilter(m_pWndList);
            combo->show();
            // The activated signal comes from a user's pick and not from setCurrentIndex above, so
            // opening the editor does not count as a choice.
            QObject::connect(combo, qOverload<int>(&QComboBox::activated), m_pWndList,
                             [this](int) { OnSelectCombo(); });
        }
    } else if (button) {
        auto* toolButton = new QToolButton(viewport);
        m_pButton = toolButton;
        toolButton->setText(QStringLiteral("..."));
        toolButton->setGeometry(value.right() - buttonWidth + 1, value.top(), buttonWidth, value.height());
        toolButton->show();
        QObject::connect(toolButton, &QToolButton::clicked, m_pWndList, [this] {
            OnClickButton(m_pButton ? m_pButton->geometry().center() : QPoint());
        });
    }
    // Nothing takes the focus when the editor was kept hidden or the grid itself is not on screen.
    if (m_pWndInPlace && m_pWndInPlace->isVisible())
        m_pWndInPlace->setFocus();
    return true;
}

void CMFCPropertyGridProperty::OnSelectCombo()
{
    if (!m_pWndCombo)
        return;
    const int index = Combo()->currentIndex();
    // The combo box may hold entries from a CreateCombo override, so its index need not be valid
    // for m_options.
    if (index < 0 || index >= m_options.size())
        return;
    // The pick goes through the editor's text, so it is parsed and reported like typed input:
    // choosing "20" for an int item ends up as the number 20. Ending the edit comes last, because
    // the owner's reaction may delete this item.
    SetInPlaceText(m_options[index]);
    if (m_pWndList)
        m_pWndList->EndEditItem(true);
}

bool CMFCPropertyGridProperty::OnUpdateValue()
{
    if (!m_pWndInPlace)
        return false;
    const QString before = FormatProperty();
    // Both the value and its text are compared, because a subclass can keep its data outside
    // m_value, where only the text shows the change.
    const QVariant old = m_value;
    // On a failed parse the old value stands. EndEditItem ignores the result and closes the
    // editors anyway, so the cell shows its former text again.
    if (!TextToVar(InPlaceText()))
        return false;
    if (m_value != old || FormatProperty() != before) {
        // The owner may delete this item during the call, so no member may be touched after it.
        if (m_pWndList)
            m_pWndList->OnPropertyChanged(this);
    }
    return true;
}

bool CMFCPropertyGridProperty::TextToVar(const QString& text)
{
    switch (m_value.typeId()) {
    case QMetaType::Int: {
        bool ok = false;
        // Surrounding blanks are allowed, so " 42 " gives 42; an empty text, "4x" or a number
        // outside int is refused.
        const int v = text.trimmed().toInt(&ok);
        if (!ok)
            return false;
        m_value = v;
        return true;
    }
    // The text has to equal one of the grid's labels exactly. Anything else leaves the value as it
    // was but still counts as parsed, so no change is reported.
    case QMetaType::Bool:
        if (m_pWndList && text == m_pWndList->TrueLabel())
            m_value = true;
        else if (m_pWndList && text == m_pWndList->FalseLabel())
            m_value = false;
        return true;
    case QMetaType::QString:
        m_value = text;
        return true;
    // Other types, a double for instance, cannot be read back here; a subclass that holds one has
    // to override this.
    default:
        return false;
    }
}

// Knows only the two editors made by the base class. Another kind of widget gives an empty string,
// so a subclass that creates one must read it in its own OnUpdateValue.
QString CMFCPropertyGridProperty::InPlaceText() const
{
    if (auto* spin = qobject_cast<QSpinBox*>(m_pWndInPlace.data()))
        return spin->cleanText();
    if (auto* line = qobject_cast<QLineEdit*>(m_pWndInPlace.data()))
        return line->text();
    return QString();
}

void CMFCPropertyGridProperty::SetInPlaceText(const QString& text)
{
    if (auto* spin = qobject_cast<QSpinBox*>(m_pWndInPlace.data()))
        spin->setValue(text.toInt());
    else if (auto* line = qobject_cast<QLineEdit*>(m_pWndInPlace.data()))
        line->setText(text);
}

// Discards the editors without reading them, so text to be kept must have gone through
// OnUpdateValue first.
void CMFCPropertyGridProperty::OnEndEdit()
{
    m_inPlaceEditing = false;
    // Deleted later: the end may come from a signal of the editor itself.
    if (m_pWndInPlace) {
        m_pWndInPlace->hide();
        m_pWndInPlace->deleteLater();
    }
    if (m_pWndCombo) {
        m_pWndCombo->hide();
        m_pWndCombo->deleteLater();
    }
    if (m_pButton) {
        m_pButton->hide();
        m_pButton->deleteLater();
    }
    // The pointers are cleared at once although the widgets live on until the event loop runs, so
    // a new edit can begin straight away with fresh editors.
    m_pWndInPlace = nullptr;
    m_pWndCombo = nullptr;
    m_pButton = nullptr;
}

void CMFCPropertyGridProperty::Attach(CMFCPropertyGridCtrl* grid, QTreeWidgetItem* parentItem)
{
    m_pWndList = grid;
    if (!grid)
        return;
    m_item = new QTreeWidgetItem;
    m_item->setText(0, m_name);
    // A name cut by a narrow column shows whole on hovering.
    m_item->setToolTip(0, m_name);
    // The row must be in the tree before the spanning and expansion below, because both are kept
    // by the view and have no effect on a loose item.
    if (parentItem)
        parentItem->addChild(m_item);
    else
        grid->addTopLevelItem(m_item);
    if (m_group)
        m_item->setFirstColumnSpanned(true);
    m_item->setExpanded(m_expanded);
    for (CMFCPropertyGridProperty* child : m_children)
        child->Attach(grid, m_item);
}

void CMFCPropertyGridProperty::Detach()
{
    // The edit is dropped while the item still has its row and grid; afterwards EndEditItem could
    // no longer be reached from here.
    if (m_pWndList && m_pWndList->m_editing == this)
        m_pWndList->EndEditItem(false);
    // Children first, as in the destructor: deleting this row would take theirs with it and leave
    // their m_item dangling.
    for (CMFCPropertyGridProperty* child : m_children)
        child->Detach();
    delete m_item;
    m_item = nullptr;
    m_pWndList = nullptr;
}

// --- CMFCPropertyGridCtrl -------------------------------------------------------

namespace grid_names {

// Until its owner sets it, a grid's name column is as wide as its longest name,
// within half the rows' width.
constexpr char kSet[] = "norvaneNameColumnSet";

// The mark is a dynamic property on the widget, and once it is set Fit no longer touches the
// column.
void MarkSet(QTreeWidget* grid)
{
    grid->setProperty(kSet, true);
}

// Widens the name column to the longest name, capped at half the viewport but not below 120. A 90
// pixel name at depth 2 with 20 pixel indentation needs 90 + 40 + 8 = 138. In a 400 pixel viewport
// that is kept, while 260 would be cut to 200; in a 200 pixel viewport the minimum of 120 wins
// over the half of 100.
void Fit(QTreeWidget* grid)
{
    if (grid->property(kSet).toBool())
        return;
    constexpr int kLeast = 120;
    int widest = kLeast;
    const QFontMetrics metrics(grid->font());
    for (QTreeWidgetItemIterator it(grid); *it; ++it) {
        // A group's name runs across both columns and so does not need room in the first.
        if ((*it)->isFirstColumnSpanned())
            continue;
        // Starts at 1 because the root is decorated, which indents top-level rows by one step too.
        int depth = 1;
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        widest = std::max(widest, metrics.horizontalAdvance((*it)->text(0)) + depth * grid->indentation() + 8);
    }
    grid->setColumnWidth(0, std::max(kLeast, std::min(widest, grid->viewport()->width() / 2)));
}

} // namespace grid_names

CMFCPropertyGridCtrl::CMFCPropertyGridCtrl(QWidget* parent)
    : QTreeWidget(parent),
      m_trueLabel(parlo_string(QStringLiteral("ids_true"))),
      m_falseLabel(parlo_string(QStringLiteral("ids_false")))
{
    setColumnCount(2);
    setItemDelegate(new PropertyGridDelegate(this));
    // Qt's own item editing and selection are switched off, since the properties create their
    // editors and the delegate paints the highlight.
    setEditTriggers(NoEditTriggers);
    setSelectionMode(NoSelection);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    setColumnWidth(0, 120);
}

CMFCPropertyGridCtrl::~CMFCPropertyGridCtrl()
{
    // With m_editing cleared, the EndEditItem call inside RemoveAll does nothing and the
    // properties delete their own editors. They must be gone before the base class destroys the
    // tree items they point to.
    m_editing = nullptr;
    RemoveAll();
}

// Returns -1 and leaves ownership with the caller for a null item, a sub-item or one already in a
// grid, which would otherwise get a second row and a second owner.
int CMFCPropertyGridCtrl::AddProperty(CMFCPropertyGridProperty* property)
{
    if (!property || property->m_parent || property->m_pWndList)
        return -1;
    m_properties.push_back(property);
    property->Attach(this, nullptr);
    return int(m_properties.size()) - 1;
}

CMFCPropertyGridProperty* CMFCPropertyGridCtrl::GetProperty(int index) const
{
    return index >= 0 && index < int(m_properties.size()) ? m_properties[std::size_t(index)] : nullptr;
}

void CMFCPropertyGridCtrl::RemoveAll()
{
    EndEditItem(false);
    for (CMFCPropertyGridProperty* property : m_properties)
        delete property;
    // Each property has deleted its own row by now. Calling clear() earlier would free rows that
    // the properties still point to.
    m_properties.clear();
    clear();
}

CMFCPropertyGridProperty* CMFCPropertyGridCtrl::PropertyOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    // Walk the owned tree: rows are few and this keeps no second index to go stale.
    std::vector<CMFCPropertyGridProperty*> stack(m_properties.begin(), m_properties.end());
    while (!stack.empty()) {
        CMFCPropertyGridProperty* p = stack.back();
        stack.pop_back();
        if (p->m_item == item)
            return p;
        stack.insert(stack.end(), p->m_children.begin(), p->m_children.end());
    }
    return nullptr;
}

bool CMFCPropertyGridCtrl::EditItem(CMFCPropertyGridProperty* property, const QPoint* point)
{
    if (!property || property->IsGroup() || property->m_pWndList != this)
        return false;
    // A second click on the edited item keeps its editors and the text typed so far.
    if (m_editing == property)
        return true;
    EndEditItem(true);
    m_editing = property;
    setCurrentItem(property->m_item);
    scrollToItem(property->m_item);
    // An item may refuse the edit, and must then not remain registered as the edited one.
    if (!property->OnEdit(point)) {
        m_editing = nullptr;
        return false;
    }
    viewport()->update();
    return true;
}

bool CMFCPropertyGridCtrl::EndEditItem(bool apply)
{
    if (!m_editing || m_ending)
        return true;
    // The owner's slot may call back into the grid, for instance through AdjustLayout, which ends
    // edits too. The flag turns such a nested call into a no-op, so the value is not applied
    // twice.
    m_ending = true;
    CMFCPropertyGridProperty* property = m_editing;
    if (apply)
        property->OnUpdateValue();
    // The owner's reaction may have rebuilt the grid and deleted the item.
    if (m_editing == property) {
        property->OnEndEdit();
        m_editing = nullptr;
    }
    m_ending = false;
    viewport()->update();
    return true;
}

// Null drops the edit and its text. A real item is put into editing, not merely made current, and
// a group is ignored because EditItem refuses it.
void CMFCPropertyGridCtrl::SetCurSel(CMFCPropertyGridProperty* property)
{
    if (!property) {
        EndEditItem(false);
        setCurrentItem(nullptr);
        return;
    }
    EditItem(property);
}

void CMFCPropertyGridCtrl::SetCustomColors(const PropertyGridColors& colors)
{
    // update() only schedules a repaint, so the area is painted with the colours stored just
    // below.
    if (m_description)
        m_description->update();
    m_colors = colors;
    // The palette is changed as well, so that the empty space below the rows and the editors
    // inside the viewport match the rows painted by the delegate.
    QPalette p = palette();
    if (colors.background.isValid())
        p.setColor(QPalette::Base, colors.background);
    if (colors.text.isValid())
        p.setColor(QPalette::Text, colors.text);
    setPalette(p);
    viewport()->update();
}

QColor CMFCPropertyGridCtrl::BackgroundColor() const
{
    return m_colors.background.isValid() ? m_colors.background : palette().color(QPalette::Base);
}

QColor CMFCPropertyGridCtrl::TextColor() const
{
    return m_colors.text.isValid() ? m_colors.text : palette().color(QPalette::Text);
}

QColor CMFCPropertyGridCtrl::GroupBackgroundColor() const
{
    return m_colors.groupBackground.isValid() ? m_colors.groupBackground : palette().color(QPalette::Button);
}

QColor CMFCPropertyGridCtrl::GroupTextColor() const
{
    return m_colors.groupText.isValid() ? m_colors.groupText : palette().color(QPalette::ButtonText);
}

QColor CMFCPropertyGridCtrl::LineColor() const
{
    return m_colors.line.isValid() ? m_colors.line : palette().color(QPalette::Midlight);
}

QColor CMFCPropertyGridCtrl::DescriptionBackgroundColor() const
{
    return m_colors.descriptionBackground.isValid() ? m_colors.descriptionBackground
                                                    : palette().color(QPalette::Window);
}

QColor CMFCPropertyGridCtrl::DescriptionTextColor() const
{
    return m_colors.descriptionText.isValid() ? m_colors.descriptionText : palette().color(QPalette::WindowText);
}

void CMFCPropertyGridCtrl::SetBoolLabels(const QString& trueText, const QString& falseText)
{
    m_trueLabel = trueText;
    m_falseLabel = falseText;
    viewport()->update();
}

void CMFCPropertyGridCtrl::SetLeftColumnWidth(int width)
{
    grid_names::MarkSet(this);
    setColumnWidth(0, width);
}

void CMFCPropertyGridCtrl::EnableHeaderCtrl(bool enable, const QString& nameTitle, const QString& valueTitle)
{
    setHeaderLabels({nameTitle, valueTitle});
    setHeaderHidden(!enable);
}

void CMFCPropertyGridCtrl::EnableDescriptionArea(bool enable)
{
    // A repeated call changes nothing, so a second description widget is not created.
    if (enable == IsDescriptionArea())
        return;
    if (enable) {
        m_description = new PropertyGridDescription(this);
        connect(this, &QTreeWidget::currentItemChanged, m_description, qOverload<>(&QWidget::update));
        // A child added to a window already on screen stays hidden until it is shown explicitly.
        m_description->show();
    } else {
        delete m_description;
        // Cleared before the placement below, which uses this pointer to decide whether to give
        // the margin back to the rows.
        m_description = nullptr;
    }
    PlaceDescriptionArea();
}

void CMFCPropertyGridCtrl::PlaceDescriptionArea()
{
    if (!m_description) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    // Room for the name and three lines of description.
    const int height = fontMetrics().height() * 4 + 8;
    // The bottom margin shortens the viewport, so the rows end above the area. With a font 16 high
    // the area takes 16 * 4 + 8 = 72 pixels, and contents from y 0 to 299 put its top at 228.
    setViewportMargins(0, 0, 0, height);
    const QRect area = contentsRect();
    m_description->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

void CMFCPropertyGridCtrl::AdjustLayout()
{
    // Text still being typed is discarded, so an owner that wants it must call EndEditItem first.
    EndEditItem(false);
    grid_names::Fit(this);
    doItemsLayout();
    viewport()->update();
}

void CMFCPropertyGridCtrl::RedrawAll()
{
    viewport()->update();
}

// OnUpdateValue calls this after storing the new value, so a slot already reads it through
// GetValue.
void CMFCPropertyGridCtrl::OnPropertyChanged(CMFCPropertyGridProperty* property)
{
    emit propertyChanged(property);
}

void CMFCPropertyGridCtrl::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    CMFCPropertyGridProperty* property = PropertyOf(item);
    if (property && !property->IsGroup()) {
        const QPoint point = event->position().toPoint();
        if (columnAt(point.x()) == 1) {
            EditItem(property, &point);
            return;
        }
        EndEditItem(true);
        setCurrentItem(item);
        viewport()->update();
        return;
    }
    // Group rows and empty space go on to the tree's own handler, which expands and collapses
    // groups.
    EndEditItem(true);
    QTreeWidget::mousePressEvent(event);
}

void CMFCPropertyGridCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter closes a running edit and otherwise opens one on the current row. On a group the
        // key is consumed without effect.
        if (m_editing) {
            EndEditItem(true);
            return;
        }
        if (CMFCPropertyGridProperty* property = PropertyOf(currentItem())) {
            EditItem(property);
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

bool CMFCPropertyGridCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Qt opens the list under the narrow combo box, so it is moved to the whole cell at the moment
    // it is shown.
    if (event->type() == QEvent::Show && m_editing && m_editing->m_pWndCombo) {
        QWidget* container = m_editing->Combo()->view()->parentWidget();
        if (watched == container)
            PlaceDropDown(container);
    }
    if (m_editing && watched == m_editing->m_pWndInPlace && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EndEditItem(true);
            // The editor has just been scheduled for deletion, so the key must not reach it or a
            // dialog's default button.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            EndEditItem(false);
            return true;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

void CMFCPropertyGridCtrl::scrollContentsBy(int dx, int dy)
{
    // Runs before the rows move: the typed text is applied and the editors are closed instead of
    // following their cell.
    EndEditItem(true);
    QTreeWidget::scrollContentsBy(dx, dy);
}

void CMFCPropertyGridCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // The order matters: fitting changes the column width and the description area changes the
    // viewport, and only then does the cell have the rectangle that PlaceEditors uses.
    grid_names::Fit(this);
    PlaceDescriptionArea();
    PlaceEditors();
}

void CMFCPropertyGridCtrl::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    painter->fillRect(rect, m_dotNetLook ? GroupBackgroundColor() : BackgroundColor());
    QTreeWidget::drawBranches(painter, rect, index);
}

void CMFCPropertyGridCtrl::PlaceDropDown(QWidget* container)
{
    // The item's combo box is only the button at the cell's right end: its list
    // opens under the whole value cell, at least as wide as the cell, or above the
    // cell when the screen has no room below.
    const QRect value = m_editing->ValueRect();
    const QPoint below = viewport()->mapToGlobal(value.bottomLeft() + QPoint(0, 1));
    const QPoint above = viewport()->mapToGlobal(value.topLeft());
    QRect list(below, QSize(std::max(value.width(), container->width()), container->height()));
    const QScreen* screen = QGuiApplication::screenAt(below);
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (available.isValid()) {
        // With a cell from y 680 to 699 and a list 100 high, the list would cover 700 to 799. If
        // the screen ends at 767 it moves up to 580 to 679; if there is no room above either, it
        // stays below.
        if (list.bottom() > available.bottom() && above.y() - list.height() >= available.top())
            list.moveBottom(above.y() - 1);
        if (list.right() > available.right())
            list.moveRight(available.right());
        // The left edge is corrected last, so a list wider than the screen loses its right end
        // rather than its start.
        list.moveLeft(std::max(list.left(), available.left()));
    }
    container->setGeometry(list);
}

void CMFCPropertyGridCtrl::PlaceEditors()
{
    if (!m_editing)
        return;
    const QRect value = m_editing->ValueRect();
    const int buttonWidth = value.height();
    // A combo box or button takes a square from the cell's right end, as in OnEdit; otherwise the
    // editor fills the whole cell.
    const bool side = m_editing->m_pWndCombo || m_editing->m_pButton;
    if (m_editing->m_pWndInPlace)
        m_editing->m_pWndInPlace->setGeometry(side ? value.adjusted(0, 0, -buttonWidth, 0) : value);
    const QRect sideRect(value.right() - buttonWidth + 1, value.top(), buttonWidth, value.height());
    if (m_editing->m_pWndCombo)
        m_editing->m_pWndCombo->setGeometry(sideRect);
    if (m_editing->m_pButton)
        m_editing->m_pButton->setGeometry(sideRect);
}
