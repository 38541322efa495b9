/*
 * A tree whose items carry a record saying whether they are a group, check box, radio button or a
 * value with an in-place editor. The value is kept in the item's text after a separator. Selecting
 * such an item creates its editor widgets over the row and takes the value out of the text; ending
 * the edit writes the value back and destroys the widgets. m_editItem marks the open edit, while
 * m_opening, m_ending and m_deleting stop the scroll, focus and selection signals caused by these
 * steps from starting them again.
 */
#include "ui/TreeOptionsCtrl.h"

#include "platform/Messages.h"
#include "ui/GlyphGeometry.h"
#include "ui/MessageParent.h"
#include "ui/ThemedControls.h"
#include "ui/TreeOptionsEditors.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

// An item of the tree that owns its record, so that a record goes with its item
// whichever way the item is deleted.
class TreeOptionsItemNode : public QTreeWidgetItem
{
public:
    // The owner is held weakly, so an item that outlives the tree does not call into it.
    explicit TreeOptionsItemNode(CTreeOptionsCtrl* owner) : m_owner(owner) {}
    ~TreeOptionsItemNode() override
    {
        // Runs before the record member is destroyed, so the tree can still close editors that
        // refer to this item.
        if (m_owner)
            m_owner->ForgetItem(this);
    }

    std::unique_ptr<TreeOptionItem> record;
    // The index is remembered even when no such image exists yet, so SetImageList can apply it
    // later.
    int image = 0;

private:
    QPointer<CTreeOptionsCtrl> m_owner;
};

namespace {

// Gives null for a null item and for a plain QTreeWidgetItem that was added past this class; such
// items can have no record.
TreeOptionsItemNode* Node(QTreeWidgetItem* item)
{
    return dynamic_cast<TreeOptionsItemNode*>(item);
}

// True when the window is the container or lies inside it, across pop-up windows
// the container owns (a combo box's list, a date control's calendar).
bool IsInside(const QWidget* window, const QWidget* container)
{
    // Editors that are not open are passed as a null container and so contain nothing.
    if (!window || !container)
        return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == container)
            return true;
    return false;
}

// A classic, unthemed check or radio glyph: sunken, or flat when asked.
void DrawClassicGlyph(QPainter& p, const QRect& r, bool radio, bool checked, bool inactive, bool flat,
                      const QPalette& pal)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, radio);
    const QColor face = inactive ? pal.color(QPalette::Button) : pal.color(QPalette::Base);
    const QColor mark = inactive ? pal.color(QPalette::Disabled, QPalette::Text) : pal.color(QPalette::Text);
    // The half-pixel inset puts a one-pixel outline on pixel centres, so it stays inside the
    // rectangle.
    const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    if (radio) {
        p.setBrush(face);
        p.setPen(QPen(flat ? pal.color(QPalette::Dark) : pal.color(QPalette::Shadow), flat ? 1.0 : 1.5));
        p.drawEllipse(box);
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            // The dot is a third of the glyph wide: a 12-pixel radio button gets a dot of diameter
            // 4, radius 2.
            const qreal d = r.width() / 3.0;
            p.drawEllipse(box.center(), d / 2, d / 2);
        }
    } else {
        p.fillRect(r, face);
        if (flat) {
            p.setPen(pal.color(QPalette::Dark));
            // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
            // height, hence the -1.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
        if (checked) {
            QPainterPath tick;
            // The tick is given in fractions of the box and scales with it. Its pen is a seventh
            // of the width but at least 1.5: a 14-pixel box gets a pen of 2, a 7-pixel box one of
            // 1.5.
            tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.50);
            tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
            tick.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.28);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(mark, std::max(1.5, r.width() / 7.0)));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    }
    p.restore();
}

} // namespace

// Draws disabled items grey and the icon cell of colour, check-box and radio items.
class TreeOptionsDelegate : public QStyledItemDelegate
{
public:
    explicit TreeOptionsDelegate(CTreeOptionsCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    // Opens the protected initStyleOption to the tree, which needs the same option as the painting
    // to find out where the style puts icon and text.
    void InitOption(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        initStyleOption(option, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        const TreeOptionItem* rec = m_tree->GetItemData(item);
        if (rec && !rec->enabled) {
            const QColor grey = opt.palette.color(QPalette::Disabled, QPalette::Text);
            // Both colours are changed, since a selected row draws its text with HighlightedText.
            opt.palette.setColor(QPalette::Text, grey);
            opt.palette.setColor(QPalette::HighlightedText, grey);
        }
        // The base class draws first; the icon cell then covers the icon it has drawn.
        QStyledItemDelegate::paint(painter, opt, index);
        if (rec)
            PaintIconCell(*painter, opt, *rec);
    }

private:
    void PaintIconCell(QPainter& p, const QStyleOptionViewItem& opt, const TreeOptionItem& rec) const
    {
        const bool colour = rec.kind == kTreeOptionColour && rec.swatch;
        const bool check = rec.kind == kTreeOptionCheckBox;
        const bool radio = rec.kind == kTreeOptionRadioButton;
        if (!colour && !check && !radio)
            return;
        int left = 0;
        int right = 0;
        // The cell is found by hit testing one pixel below the row's top. Without an image list
        // there is no icon cell, and no swatch or glyph is drawn.
        if (!m_tree->FindIconCell(0, m_tree->viewport()->width(), opt.rect.top() + 1, left, right))
            return;
        QRect cell(left, opt.rect.top(), right - left, opt.rect.height());
        if (colour) {
            p.fillRect(cell, ToQColor(rec.colour));
            return;
        }
        // The glyph sizes are measured on first use and must be filled in before they are read
        // here.
        m_tree->MeasureGlyphs();
        const QSize glyph = check ? m_tree->m_checkGlyph : m_tree->m_radioGlyph;
        // A cell narrower than the glyph is high is widened to that height: with a 13-pixel glyph
        // a cell of 10 becomes 13.
        if (cell.width() < glyph.height())
            cell.setWidth(glyph.height());
        const QPalette& pal = m_tree->palette();
        // The partial state shows only in this background. The glyph itself is drawn checked or
        // unchecked, in both the themed and the classic form.
        p.fillRect(cell, check && rec.partial ? pal.color(QPalette::Button) : pal.color(QPalette::Base));
        const QRect glyphRect = m_tree->CenterGlyphRect(cell, glyph);
        const bool themed = m_tree->m_themedGlyphs && InstalledVisualManager().DrawsWithSystemTheme();
        if (themed) {
            QStyleOptionButton button;
            button.rect = glyphRect;
            button.palette = pal;
            button.state = (rec.enabled ? QStyle::State_Enabled : QStyle::State_None) |
                           (rec.checked ? QStyle::State_On : QStyle::State_Off);
            m_tree->style()->drawPrimitive(check ? QStyle::PE_IndicatorCheckBox : QStyle::PE_IndicatorRadioButton,
                                           &button, &p, m_tree);
        } else {
            DrawClassicGlyph(p, glyphRect, radio, rec.checked, !rec.enabled,
                             check ? m_tree->m_flatCheck : m_tree->m_flatRadio, pal);
        }
    }

    CTreeOptionsCtrl* m_tree;
};

CTreeOptionsCtrl::CTreeOptionsCtrl(QWidget* parent) : MessageReceiver<QTreeWidget>(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate is parented to the tree because setItemDelegate takes no ownership.
    // ItemTextRect and HitTest cast it statically to TreeOptionsDelegate, so no other kind may be
    // installed.
    setItemDelegate(new TreeOptionsDelegate(this));
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnCurrentItemChanged(current); });
    // Expanding or collapsing moves the rows below, and the open editors would stay behind at the
    // old place.
    connect(this, &QTreeWidget::itemExpanded, this, [this] { CommitAndClose(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this] { CommitAndClose(); });
    // Spin clicks never scroll the tree here, so every scroll ends the edit.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { CommitAndClose(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { CommitAndClose(); });
}

CTreeOptionsCtrl::~CTreeOptionsCtrl()
{
    // The base classes must find nothing left that would call back into this part.
    blockSignals(true);
    // The scroll bars are objects of their own, so blocking the tree's signals does not silence
    // them; their connections are cut separately.
    verticalScrollBar()->disconnect(this);
    horizontalScrollBar()->disconnect(this);
    // The edit is dropped without a commit. It must be closed before the items go, since its
    // editors refer to one of them.
    CloseEditors();
    ClearAllItems();
}

CTreeOptionsCombo* CTreeOptionsCtrl::ComboEditor() const { return m_combo; }
CTreeOptionsEdit* CTreeOptionsCtrl::EditEditor() const { return m_edit; }
CMultiLineEditFrameWnd* CTreeOptionsCtrl::MultiLineFrame() const { return m_multiLine; }
CTreeOptionsSpinCtrl* CTreeOptionsCtrl::SpinEditor() const { return m_spin; }
CTreeOptionsBrowseButton* CTreeOptionsCtrl::BrowseEditor() const { return m_browse; }
CTreeOptionsDateCtrl* CTreeOptionsCtrl::DateEditor() const { return m_date; }
CTreeOptionsIPAddressCtrl* CTreeOptionsCtrl::IPAddressEditor() const { return m_ip; }

// Replaces the images and gives each existing item the icon of its remembered index, so images may
// be set before or after the items are inserted.
void CTreeOptionsCtrl::SetImageList(std::vector<QIcon> icons, QSize iconSize)
{
    m_images = std::move(icons);
    setIconSize(iconSize);
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it)
        if (TreeOptionsItemNode* node = Node(*it))
            ApplyItemIcon(node, node->image);
}

void CTreeOptionsCtrl::ApplyItemIcon(QTreeWidgetItem* item, int image)
{
    if (TreeOptionsItemNode* node = Node(item))
        node->image = image;
    // Any index outside the list, such as -1, gives an empty icon.
    if (image >= 0 && image < int(m_images.size()))
        item->setIcon(0, m_images[size_t(image)]);
    else
        item->setIcon(0, QIcon());
}

// All the insert methods come through here, so that each item is a node able to hold a record. A
// null parent means the top level.
QTreeWidgetItem* CTreeOptionsCtrl::NewItem(const QString& text, QTreeWidgetItem* parent, int image)
{
    auto* node = new TreeOptionsItemNode(this);
    node->setText(0, text);
    ApplyItemIcon(node, image);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertItem(const QString& text, QTreeWidgetItem* parent, int image)
{
    return NewItem(text, parent, image);
}

// Creates the record on first use. It returns null only for an item that is not one of this
// class's nodes. The pointer is good until SetItemEditor replaces the record or the item is
// deleted.
TreeOptionItem* CTreeOptionsCtrl::EnsureRecord(QTreeWidgetItem* item)
{
    TreeOptionsItemNode* node = Node(item);
    if (!node)
        return nullptr;
    if (!node->record)
        node->record = std::make_unique<TreeOptionItem>();
    return node->record.get();
}

TreeOptionItem* CTreeOptionsCtrl::GetItemData(QTreeWidgetItem* item) const
{
    TreeOptionsItemNode* node = Node(item);
    return node ? node->record.get() : nullptr;
}

// The common guard of the check-box and radio methods: null for an item with no record or one of
// another kind, which they report as false.
TreeOptionItem* CTreeOptionsCtrl::RecordOfKind(QTreeWidgetItem* item, std::int32_t kind) const
{
    TreeOptionItem* rec = GetItemData(item);
    return rec && rec->kind == kind ? rec : nullptr;
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertGroup(const QString& text, int image, QTreeWidgetItem* parent)
{
    QTreeWidgetItem* item = NewItem(text, parent, image);
    EnsureRecord(item)->kind = kTreeOptionGroup;
    return item;
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertCheckBox(const QString& text, QTreeWidgetItem* parent, bool checked,
                                                  std::int32_t userData)
{
    QTreeWidgetItem* item = NewItem(text, parent, 0);
    TreeOptionItem* rec = EnsureRecord(item);
    rec->kind = kTreeOptionCheckBox;
    rec->userData = userData;
    // Sets the flag alone. Neither the parent's box nor its partial state follows an insertion,
    // unlike in ToggleCheckItem.
    SetCheckFlag(item, checked);
    return item;
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertRadioButton(const QString& text, QTreeWidgetItem* parent, bool selected)
{
    QTreeWidgetItem* item = NewItem(text, parent, 0);
    EnsureRecord(item)->kind = kTreeOptionRadioButton;
    if (selected)
        SelectRadioItem(item);
    return item;
}

bool CTreeOptionsCtrl::SetItemEditor(QTreeWidgetItem* item, TreeEditorClass editorClass)
{
    TreeOptionsItemNode* node = Node(item);
    if (!node)
        return false;
    // Starts from a new record. A colour, font, date or check state set earlier is lost, so the
    // editor has to be set before the value.
    node->record = std::make_unique<TreeOptionItem>();
    node->record->editorClass = editorClass;
    node->record->kind = kTreeOptionEditorValue;
    return true;
}

bool CTreeOptionsCtrl::SetItemNumEditor(QTreeWidgetItem* item, TreeEditorClass editorClass)
{
    if (!SetItemEditor(item, editorClass))
        return false;
    // The kind is changed afterwards because SetItemEditor has just set it to the plain editor
    // value.
    GetItemData(item)->kind = kTreeOptionNumericValue;
    return true;
}

bool CTreeOptionsCtrl::SetItemSpinEditor(QTreeWidgetItem* item, TreeEditorClass spinClass)
{
    // A spin item has two widgets: the numeric edit is the main editor and the spin is the
    // secondary class, which OpenEditors creates next to it.
    if (!SetItemEditor(item, TreeEditorClass::Of<CTreeOptionsNumEdit>()))
        return false;
    TreeOptionItem* rec = GetItemData(item);
    rec->secondaryClass = spinClass;
    rec->kind = kTreeOptionSpinValue;
    rec->userData = 0;
    return true;
}

// The value is whatever follows the first separator. If the separator were ": ", the text "Size:
// 12" would give "12". A label must therefore not contain the separator itself, while a value may.
QString CTreeOptionsCtrl::GetItemValueText(QTreeWidgetItem* item) const
{
    if (!item)
        return QString();
    const QString text = item->text(0);
    const qsizetype at = text.indexOf(m_separator);
    return at < 0 ? QString() : text.mid(at + m_separator.size());
}

void CTreeOptionsCtrl::SetItemValueText(QTreeWidgetItem* item, const QString& value)
{
    if (!item)
        return;
    const QString text = item->text(0);
    const qsizetype at = text.indexOf(m_separator);
    // Text without a separator is taken as the bare label and gets one: "Size" becomes "Size: 12".
    // Otherwise the label and separator are kept and the rest is replaced.
    item->setText(0, at < 0 ? text + m_separator + value : text.left(at + m_separator.size()) + value);
}

void CTreeOptionsCtrl::SetItemColour(QTreeWidgetItem* item, COLORREF colour)
{
    if (TreeOptionItem* rec = EnsureRecord(item))
        rec->colour = colour;
    // The text is "&" and the components in the order red, green, blue: RGB(255, 128, 0) shows as
    // "&FF8000". The item is drawn from the record, not from this text.
    SetItemValueText(item, QString::asprintf("&%02X%02X%02X", GetRValue(colour), GetGValue(colour),
                                             GetBValue(colour)));
}

COLORREF CTreeOptionsCtrl::GetItemColour(QTreeWidgetItem* item) const
{
    const TreeOptionItem* rec = GetItemData(item);
    // Red stands in for an item that has no record.
    return rec ? rec->colour : RGB(255, 0, 0);
}

void CTreeOptionsCtrl::SetItemFontValue(QTreeWidgetItem* item, const QFont& font)
{
    if (TreeOptionItem* rec = EnsureRecord(item)) {
        // The fontSet flag tells OpenBrowseButton that there is a font to hand over; without it
        // the button keeps its own.
        rec->font = font;
        rec->fontSet = true;
    }
    SetItemValueText(item, font.family());
}

void CTreeOptionsCtrl::SetItemDate(QTreeWidgetItem* item, const QDate& date)
{
    TreeOptionItem* rec = EnsureRecord(item);
    if (!rec)
        return;
    rec->date = date;
    // The item's own editor class formats the value, so a subclass's form shows.
    std::unique_ptr<QWidget> object(rec->editorClass.CreateObject());
    auto* editor = dynamic_cast<CTreeOptionsDateCtrl*>(object.get());
    SetItemValueText(item, editor ? editor->GetDisplayText(date) : CTreeOptionsDateCtrl().GetDisplayText(date));
}

// Works like SetItemDate: a temporary editor of the item's own class formats the text, and the
// base class does so when the item's editor is not an address control.
void CTreeOptionsCtrl::SetItemIPAddress(QTreeWidgetItem* item, std::uint32_t address)
{
    TreeOptionItem* rec = EnsureRecord(item);
    if (!rec)
        return;
    rec->ipAddress = address;
    std::unique_ptr<QWidget> object(rec->editorClass.CreateObject());
    auto* editor = dynamic_cast<CTreeOptionsIPAddressCtrl*>(object.get());
    SetItemValueText(item, editor ? editor->GetDisplayText(address)
                                  : CTreeOptionsIPAddressCtrl().GetDisplayText(address));
}

// Empties the tree with m_deleting set. Otherwise each deletion that moves the current item would
// open editors on an item about to be deleted itself.
void CTreeOptionsCtrl::ClearAllItems()
{
    m_deleting = true;
    // Starting at the first top-level item takes all the others too, as DeleteItemsFrom goes on
    // through the later siblings.
    if (topLevelItemCount() > 0)
        DeleteItemsFrom(topLevelItem(0));
    m_deleting = false;
    clear();
}

bool CTreeOptionsCtrl::CheckItem(QTreeWidgetItem* item, bool checked)
{
    // ToggleCheckItem takes the state to leave, so the wanted one is inverted: checked = true
    // passes false, and the item ends up checked. Children and parent are updated as for a click.
    return ToggleCheckItem(item, !checked);
}

// `checked` is written only when the result is true; for an item that is not a check box it keeps
// the caller's value.
bool CTreeOptionsCtrl::IsItemChecked(QTreeWidgetItem* item, bool& checked) const
{
    const TreeOptionItem* rec = RecordOfKind(item, kTreeOptionCheckBox);
    if (!rec)
        return false;
    checked = rec->checked != 0;
    return true;
}

bool CTreeOptionsCtrl::SelectRadioItem(QTreeWidgetItem* item)
{
    if (!RecordOfKind(item, kTreeOptionRadioButton))
        return false;
    // Top-level radio buttons form a group under the invisible root, as item->parent() is null for
    // them.
    QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        TreeOptionItem* rec = RecordOfKind(child, kTreeOptionRadioButton);
        // The group is the run of radio buttons at the start of the parent's children; the first
        // child of another kind ends it.
        if (!rec)
            break;
        rec->checked = child == item;
    }
    viewport()->update();
    return true;
}

// Selects by position among the group's children. An index past the radio buttons clears them all
// and returns false: index 5 in a group of three leaves none selected.
bool CTreeOptionsCtrl::SelectRadioByIndex(QTreeWidgetItem* group, int index)
{
    if (!group)
        return false;
    bool found = false;
    for (int i = 0; i < group->childCount(); ++i) {
        TreeOptionItem* rec = RecordOfKind(group->child(i), kTreeOptionRadioButton);
        if (!rec)
            break;
        rec->checked = i == index;
        found = found || i == index;
    }
    viewport()->update();
    return found;
}

bool CTreeOptionsCtrl::IsRadioSelected(QTreeWidgetItem* item, bool& selected) const
{
    const TreeOptionItem* rec = RecordOfKind(item, kTreeOptionRadioButton);
    if (!rec)
        return false;
    selected = rec->checked != 0;
    return true;
}

// Gives the first checked radio button and its position among all the children. Children of other
// kinds are passed over but still count in the index. With none checked the result is false, the
// index -1 and the item null.
bool CTreeOptionsCtrl::GetRadioSelection(QTreeWidgetItem* group, int& index, QTreeWidgetItem*& item) const
{
    index = -1;
    item = nullptr;
    if (!group)
        return false;
    for (int i = 0; i < group->childCount(); ++i) {
        const TreeOptionItem* rec = RecordOfKind(group->child(i), kTreeOptionRadioButton);
        if (rec && rec->checked) {
            index = i;
            item = group->child(i);
            return true;
        }
    }
    return false;
}

// Reaches the direct children that have a record, whatever their kind. The group itself and deeper
// levels keep their state.
void CTreeOptionsCtrl::EnableGroupChildren(QTreeWidgetItem* group, bool enable)
{
    if (!group)
        return;
    for (int i = 0; i < group->childCount(); ++i)
        if (TreeOptionItem* rec = GetItemData(group->child(i)))
            rec->enabled = enable;
    viewport()->update();
}

bool CTreeOptionsCtrl::EnableCheckItem(QTreeWidgetItem* item, bool enable)
{
    TreeOptionItem* rec = RecordOfKind(item, kTreeOptionCheckBox);
    if (!rec)
        return false;
    rec->enabled = enable;
    viewport()->update();
    return true;
}

bool CTreeOptionsCtrl::EnableRadioItem(QTreeWidgetItem* item, bool enable)
{
    TreeOptionItem* rec = RecordOfKind(item, kTreeOptionRadioButton);
    if (!rec)
        return false;
    rec->enabled = enable;
    viewport()->update();
    return true;
}

bool CTreeOptionsCtrl::IsRadioEnabled(QTreeWidgetItem* item, bool& enabled) const
{
    const TreeOptionItem* rec = RecordOfKind(item, kTreeOptionRadioButton);
    if (!rec)
        return false;
    enabled = rec->enabled != 0;
    return true;
}

bool CTreeOptionsCtrl::IsCheckEnabled(QTreeWidgetItem* item, bool& enabled) const
{
    const TreeOptionItem* rec = RecordOfKind(item, kTreeOptionCheckBox);
    if (!rec)
        return false;
    enabled = rec->enabled != 0;
    return true;
}

// Copies text, icon index and the whole record, so the copy has its own value, check state and
// editor class. Children are not copied; DuplicateBranch does that.
QTreeWidgetItem* CTreeOptionsCtrl::DuplicateItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent,
                                                 QTreeWidgetItem* insertAfter)
{
    if (!item)
        return nullptr;
    auto* copy = new TreeOptionsItemNode(this);
    copy->setText(0, item->text(0));
    const TreeOptionsItemNode* source = Node(item);
    ApplyItemIcon(copy, source ? source->image : 0);
    copy->setChildIndicatorPolicy(item->childIndicatorPolicy());
    if (const TreeOptionItem* rec = GetItemData(item))
        copy->record = std::make_unique<TreeOptionItem>(*rec);
    QTreeWidgetItem* parent = newParent ? newParent : invisibleRootItem();
    // The copy goes right after `insertAfter`: with children A, B, C and B given, it gets index 2.
    // If `insertAfter` is null or not a child of the parent, the copy goes to the end.
    const int after = insertAfter ? parent->indexOfChild(insertAfter) : -1;
    parent->insertChild(after >= 0 ? after + 1 : parent->childCount(), copy);
    return copy;
}

QTreeWidgetItem* CTreeOptionsCtrl::DuplicateBranch(QTreeWidgetItem* item, QTreeWidgetItem* newParent,
                                                   QTreeWidgetItem* insertAfter)
{
    QTreeWidgetItem* copy = DuplicateItem(item, newParent, insertAfter);
    if (!copy)
        return nullptr;
    // The children are read before the copy gains any, so copying a branch into
    // itself stays finite.
    std::vector<QTreeWidgetItem*> children;
    for (int i = 0; i < item->childCount(); ++i)
        children.push_back(item->child(i));
    for (QTreeWidgetItem* child : children)
        DuplicateBranch(child, copy, nullptr);
    return copy;
}

// Ends the edit when the focus has gone. The item passed on is ignored by CommitEditorValue, which
// writes to m_editItem even if the current item is another one by now.
void CTreeOptionsCtrl::EndEdit()
{
    if (m_ending || !m_editItem)
        return;
    // Committing and closing can move the focus and so lead back here; the flag makes such nested
    // calls return at once.
    m_ending = true;
    CommitEditorValue(currentItem());
    CloseEditors();
    m_ending = false;
}

// Ends the edit for scrolling, expanding, wheel turns and a change of the current item. It does
// nothing while editors are being opened, because OpenEditors scrolls the item into view and that
// would end the edit just begun.
void CTreeOptionsCtrl::CommitAndClose()
{
    if (m_opening || m_ending || !m_editItem)
        return;
    m_ending = true;
    CommitEditorValue(m_editItem);
    CloseEditors();
    m_ending = false;
}

void CTreeOptionsCtrl::DestroyEditor(QWidget* editor)
{
    if (!editor)
        return;
    // Deferred: the edit may end from inside one of the editor's own handlers.
    editor->hide();
    editor->deleteLater();
}

// Discards the editors without saving. A caller that wants the value kept calls CommitEditorValue
// first, since the value has been stripped from the item's text meanwhile.
void CTreeOptionsCtrl::CloseEditors()
{
    // Cleared first: hiding a focused editor moves the focus, and the editors'
    // focus rules must then find no edit to end.
    m_editItem = nullptr;
    if (m_multiLine)
        m_multiLine->close();
    DestroyEditor(m_multiLine);
    DestroyEditor(m_combo);
    DestroyEditor(m_edit);
    DestroyEditor(m_spin);
    DestroyEditor(m_browse);
    DestroyEditor(m_date);
    DestroyEditor(m_ip);
    // The widgets live on until the event loop deletes them, but from here on no method of the
    // tree reaches them.
    m_multiLine = nullptr;
    m_combo = nullptr;
    m_edit = nullptr;
    m_spin = nullptr;
    m_browse = nullptr;
    m_date = nullptr;
    m_ip = nullptr;
    m_editorFont = QFont();
}

// Cuts the separator off together with the value. The text rectangle then ends at the label, and
// SetItemValueText adds the separator again at the commit.
void CTreeOptionsCtrl::StripItemValue(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString text = item->text(0);
    const qsizetype at = text.indexOf(m_separator);
    if (at >= 0)
        item->setText(0, text.left(at));
}

// The item's row over the full width of the viewport, not only from its indent on. Empty for an
// item that is not shown, such as one under a collapsed parent.
QRect CTreeOptionsCtrl::ItemRowRect(QTreeWidgetItem* item) const
{
    const QRect visual = visualItemRect(item);
    if (!item || visual.isNull())
        return QRect();
    return QRect(0, visual.top(), viewport()->width(), visual.height());
}

QRect CTreeOptionsCtrl::ItemTextRect(QTreeWidgetItem* item) const
{
    const QRect visual = visualItemRect(item);
    if (!item || visual.isNull())
        return QRect();
    QStyleOptionViewItem option;
    const_cast<CTreeOptionsCtrl*>(this)->initViewItemOption(&option);
    option.rect = visual;
    static_cast<TreeOptionsDelegate*>(itemDelegate())->InitOption(&option, indexFromItem(item));
    const QRect textArea = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QFontMetrics metrics(font());
    // The width is measured from the text and not taken from the style's text area, so that an
    // editor can begin right after the label. The margin is added on both sides.
    const int width = metrics.horizontalAdvance(item->text(0)) + 2 * margin;
    return QRect(textArea.left(), visual.top(), width, metrics.height());
}

// Returns a single TVHT_ value for the point, so callers may either compare it or test it against
// a mask. `hit` may be null; otherwise it is set to null first, and to the item on any part of its
// row.
UINT CTreeOptionsCtrl::HitTest(const QPoint& point, QTreeWidgetItem** hit) const
{
    if (hit)
        *hit = nullptr;
    QTreeWidgetItem* item = itemAt(point);
    if (!item)
        return TVHT_NOWHERE;
    if (hit)
        *hit = item;
    const QRect visual = visualItemRect(item);
    if (point.x() < visual.left()) {
        // The expand button is the last indentation step before the item, and only if it has
        // children. With an indentation of 20 and the item starting at 60, x from 40 to 59 is the
        // button and less is indent.
        const bool onButton = item->childCount() > 0 && point.x() >= visual.left() - indentation();
        return onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    }
    QStyleOptionViewItem option;
    const_cast<CTreeOptionsCtrl*>(this)->initViewItemOption(&option);
    option.rect = visual;
    static_cast<TreeOptionsDelegate*>(itemDelegate())->InitOption(&option, indexFromItem(item));
    // The style is asked for an icon place only when the item has an icon; otherwise the point can
    // only be on the label or right of it.
    if (option.features & QStyleOptionViewItem::HasDecoration) {
        const QRect icon = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
        if (point.x() >= icon.left() && point.x() <= icon.right())
            return TVHT_ONITEMICON;
    }
    const QRect text = ItemTextRect(item);
    if (point.x() >= text.left() && point.x() <= text.right())
        return TVHT_ONITEMLABEL;
    return TVHT_ONITEMRIGHT;
}

// Finds the icon by testing the row pixel by pixel from left to right. `left` is the first pixel
// on the icon and `right` the first one past it: an icon on pixels 20 to 35 gives 20 and 36, so
// right - left is its width.
bool CTreeOptionsCtrl::FindIconCell(int rowLeft, int rowRight, int y, int& left, int& right) const
{
    if (!HasImageList())
        return false;
    bool foundLeft = false;
    bool foundRight = false;
    for (int x = rowLeft; x <= rowRight; ++x) {
        const bool onIcon = HitTest(QPoint(x, y)) == TVHT_ONITEMICON;
        if (!foundLeft && onIcon) {
            left = x;
            foundLeft = true;
        } else if (foundLeft && !onIcon) {
            right = x;
            foundRight = true;
            break;
        }
    }
    const int iconWidth = iconSize().width();
    if (!foundLeft && !foundRight)
        return false;
    // The icon can be cut off by the edge of the range; the missing side is then worked out from
    // the icon width. With left at 290, no right side found and a width of 16, right becomes 306.
    if (!foundLeft)
        left = right - iconWidth;
    else if (!foundRight)
        right = left + iconWidth;
    else if (right - left < iconWidth)
        left = right - iconWidth;
    return true;
}

QRect CTreeOptionsCtrl::CenterGlyphRect(QRect rect, QSize size) const
{
    CenterSizeInRect(rect, size);
    return rect;
}

QRect CTreeOptionsCtrl::Center16InRect(const QRect& rect) const
{
    return CenterGlyphRect(rect, QSize(16, 16));
}

// Creates the editor of the item's class, fits it between the label and the right end of the row,
// and loads the value. A secondary spin or browse button then takes its space from the right of
// that editor. An edit still open on another item is committed first.
void CTreeOptionsCtrl::OpenEditors(QTreeWidgetItem* item)
{
    TreeOptionItem* rec = GetItemData(item);
    if (!rec || !rec->editorClass)
        return;
    if (m_editItem)
        CommitAndClose();
    QWidget* object = rec->editorClass.CreateObject();
    if (!object)
        return;
    // Set before the scrolling below and cleared on every way out from here; while it stays set,
    // CommitAndClose does nothing.
    m_opening = true;
    m_editItem = item;
    m_editorFont = font();
    // Editors get the tree and item they belong to before they are placed, filled or shown.
    if (auto* link = dynamic_cast<TreeOptionsEditorLink*>(object)) {
        link->m_pTreeCtrl = this;
        link->m_hTreeCtrlItem = item;
    }

    auto* combo = dynamic_cast<CTreeOptionsCombo*>(object);
    auto* edit = dynamic_cast<CTreeOptionsEdit*>(object);
    auto* date = dynamic_cast<CTreeOptionsDateCtrl*>(object);
    auto* ip = dynamic_cast<CTreeOptionsIPAddressCtrl*>(object);
    auto* button = dynamic_cast<CTreeOptionsBrowseButton*>(object);
    // Read before the value is stripped from the text. The stripping in turn comes before the
    // measuring, so that the rectangle covers the label alone.
    const QString value = GetItemValueText(item);
    if (combo || edit || date || ip)
        StripItemValue(item);
    scrollToItem(item);
    const QRect row = ItemRowRect(item);
    const QRect text = ItemTextRect(item);
    // The editor starts two pixels after the label. With the label ending at 99 and the row at
    // 299, it starts at 102 and is 198 wide; the width never falls below 1.
    const int left = text.right() + 1 + 2;
    QRect editorRect;

    if (combo) {
        combo->setParent(viewport());
        combo->setObjectName(QString::number(kTreeComboId));
        combo->setFont(m_editorFont);
        combo->ApplyWindowStyle();
        editorRect = QRect(left, text.top(), std::max(1, row.right() - left + 1), combo->sizeHint().height());
        combo->setGeometry(editorRect);
        if (combo->isEditable()) {
            combo->setEditText(value);
        } else {
            // A fixed list cannot take free text, so the first entry beginning with the value is
            // selected. If none does, the selection stays as it is.
            const int at = combo->findText(value, Qt::MatchStartsWith);
            if (at >= 0)
                combo->setCurrentIndex(at);
        }
        combo->show();
        m_combo = combo;
    } else if (edit) {
        edit->setObjectName(QString::number(kTreeEditId));
        edit->setFont(m_editorFont);
        editorRect = QRect(left, text.top(), std::max(1, row.right() - left + 1), edit->GetHeight(text.height()));
        // A multi-line edit is not shown itself: its frame holds the text, while the hidden edit
        // still supplies the formatting at the commit. The frame gets the full text from the
        // record, since the item's text shows only the display form.
        if (edit->GetWindowStyle() & ES_MULTILINE) {
            auto* frame = new CMultiLineEditFrameWnd(this);
            edit->setParent(frame);
            edit->hide();
            edit->m_pFrameWnd = frame;
            frame->Editor()->setFont(m_editorFont);
            frame->SetText(rec->fullText);
            // The frame is placed in screen coordinates, while the other editors are children of
            // the viewport and use its coordinates.
            frame->setGeometry(QRect(viewport()->mapToGlobal(editorRect.topLeft()), editorRect.size()));
            frame->show();
            m_multiLine = frame;
        } else {
            edit->setParent(viewport());
            edit->setGeometry(editorRect);
            edit->m_bCreating = true;
            edit->setText(value);
            edit->m_bCreating = false;
            edit->show();
        }
        m_edit = edit;
    } else if (date) {
        date->setParent(viewport());
        date->setObjectName(QString::number(kTreeDateId));
        date->setFont(m_editorFont);
        editorRect = QRect(QPoint(left, text.top()), QPoint(row.right(), row.bottom()));
        date->setGeometry(editorRect);
        date->m_Date = rec->date;
        // An item without a date leaves the control at its initial date.
        if (rec->date.isValid())
            date->setDate(rec->date);
        date->show();
        m_date = date;
    } else if (ip) {
        ip->setParent(viewport());
        ip->setObjectName(QString::number(kTreeIPAddressId));
        ip->setFont(m_editorFont);
        editorRect = QRect(QPoint(left, text.top()), QPoint(row.right(), row.bottom()));
        ip->setGeometry(editorRect);
        ip->SetAddress(rec->ipAddress);
        ip->show();
        m_ip = ip;
    } else if (button) {
        // A colour or font item: the button stands alone.
        delete button;
        OpenBrowseButton(rec->editorClass, row, text);
        m_opening = false;
        return;
    } else {
        // None of the known editor kinds: the object is freed and the edit withdrawn, so the tree
        // is left as if nothing had been opened.
        delete object;
        m_editItem = nullptr;
        m_opening = false;
        return;
    }

    if (rec->secondaryClass) {
        // The probe only tells which kind the secondary class is and is freed at the end of the
        // block. The functions called create their own widget, and they run after the main editor
        // is placed because they shrink it.
        std::unique_ptr<QWidget> probe(rec->secondaryClass.CreateObject());
        if (dynamic_cast<CTreeOptionsSpinCtrl*>(probe.get()))
            OpenSpinControl(rec->secondaryClass, row, text, editorRect);
        else if (dynamic_cast<CTreeOptionsBrowseButton*>(probe.get()))
            OpenBrowseButton(rec->secondaryClass, row, text);
    }
    m_opening = false;
}

void CTreeOptionsCtrl::OpenSpinControl(const TreeEditorClass& spinClass, const QRect& row, const QRect& text,
                                       const QRect& editor)
{
    Q_UNUSED(row);
    Q_UNUSED(text);
    auto* spin = dynamic_cast<CTreeOptionsSpinCtrl*>(spinClass.CreateObject());
    if (!spin)
        return;
    spin->m_pTreeCtrl = this;
    spin->m_hTreeCtrlItem = m_editItem;
    spin->m_pEdit = m_edit;
    spin->setParent(viewport());
    spin->setObjectName(QString::number(kTreeSpinId));
    int lower = 0;
    int upper = 100;
    spin->GetDefaultRange(lower, upper);
    spin->SetRange32(lower, upper);
    spin->SetBuddy(m_edit);
    // Aligned to the right of its buddy: the spin takes the right end of the edit.
    const QRect box = m_edit ? m_edit->geometry() : editor;
    // The spin is at least 16 wide but never wider than the edit. An edit at x 100 with width 120
    // and a spin of 16 gives the spin pixels 204 to 219 and leaves the edit 104 wide.
    const int width = std::min(box.width(), std::max(spin->sizeHint().width(), 16));
    spin->setGeometry(box.right() - width + 1, box.top(), width, box.height());
    if (m_edit)
        m_edit->setGeometry(box.left(), box.top(), box.width() - width, box.height());
    spin->show();
    m_spin = spin;
}

// Places the button at the right end of the row and links it with the combo or edit it serves, in
// both directions. That editor gives up the button's width. With neither open, the button stands
// alone and gets the item's colour and font.
void CTreeOptionsCtrl::OpenBrowseButton(const TreeEditorClass& buttonClass, const QRect& row, const QRect& text)
{
    auto* button = dynamic_cast<CTreeOptionsBrowseButton*>(buttonClass.CreateObject());
    if (!button)
        return;
    TreeOptionItem* rec = GetItemData(m_editItem);
    button->m_pTreeCtrl = this;
    button->m_hTreeCtrlItem = m_editItem;
    button->setParent(viewport());
    button->setObjectName(QString::number(kTreeBrowseId));
    button->setFont(m_editorFont);
    button->setText(button->GetCaption());
    const int width = button->GetWidth();
    // For a row ending at 299 and a button 20 wide the left side is 280. An editor that reached
    // the row's end is cut by the same 20 and so ends at 279.
    QRect rect(row.right() - width + 1, row.top(), width, row.height());
    if (m_combo) {
        button->m_pCombo = m_combo;
        m_combo->m_pButtonCtrl = button;
        const QRect box = m_combo->geometry();
        m_combo->setGeometry(box.left(), box.top(), std::max(1, box.width() - width), box.height());
        rect.setBottom(box.bottom());
    } else if (m_edit) {
        button->m_pEdit = m_edit;
        m_edit->m_pButtonCtrl = button;
        // The frame is tested before the plain edit's geometry is used: in multi-line mode m_edit
        // is set too, but hidden, and the frame is the window to shrink.
        if (m_multiLine) {
            button->m_pFrameWnd = m_multiLine;
            const QRect frame = m_multiLine->geometry();
            m_multiLine->resize(std::max(1, frame.width() - width), frame.height());
        } else {
            const QRect box = m_edit->geometry();
            m_edit->setGeometry(box.left(), box.top(), std::max(1, box.width() - width), box.height());
            rect.setBottom(box.bottom());
        }
    } else {
        // Standing alone for a colour or font item.
        rect.setTop(text.top());
        rect.setBottom(text.bottom());
        if (rec) {
            button->m_Color = rec->colour;
            if (rec->fontSet)
                button->m_Font = rec->font;
        }
    }
    button->setGeometry(rect);
    button->show();
    m_browse = button;
}

// Writes the open editor's content into the record and the text of m_editItem; the argument is not
// used. Only one main editor is open at a time, and the first one found decides. A button standing
// alone writes nothing here.
void CTreeOptionsCtrl::CommitEditorValue(QTreeWidgetItem* item)
{
    Q_UNUSED(item);
    QTreeWidgetItem* target = m_editItem;
    TreeOptionItem* rec = GetItemData(target);
    if (!rec)
        return;
    if (m_combo) {
        SetItemValueText(target, m_combo->currentText());
    } else if (m_multiLine && m_edit) {
        rec->fullText = m_multiLine->Text();
        SetItemValueText(target, m_edit->FormatTextForDisplay(rec->fullText));
    } else if (m_edit) {
        SetItemValueText(target, m_edit->text());
    } else if (m_date) {
        if (m_date->date().isValid())
            rec->date = m_date->date();
        // An invalid time keeps the last date, which shows again.
        SetItemValueText(target, m_date->GetDisplayText(rec->date));
    } else if (m_ip) {
        std::uint32_t address = 0;
        if (m_ip->GetAddress(address) == 4)
            rec->ipAddress = address;
        // With an empty field the item keeps, and shows again, its previous address.
        SetItemValueText(target, m_ip->GetDisplayText(rec->ipAddress));
    }
}

// Changes this item's own flag and repaints its row. Parent and children are left alone;
// ToggleCheckItem is the one that keeps them in step.
bool CTreeOptionsCtrl::SetCheckFlag(QTreeWidgetItem* item, bool checked)
{
    TreeOptionItem* rec = RecordOfKind(item, kTreeOptionCheckBox);
    if (!rec)
        return false;
    rec->checked = checked;
    viewport()->update(visualItemRect(item));
    return true;
}

// Inverts the state passed in, not the one stored, then passes the result on to the direct
// check-box children and works out the direct parent again. Levels further up or down are not
// touched.
bool CTreeOptionsCtrl::ToggleCheckItem(QTreeWidgetItem* item, bool currentState)
{
    TreeOptionItem* rec = RecordOfKind(item, kTreeOptionCheckBox);
    if (!rec)
        return false;
    // Painting is held back until the item, its children and its parent agree.
    setUpdatesEnabled(false);
    rec->checked = !currentState;
    bool hasCheckChildren = false;
    for (int i = 0; i < item->childCount(); ++i) {
        if (TreeOptionItem* child = RecordOfKind(item->child(i), kTreeOptionCheckBox)) {
            child->checked = rec->checked;
            child->partial = 0;
            hasCheckChildren = true;
        }
    }
    // Its check-box children now all agree with it.
    if (hasCheckChildren)
        rec->partial = 0;
    if (QTreeWidgetItem* parent = item->parent()) {
        if (TreeOptionItem* parentRec = RecordOfKind(parent, kTreeOptionCheckBox)) {
            int boxes = 0;
            int checked = 0;
            for (int i = 0; i < parent->childCount(); ++i) {
                if (const TreeOptionItem* sibling = RecordOfKind(parent->child(i), kTreeOptionCheckBox)) {
                    ++boxes;
                    checked += sibling->checked ? 1 : 0;
                }
            }
            // The parent is checked if any child is, and partial if some but not all are. Of three
            // boxes, two checked give checked and partial, three give checked alone, and none
            // gives neither.
            parentRec->checked = checked > 0;
            parentRec->partial = checked > 0 && checked < boxes;
        }
    }
    setUpdatesEnabled(true);
    viewport()->update();
    return true;
}

// Marks a box partial without changing whether it is checked; a later toggle of the item's
// children or of the item with such children works it out anew.
bool CTreeOptionsCtrl::SetPartialFlag(QTreeWidgetItem* item, bool partial)
{
    TreeOptionItem* rec = RecordOfKind(item, kTreeOptionCheckBox);
    if (!rec)
        return false;
    rec->partial = partial;
    viewport()->update(visualItemRect(item));
    return true;
}

bool CTreeOptionsCtrl::GetRadioPartialFlag(QTreeWidgetItem* item, bool& partial) const
{
    const TreeOptionItem* rec = RecordOfKind(item, kTreeOptionRadioButton);
    if (!rec)
        return false;
    partial = rec->partial != 0;
    return true;
}

// Deletes the item, its later siblings and everything below them, children before their parent.
// Earlier siblings stay.
void CTreeOptionsCtrl::DeleteItemsFrom(QTreeWidgetItem* item)
{
    while (item) {
        QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
        // Taken before the deletion: afterwards the next sibling has moved to this index. Deleting
        // index 0 of three leaves the old second item at 0, and the loop ends when nothing is
        // there.
        const int at = parent->indexOfChild(item);
        if (item->childCount() > 0)
            DeleteItemsFrom(item->child(0));
        if (TreeOptionsItemNode* node = Node(item))
            node->record.reset();
        delete item;
        item = at >= 0 ? parent->child(at) : nullptr;
    }
}

// Called from the destructor of each item, so the item may only be compared here and not used as a
// complete node.
void CTreeOptionsCtrl::ForgetItem(QTreeWidgetItem* item)
{
    // An item deleted while edited takes its editors with it.
    if (item == m_editItem)
        CloseEditors();
}

bool CTreeOptionsCtrl::BelongsToEdit(const QWidget* window) const
{
    if (!window)
        return false;
    if (window == this || IsInside(window, m_combo) || IsInside(window, m_edit) || IsInside(window, m_multiLine) ||
        IsInside(window, m_spin) || IsInside(window, m_browse) || IsInside(window, m_date) ||
        IsInside(window, m_ip))
        return true;
    // A date control can have windows that the parent chain does not lead to, so it is asked
    // itself.
    if (m_date && m_date->IsRelatedWnd(window))
        return true;
    return false;
}

// Ends the edit when the focus goes anywhere but the tree, its viewport or the open editors. A
// null widget, meaning that no widget of the application has the focus, ends it too.
void CTreeOptionsCtrl::CheckFocusLeaving(QWidget* newFocus)
{
    if (!m_editItem || m_ending)
        return;
    if (newFocus == this || newFocus == viewport() || BelongsToEdit(newFocus))
        return;
    EndEdit();
}

// Ends the edit without looking at where the focus went. The caller has to settle that first, for
// instance through BelongsToEdit.
void CTreeOptionsCtrl::OnEditorFocusLost(QWidget* editor, QWidget* newFocus)
{
    Q_UNUSED(editor);
    if (!m_editItem || m_ending)
        return;
    Q_UNUSED(newFocus);
    EndEdit();
}

void CTreeOptionsCtrl::NotifyOptionChange(UINT code, QTreeWidgetItem* item)
{
    QObject* parent = MessageParent(this);
    if (!parent)
        return;
    // The structure lives on the stack, so the receiver may use the pointer only while it handles
    // the message.
    TreeOptionsNotify notify;
    notify.window = this;
    // The control id is the object name read as a number; a name that is not a number gives 0.
    notify.controlId = objectName().toInt();
    notify.code = code;
    notify.item = item;
    SendMessage(parent, wm::OptionsTreeChanged, WPARAM(notify.controlId), reinterpret_cast<LPARAM>(&notify));
}

// Measures each glyph once and keeps the size; an empty size means that it is not yet known.
void CTreeOptionsCtrl::MeasureGlyphs()
{
    if (m_checkGlyph.isEmpty())
        m_checkGlyph = GetCheckBoxGlyphSize(this);
    if (m_radioGlyph.isEmpty())
        m_radioGlyph = GetRadioGlyphSize(this);
}

// The multi-line frame comes before the edit because both are set in that mode and the edit is
// hidden. A button standing alone does not get the focus.
void CTreeOptionsCtrl::FocusOpenEditor()
{
    if (m_combo)
        m_combo->setFocus();
    else if (m_multiLine)
        m_multiLine->setFocus();
    else if (m_edit)
        m_edit->setFocus();
    else if (m_date)
        m_date->setFocus();
    else if (m_ip)
        m_ip->setFocus();
}

LRESULT CTreeOptionsCtrl::OnMessage(Message& m)
{
    if (m.id == wm::TreeFocusEditor) {
        FocusOpenEditor();
    } else if (m.id == wm::TreeReopenEditors) {
        // Rebuilds the editors from the item's record. The old value is committed first, so the
        // new editors start with what was typed.
        QTreeWidgetItem* item = currentItem();
        CommitEditorValue(item);
        CloseEditors();
        OpenEditors(item);
    }
    return 0;
}

// The common end of a click and the space key. Disabled items do not react. A radio button already
// selected stays so, but the parent is notified all the same.
void CTreeOptionsCtrl::ReactToUserToggle(QTreeWidgetItem* item)
{
    TreeOptionItem* rec = GetItemData(item);
    if (!rec || !rec->enabled)
        return;
    if (rec->kind == kTreeOptionCheckBox) {
        ToggleCheckItem(item, rec->checked != 0);
        NotifyOptionChange(0, item);
    } else if (rec->kind == kTreeOptionRadioButton) {
        if (!rec->checked)
            SelectRadioItem(item);
        NotifyOptionChange(0, item);
    }
}

void CTreeOptionsCtrl::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = nullptr;
    // Hit-tested before the base class gets the press, as it may change the current item, which
    // opens editors and can scroll the rows.
    const UINT flags = HitTest(event->position().toPoint(), &item);
    const UINT wanted = m_iconOnlyToggle ? TVHT_ONITEMICON : 0x6E;
    if (item && (flags & wanted))
        ReactToUserToggle(item);
    QTreeWidget::mousePressEvent(event);
}

void CTreeOptionsCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    QTreeWidgetItem* item = nullptr;
    const UINT flags = HitTest(event->position().toPoint(), &item);
    const TreeOptionItem* rec = GetItemData(item);
    // A press that changed the current item has already opened the editors, and m_editItem is then
    // set. This opens them again on an item that stayed current after its edit had ended.
    if ((flags & 0x46) && rec && rec->editorClass && !m_editItem) {
        OpenEditors(item);
        if (m_autoFocus)
            PostMessage(this, wm::TreeFocusEditor);
    }
}

void CTreeOptionsCtrl::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const TreeOptionItem* rec = GetItemData(item);
        // The key is consumed only for an enabled check box or radio button; on other items it
        // keeps the base class's meaning.
        if (rec && rec->enabled && (rec->kind == kTreeOptionCheckBox || rec->kind == kTreeOptionRadioButton)) {
            ReactToUserToggle(item);
            event->accept();
            return;
        }
    } else if (event->key() == Qt::Key_Right && m_editItem && m_editItem == item) {
        QWidget* target = nullptr;
        if (m_combo)
            target = m_combo;
        else if (m_multiLine)
            target = m_multiLine;
        else if (m_edit)
            target = m_edit;
        else if (m_date)
            target = m_date;
        else if (m_ip)
            target = m_ip;
        else if (m_browse) {
            const TreeOptionItem* rec = GetItemData(item);
            if (rec && (rec->kind == kTreeOptionColour || rec->kind == kTreeOptionFont))
                target = m_browse;
        }
        if (target && target->isVisible()) {
            target->setFocus(Qt::TabFocusReason);
            event->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CTreeOptionsCtrl::wheelEvent(QWheelEvent* event)
{
    // The edit ends on any wheel turn, even one that does not scroll because the tree is at its
    // end.
    CommitAndClose();
    QTreeWidget::wheelEvent(event);
}

void CTreeOptionsCtrl::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    // By the time this event arrives, Qt has already recorded the new focus widget, so
    // focusWidget() tells where the focus went.
    CheckFocusLeaving(QApplication::focusWidget());
}

// Commits the edit of the item being left, then opens the editors of the new one if its record
// names an editor class. The order matters, as both use the same editor members.
void CTreeOptionsCtrl::OnCurrentItemChanged(QTreeWidgetItem* current)
{
    if (m_deleting)
        return;
    CommitAndClose();
    const TreeOptionItem* rec = GetItemData(current);
    if (rec && rec->editorClass)
        OpenEditors(current);
}
