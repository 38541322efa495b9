/*
 * Fills a property grid with the details of the current selection, which can be one shape, a whole
 * measured group or a pair of shapes, and carries edits of a single shape back into it.
 * UpdateFromSelection chooses the mode, and the Show methods gather a ShapeDetails, keep it in
 * m_details and build grid items from it. Items made from properties, points and rows carry a
 * family and an index into m_details, which is how an edit finds the value it belongs to. Change
 * notifications enter at OnMeasureChange, which updates items in place while their ids or kinds
 * are the same and otherwise rebuilds the group concerned or waits for the next selection change.
 * Because applying an edit can trigger such a notification, m_details is written first and the
 * shape gets a copy.
 */
#include "measure/panes/PropertyList.h"

#include "libs/parlo/parlo.h"
#include "measure/exports/MeasureExports.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeSelection.h"
#include "measure/objects/TwoShapeMeasures.h"
#include "measure/panes/LayerDialogs.h"
#include "measure/panes/PropertyGridItems.h"

#include <QComboBox>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Bounds the name table. AddPropertyItems and ApplyPropertyEdit skip ids that are negative or
// above this, so a new highest id must move PropertyId::Last with it.
constexpr int kLastPropertyId = PropertyId::Last;

// The kind of grid item a property id gets. NewProperty, UpdateProperty and ApplyPropertyEdit each
// switch over it, and they must agree on the item class, so a new kind needs a case in all three.
enum class Editor
{
    Numeric,
    Colour,
    LineStyle,
    Arrow,
    Font,
    Combo,
    // EditDlg and EditName use the same item class and differ in the message they send: the first
    // leads to the shape's own dialog, the second to CPropertyList::EditName.
    EditDlg,
    EditName,
    Label,
    Boolean,
};

// An id that is not listed becomes a Boolean and shows only whether its value is non-zero, so a
// new id with a number, colour or text must be added to a case here.
Editor EditorOf(int id)
{
    using namespace PropertyId;
    switch (id) {
    case MarkerSize: case PenWidth: case AuxLineWidth: case FontSizePercent: case PenWidthPercent:
        return Editor::Numeric;
    case PenColor: case FillColor: case TextColor: case AuxLineColor: case BackgroundColor:
        return Editor::Colour;
    case PenStyle: case AuxLineStyle:
        return Editor::LineStyle;
    case Arrow1: case Arrow2: case HeadStyle: case Arrows:
        return Editor::Arrow;
    case TextFont:
        return Editor::Font;
    case TextAlign: case FontWeight: case Rotation: case LabelPos: case Ticks:
        return Editor::Combo;
    case PropertyId::Text: case ScalebarText:
        return Editor::EditDlg;
    case Name:
        return Editor::EditName;
    case LabelItems:
        return Editor::Label;
    default: // Fill, TextFrame, AuxLine, NoBackground and the switches from DiameterLine on
        return Editor::Boolean;
    }
}

// The result is the first argument of the arrow item. Arrow1 and Arrow2, the two line ends, share
// class 0.
int ArrowClassOf(int id)
{
    return id == PropertyId::HeadStyle ? 1 : id == PropertyId::Arrows ? 2 : 0;
}

QString Text(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// The position of an option is the value stored in the property, so the order must not change: for
// Rotation, a stored 2 shows 180 with the angle symbol. An id without options gives an empty list.
QStringList ComboOptions(int id)
{
    switch (id) {
    case PropertyId::TextAlign:
        return {Text("ids_textleft"), Text("ids_toolbarcenter"), Text("ids_textright")};
    case PropertyId::FontWeight:
        return {Text("ids_fontweightnormal"), Text("ids_fontweightbold"), Text("ids_fontweightheavy")};
    case PropertyId::Rotation: {
        const QString degree = Text("ids_anglesym1");
        QStringList options;
        for (const char* angle : {"0%1", "90%1", "180%1", "270%1"})
            options << QString::fromLatin1(angle).arg(degree);
        return options;
    }
    case PropertyId::LabelPos:
        return {Text("ids_default"), Text("ids_sheet7")};
    case PropertyId::Ticks:
        return {Text("ids_no"), Text("ids_yes"), Text("ids_half")};
    default:
        return {};
    }
}

// Position k in the result is option k of the label item in the grid, while the entry itself is
// the bit number used in labelMix. A null id table gives an empty list.
std::vector<int> LabelItemsOf(int typeId)
{
    const auto [ids, count] = GetTypePropertyIds(typeId);
    std::vector<int> items;
    for (int i = 0; ids && i < count; ++i)
        items.push_back(ids[i]);
    return items;
}

// Gives the option to select for a stored value. A value of 5 with limits 0 and 2 selects option
// 2. For LabelPos the second and third values are not taken as limits, and only the low byte
// counts.
int ClampedOption(const PropertyItem& item)
{
    const PropertyValues v = item.Values();
    if (item.id == PropertyId::LabelPos)
        return v.value & 0xFF;
    // The limits are sorted first because std::clamp is undefined when the lower bound exceeds the
    // upper one.
    return std::clamp(v.value, std::min(v.second, v.third), std::max(v.second, v.third));
}

// The item's data is a variant, and asking with get_if makes an item that holds another
// alternative give an empty string instead of throwing. FontOf and LabelsOf fall back to a default
// value in the same way.
QString TextOf(const PropertyItem& item)
{
    const auto* text = std::get_if<QString>(&item.data);
    return text ? *text : QString();
}

LogFontBytes FontOf(const PropertyItem& item)
{
    const auto* font = std::get_if<LogFontRecord>(&item.data);
    return font ? font->bytes : LogFontBytes{};
}

PropertyLabelItems LabelsOf(const PropertyItem& item)
{
    const auto* labels = std::get_if<PropertyLabelItems>(&item.data);
    return labels ? *labels : PropertyLabelItems{};
}

// Replaces only the current value. The second and third values, which serve as limits or as the
// automatic colour, stay, and an item holding text, a font or labels is left untouched.
void SetValues(PropertyItem& item, int value)
{
    if (auto* v = std::get_if<PropertyValues>(&item.data))
        v->value = value;
}

// Creates the grid item for a property, which the caller then hands to a group. The data word is
// stored in the item and comes back in ApplyEdit, so it has to identify the property's place in
// m_details.
CMFCPropertyGridProperty* NewProperty(const PropertyItem& item, DWORD data)
{
    const QString name = CPropertyList::PropertyName(item.id);
    const PropertyValues v = item.Values();
    switch (EditorOf(item.id)) {
    case Editor::Numeric: {
        auto* p = new CMFCPropertyGridProperty2(name, QVariant(v.value), QString(), data);
        p->EnableSpinControl(true, v.second, v.third);
        return p;
    }
    case Editor::Colour: {
        auto* p = new CMFCPropertyGridColorProperty2(name, COLORREF(v.value), data);
        // For colours the second value is the automatic colour and not a lower limit.
        // ApplyPropertyEdit reads it back through AutomaticColor when the user picks that button.
        p->EnableAutomaticButton(Text("ids_default"), COLORREF(v.second));
        p->EnableOtherButton(Text("ids_colorbuttonother"));
        return p;
    }
    case Editor::LineStyle:
        return new CMFCPropertyGridPropertyLineStyle(name, v.value, data);
    case Editor::Arrow:
        return new CMFCPropertyGridPropertyLineArrow(ArrowClassOf(item.id), name, v.value, data);
    case Editor::Font:
        return new CMFCPropertyGridFontProperty(name, FontOf(item), QString(), data);
    case Editor::Combo: {
        auto* p = new CMFCPropertyGridPropertyCombo(name, data);
        for (const QString& option : ComboOptions(item.id))
            p->AddOption(option, false);
        p->SetValue(QVariant(ClampedOption(item)));
        return p;
    }
    case Editor::EditDlg:
        return new CMFCPropertyGridPropertyEditDlg(PropertyEditDlgMessage(), name, TextOf(item), data);
    case Editor::EditName:
        return new CMFCPropertyGridPropertyEditDlg(PropertyEditNameMessage(), name, TextOf(item), data);
    case Editor::Label: {
        auto* p = new CMFCPropertyGridPropertyLabel(name, data);
        const PropertyLabelItems labels = LabelsOf(item);
        const std::vector<int> items = LabelItemsOf(labels.typeId);
        // Options are added in the order of LabelItemsOf, so that the ticked positions can be
        // turned back into item ids when the user edits them.
        for (std::size_t k = 0; k < items.size(); ++k) {
            p->AddOption(LabelItemTitle(items[k]), false);
            p->SetTicked(int(k), HasLabelItem(items[k], labels.labelMix));
        }
        return p;
    }
    case Editor::Boolean:
        break;
    }
    // Booleans are built after the switch so that the function has a result on every path. Any
    // non-zero value counts as true.
    return new CMFCPropertyGridProperty2(name, QVariant(v.value != 0), QString(), data);
}

// Writes a fresh item's value into its grid item; true when what it shows changed.
bool UpdateProperty(CMFCPropertyGridProperty* p, const PropertyItem& item)
{
    // Comparing the formatted text before and after the update shows whether the display changed.
    // Colour and font items are compared by value in their own cases and return from there.
    const QString before = p->FormatProperty();
    const PropertyValues v = item.Values();
    switch (EditorOf(item.id)) {
    case Editor::Numeric:
    case Editor::LineStyle:
    case Editor::Arrow:
        p->SetValue(QVariant(v.value));
        break;
    case Editor::Colour:
        if (auto* colour = dynamic_cast<CMFCPropertyGridColorProperty*>(p)) {
            if (colour->GetColor() != COLORREF(v.value)) {
                colour->SetColor(COLORREF(v.value));
                return true;
            }
        }
        return false;
    case Editor::Font:
        if (auto* font = dynamic_cast<CMFCPropertyGridFontProperty*>(p)) {
            if (font->GetLogFont() != FontOf(item)) {
                font->SetLogFont(FontOf(item));
                return true;
            }
        }
        return false;
    case Editor::Combo:
        p->SetValue(QVariant(ClampedOption(item)));
        break;
    case Editor::EditDlg:
    case Editor::EditName:
        p->SetValue(QVariant(TextOf(item)));
        break;
    case Editor::Label:
        if (auto* label = dynamic_cast<CMFCPropertyGridPropertyLabel*>(p)) {
            const PropertyLabelItems labels = LabelsOf(item);
            const std::vector<int> items = LabelItemsOf(labels.typeId);
            // Only the ticks are renewed. The options are taken to be those that NewProperty added
            // for the same type.
            for (std::size_t k = 0; k < items.size(); ++k)
                label->SetTicked(int(k), HasLabelItem(items[k], labels.labelMix));
        }
        break;
    case Editor::Boolean:
        p->SetValue(QVariant(v.value != 0));
        break;
    }
    return p->FormatProperty() != before;
}

// Decides whether the shown rows can be updated in place. Rows are matched by position, so the
// same kinds in another order count as different, while changed names or values do not.
bool SameRowKinds(const std::vector<ResultRow>& a, const std::vector<ResultRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind)
            return false;
    return true;
}

// Works like SameRowKinds for coordinates. The number of vertices in a point list is not compared,
// because UpdateCoordinates limits the chosen vertex to the new count itself.
bool SamePointKinds(const std::vector<PointItem>& a, const std::vector<PointItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind)
            return false;
    return true;
}

// Comparing the variants also covers the type of the data: two items with different alternatives
// are unequal.
bool SamePropertyValues(const PropertyItem& a, const PropertyItem& b)
{
    return a.id == b.id && a.data == b.data;
}

// The object's change comes back here and replaces the shown details while the
// object still reads its argument: it is handed a copy.
void ApplyCopy(::Shape* shape, const PropertyItem& item)
{
    PropertyItem copy = item;
    shape->ApplyProperty(&copy);
}

void SetPointCopy(::Shape* shape, int index, const PointItem& point, int tag)
{
    // Copied for the same reason as in ApplyCopy: the argument lies in m_details.points, which a
    // notification can replace before SetPoint has returned.
    PointItem copy = point;
    shape->SetPoint(index, &copy, char(tag));
}

// Gives null both when no set is active and when the active set has no selection object. A set
// that is returned can still have an empty selection.
LayerSet* ActiveSetWithSelection()
{
    LayerSet* set = ActiveLayerSet();
    return set && set->selection ? set : nullptr;
}

} // namespace

// Order matters as well as content, because grid items refer to properties by index. A true result
// also means equal sizes, which callers rely on when they then compare the two lists element by
// element.
bool SamePropertyIds(const std::vector<PropertyItem>& a, const std::vector<PropertyItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id)
            return false;
    return true;
}

QString CPropertyList::PropertyName(int id)
{
    // The table is built on the first call and kept, so the titles are looked up once and stay as
    // they were at that moment.
    static const std::array<QString, kLastPropertyId + 1> names = [] {
        static constexpr std::pair<int, const char*> kKeys[] = {
            {PropertyId::MarkerSize, "ids_lsize"},
            {PropertyId::PenWidth, "ids_linewidth"},
            {PropertyId::PenColor, "ids_linecolor"},
            {PropertyId::PenStyle, "ids_linestyle"},
            {PropertyId::Fill, "ids_fill"},
            {PropertyId::FillColor, "ids_fillcolor"},
            {PropertyId::TextFont, "ids_font"},
            {PropertyId::TextColor, "ids_textcolor"},
            {PropertyId::TextAlign, "ids_textalign"},
            {PropertyId::TextFrame, "ids_lframe"},
            {PropertyId::AuxLine, "ids_mline"},
            {PropertyId::AuxLineWidth, "ids_mlinewidth"},
            {PropertyId::AuxLineColor, "ids_mlinecolor"},
            {PropertyId::AuxLineStyle, "ids_mlinestyle"},
            {PropertyId::Text, "ids_edittext"},
            {PropertyId::LabelItems, "ids_labeltype"},
            {PropertyId::ScalebarText, "ids_sheet5"},
            {PropertyId::BackgroundColor, "ids_lbkclr"},
            {PropertyId::NoBackground, "ids_ltrans"},
            {PropertyId::FontWeight, "ids_fontweight"},
            {PropertyId::Name, "ids_name"},
            {PropertyId::HeadStyle, "ids_arrow"},
            {PropertyId::Arrows, "ids_arrow"},
            {PropertyId::Rotation, "ids_rotate"},
            {PropertyId::LabelPos, "ids_labelpos"},
            {PropertyId::DiameterLine, "ids_circled"},
            {PropertyId::CenterCross, "ids_circlec"},
            {PropertyId::Crosses, "ids_showcp"},
            {PropertyId::Ticks, "ids_hsty"},
            {PropertyId::Midpoint, "ids_showmp"},
            {PropertyId::Cumulative, "ids_acum"},
            {PropertyId::AngleMarker, "ids_amarker"},
        };
        // An id that gets no entry here or among the composed titles below keeps an empty name.
        std::array<QString, kLastPropertyId + 1> out;
        for (const auto& [id, key] : kKeys)
            out[std::size_t(id)] = ::Text(key);
        // The two arrow ends and the scale bar's relative sizes have composed titles.
        const QString arrow = ::Text("ids_arrow");
        out[PropertyId::Arrow1] = arrow + QLatin1Char('1');
        out[PropertyId::Arrow2] = arrow + QLatin1Char('2');
        out[PropertyId::FontSizePercent] = ::Text("ids_fontsize") + QStringLiteral("(%)");
        out[PropertyId::PenWidthPercent] = ::Text("ids_linewidth") + QStringLiteral("(%)");
        return out;
    }();
    // The range is tested before the cast, since a negative id would turn into a huge index.
    return id >= 0 && id <= kLastPropertyId ? names[std::size_t(id)] : QString();
}

CPropertyList::CPropertyList(QWidget* parent) : MessageReceiver<CMFCPropertyGridCtrl>(parent)
{
    EnableHeaderCtrl(false, Text("ids_property"), Text("ids_value"));
    SetVSDotNetLook(true);
    // The four groups are permanent, and only their sub-items come and go. The other methods reach
    // them by position through Group, so this order has to match the k constants for appearance,
    // geometry, intensity and coordinates.
    for (const char* key : {"ids_appearance", "ids_geometry", "ids_intensity", "ids_coordinates"})
        AddProperty(new CMFCPropertyGridProperty(Text(key)));
    // Value edits are applied for a single shape only. While a group or a pair is shown m_shape is
    // null and the signal is ignored; a group's name is edited through OnMessage instead.
    connect(this, &CMFCPropertyGridCtrl::propertyChanged, this, [this](CMFCPropertyGridProperty* item) {
        if (m_shape)
            ApplyEdit(item);
    });
}

CPropertyList::~CPropertyList() = default;

// Removes the sub-items but keeps the top-level groups. With dropDetails the kept data goes too,
// so that no details of the previous selection remain behind an empty grid.
void CPropertyList::EmptyGroups(bool dropDetails)
{
    // An open in-place edit has to end before its item is removed below.
    EndEditItem(false);
    for (int g = 0; g < GetPropertyCount(); ++g)
        Group(g)->RemoveAllSubItems();
    if (dropDetails) {
        m_details = ShapeDetails();
        m_stats.clear();
    }
}

// Clears only the memory of what is shown, not the grid or m_details. The next UpdateFromSelection
// then finds nothing that matches the selection and builds the contents again.
void CPropertyList::ForgetShown()
{
    m_shape = nullptr;
    m_first = m_second = nullptr;
    m_group = ShapeGroup();
}

// Tests the cases in a fixed order: one shape, a complete measured group, any two shapes, and
// otherwise an empty pane. The group comes before the pair so that a measured group of two members
// shows its script results and not the pair measurement.
void CPropertyList::UpdateFromSelection()
{
    SetCurSel(nullptr);
    LayerSet* set = ActiveSetWithSelection();
    // This is a copy, so it stays valid even if the selection changes during the calls below.
    const std::vector<::Shape*> selected = set ? set->selection->selected : std::vector<::Shape*>();
    if (selected.size() == 1) {
        // The same shape is not built again, which keeps the existing items through repeated
        // selection notices. Its values are brought up to date by the other change codes.
        if (selected.front() != m_shape)
            ShowObject(selected.front());
        AdjustLayout();
        return;
    }
    if (!selected.empty() && selected.front()->layer) {
        const ShapeGroup* group = selected.front()->layer->FindGroupOf(selected.front());
        // Equal sizes plus every member being found mean the same set in any order. With members
        // A, B and C, a selection of C, A, B is the whole group, whereas A, B alone is not and
        // goes on to the pair case. Groups without a measurement id are never treated as whole.
        const bool whole = group && group->meaobjId && group->members.size() == selected.size()
            && std::all_of(group->members.begin(), group->members.end(), [&](::Shape* member) {
                   return std::find(selected.begin(), selected.end(), member) != selected.end();
               });
        if (whole) {
            // The member list is compared along with the id, so a group of the same type with
            // other members is built anew.
            if (!IsGroupShown() || m_group.meaobjId != group->meaobjId || m_group.members != group->members)
                ShowGroup(*group);
            AdjustLayout();
            return;
        }
    }
    if (selected.size() == 2) {
        // The order counts: selecting A then B and later B then A measures the pair again.
        if (selected[0] != m_first || selected[1] != m_second)
            ShowPair(selected[0], selected[1]);
        AdjustLayout();
        return;
    }
    EmptyGroups(true);
    ForgetShown();
    AdjustLayout();
}

void CPropertyList::ShowObject(::Shape* shape)
{
    EmptyGroups(true);
    ForgetShown();
    // Remembered before the details are read, so if GetDetails fails the pane stays empty but
    // later refreshes still address this shape.
    m_shape = shape;
    ShapeDetails details;
    details.flags = kDetailsProperties | kDetailsPoints | kDetailsRows;
    std::vector<QString> stats;
    // GetDetails writes the intensity texts through this pointer into the local vector.
    // KeepDetails later moves them into the member.
    details.stats = &stats;
    if (!shape->GetDetails(&details, false))
        return;
    KeepDetails(details, stats);
    AddPropertyItems();
    AddResultRows();
    AddIntensityTexts();
    AddCoordinateItems();
    AdjustLayout();
}

// Fills the parts requested in flags from m_group, which must be set beforehand. The name becomes
// a property, and each script definition of the group's type becomes a row. A group without
// members gets no rows.
void CPropertyList::BuildGroupDetails(ShapeDetails& details, int flags)
{
    details.flags = flags;
    if (details.WantsProperties()) {
        QString name;
        ShortenForDisplay(name, m_group.name, false);
        // The property shows the text from ShortenForDisplay, whereas EditName starts from
        // m_group.name itself.
        ShapeDetailsAddText(&details, PropertyId::Name, name);
    }
    // A row per script of the group's measurement type, run afresh.
    if (m_group.members.empty())
        return;
    // The group's members are of one set, whose tables define its type.
    const MeasureTableSet& tables = m_group.members.front()->Context().tables;
    const Meatype* type = FindMeatype(tables, m_group.meaobjId);
    if (!details.WantsRows() || !tables.LuaobjTable || !type)
        return;
    for (const Luaobj& definition : *tables.LuaobjTable) {
        // Types are compared by address, which works only because the type was looked up in the
        // same table set that the definitions come from.
        if (definition.measurementType != type)
            continue;
        const int key = ScriptColumnKey(definition);
        QString value;
        // The text is fetched only after the script has run successfully. If either step fails,
        // the row is still added with the not-available text, so the number of rows depends on the
        // definitions and not on their results.
        if (!EvaluateLuaObject(m_group, definition, key) || !CopyGroupScriptText(key, value, m_group))
            value = parlo_string(QStringLiteral("ids_na"));
        details.AddRow(LuaObjectDisplayName(definition), value, RowKind::Script);
    }
}

void CPropertyList::ShowGroup(const ShapeGroup& group)
{
    EmptyGroups(true);
    ForgetShown();
    // The pane keeps its own copy of the group, which UpdateFromSelection compares with the
    // layer's group later. It has to be complete before BuildGroupDetails runs, since that method
    // reads m_group.
    m_group.meaobjId = group.meaobjId;
    m_group.complete = group.complete;
    m_group.members = group.members;
    m_group.name = group.name;
    ShapeDetails details;
    BuildGroupDetails(details, kDetailsProperties | kDetailsRows);
    // Groups have no intensity texts. Passing an empty vector leaves m_stats empty to match the
    // empty intensity group.
    std::vector<QString> stats;
    KeepDetails(details, stats);
    AddPropertyItems();
    AddResultRows();
    AdjustLayout();
}

void CPropertyList::ShowPair(::Shape* first, ::Shape* second)
{
    EmptyGroups(true);
    ForgetShown();
    m_first = first;
    m_second = second;
    ShapeDetails details;
    details.flags = kDetailsRows;
    // When the two shapes cannot be measured the pane stays empty but the pair is remembered.
    // RefreshValues tries again on later changes, and RefreshResults then adds the rows because
    // their kinds differ from the empty list.
    if (MeasureTwoShapes(&details, first, second)) {
        std::vector<QString> stats;
        KeepDetails(details, stats);
        AddResultRows();
    }
    AdjustLayout();
}

// Takes over both arguments, which are left moved-from. The Add methods read m_details and
// m_stats, so they must be called after this one.
void CPropertyList::KeepDetails(ShapeDetails& fresh, std::vector<QString>& stats)
{
    m_details = std::move(fresh);
    m_stats = std::move(stats);
    // The moved details still point to the caller's local vector. Without this line the pointer
    // would dangle as soon as the caller returns.
    m_details.stats = &m_stats;
}

void CPropertyList::AddPropertyItems()
{
    CMFCPropertyGridProperty* group = Group(kAppearance);
    bool added = false;
    for (std::size_t j = 0; j < m_details.properties.size(); ++j) {
        const PropertyItem& item = m_details.properties[j];
        // A skipped property still uses up its index, so the position of an item in the grid can
        // differ from the index in its data word.
        if (item.id < 0 || item.id > kLastPropertyId)
            continue;
        // The data word joins the family bits with the index: the third property gets
        // kPropertyFamily | 2, and ApplyEdit separates the two again with kIndexMask.
        group->AddSubItem(NewProperty(item, kPropertyFamily | DWORD(j)));
        added = true;
    }
    if (added)
        group->Expand(true);
}

// Lists up to ten values, then an ellipsis entry if there are more, and finally three export
// entries. ApplyResultEdit works out where the export entries begin from the same counts, so both
// places must change together.
void CPropertyList::FillSegmentList(CMFCPropertyGridProperty* item, const ResultRow& row) const
{
    item->RemoveAllOptions();
    const bool lengths = row.kind == RowKind::SegmentLengths;
    const unsigned n = lengths ? row.owner->GetSegmentCount() : row.owner->GetVertexAngleCount();
    for (unsigned i = 0; i < std::min(n, 10u); ++i) {
        QString text;
        if (lengths)
            row.owner->FormatSegmentLengthAt(text, i);
        else
            row.owner->FormatVertexAngleAt(text, i);
        item->AddOption(text.left(127), false);
    }
    if (n > 10)
        item->AddOption(QStringLiteral("..."), false);
    for (const char* key : {"ids_expseglen0", "ids_expseglen1", "ids_expseglen2"})
        item->AddOption(Text(key), false);
    item->SetValue(QVariant(0));
}

void CPropertyList::AddResultRows()
{
    CMFCPropertyGridProperty* group = Group(kGeometry);
    for (std::size_t j = 0; j < m_details.rows.size(); ++j) {
        const ResultRow& row = m_details.rows[j];
        const DWORD data = kResultFamily | DWORD(j);
        // A list needs the owning shape to read its values from. A segment or angle row without an
        // owner is shown as plain text.
        if ((row.kind == RowKind::SegmentLengths || row.kind == RowKind::VertexAngles) && row.owner) {
            auto* list = new CMFCPropertyGridPropertySegment(row.name, data);
            FillSegmentList(list, row);
            group->AddSubItem(list);
        } else {
            auto* text = new CMFCPropertyGridProperty2(row.name, QVariant(row.value), QString(), data);
            // Results are computed, so the text cannot be edited. The segment lists stay editable
            // because picking an entry is how an export is started.
            text->AllowEdit(false);
            group->AddSubItem(text);
        }
    }
    if (!m_details.rows.empty())
        group->Expand(true);
}

// Names and values are matched by position, so m_stats must arrive in the order of kNames. Fewer
// values fill only the leading names, and values after the sixth are not shown.
void CPropertyList::AddIntensityTexts()
{
    static constexpr const char* kNames[6] = {"ids_count", "ids_mean",      "ids_min",
                                              "ids_max",   "ids_starddev", "ids_samstarddev"};
    CMFCPropertyGridProperty* group = Group(kIntensity);
    for (std::size_t i = 0; i < m_stats.size() && i < 6; ++i) {
        // These items share the family of the geometry rows. An edit signal from one would end in
        // ApplyResultEdit without effect, because the item is not a segment list.
        auto* text = new CMFCPropertyGridProperty2(Text(kNames[i]), QVariant(m_stats[i]), QString(),
                                                   kResultFamily | DWORD(i));
        text->AllowEdit(false);
        group->AddSubItem(text);
    }
    group->Expand(true);
}

// A single point gives two items, X and Y. A point list gives three: a vertex number, then the X
// and Y of that vertex, starting with vertex 1. UpdateCoordinates and ApplyCoordinateEdit find
// neighbouring items by this layout.
void CPropertyList::AddCoordinateItems()
{
    CMFCPropertyGridProperty* group = Group(kCoordinates);
    bool added = false;
    auto addInt = [group](const QString& name, int value, int tag, DWORD data) {
        auto* item = new CMFCPropertyGridProperty2(name, QVariant(value), QString(), data);
        // All items of one point carry the same index, so this tag is what tells X, Y and the
        // vertex number N apart when one is edited.
        item->m_coordTag = tag;
        group->AddSubItem(item);
    };
    for (std::size_t j = 0; j < m_details.points.size(); ++j) {
        const PointItem& point = m_details.points[j];
        const DWORD data = kCoordinateFamily | DWORD(j);
        if (point.kind == 0) {
            const bool labelled = !point.label.isEmpty();
            addInt(labelled ? point.label + QStringLiteral(".X") : QStringLiteral("X"), point.point.x(), 'X', data);
            addInt(labelled ? point.label + QStringLiteral(".Y") : QStringLiteral("Y"), point.point.y(), 'Y', data);
            added = true;
        } else if (!point.points.empty()) {
            addInt(Text("ids_lnum"), 1, 'N', data);
            addInt(QStringLiteral("X"), point.points.front().x(), 'X', data);
            addInt(QStringLiteral("Y"), point.points.front().y(), 'Y', data);
            added = true;
        }
    }
    if (added)
        group->Expand(true);
}

// --- Refreshing ------------------------------------------------------------------

void CPropertyList::UpdatePropertyValues(const ShapeDetails& fresh)
{
    CMFCPropertyGridProperty* group = Group(kAppearance);
    for (int i = 0; i < group->GetSubItemsCount(); ++i) {
        CMFCPropertyGridProperty* p = group->GetSubItem(i);
        // The index comes from the item and not from the loop, because AddPropertyItems may have
        // skipped properties before it.
        const std::size_t j = p->GetData() & kIndexMask;
        if (j < fresh.properties.size())
            UpdateProperty(p, fresh.properties[j]);
    }
}

// Compares the fresh rows with those in m_details, so it must run before m_details.rows is
// replaced. It also expects equal row kinds, since the existing items are reused.
void CPropertyList::UpdateResultRows(const ShapeDetails& fresh)
{
    CMFCPropertyGridProperty* group = Group(kGeometry);
    for (int i = 0; i < group->GetSubItemsCount(); ++i) {
        CMFCPropertyGridProperty* p = group->GetSubItem(i);
        const std::size_t j = p->GetData() & kIndexMask;
        if (j >= fresh.rows.size() || j >= m_details.rows.size())
            continue;
        const ResultRow& row = fresh.rows[j];
        const ResultRow& shown = m_details.rows[j];
        // Segment lists are always refilled, because their entries are read from the owner and a
        // comparison of the row's value would not reveal a change.
        if (shown.owner && row.owner) {
            if (p->GetName() != row.name)
                p->SetName(row.name);
            FillSegmentList(p, row);
        } else if (shown.value != row.value) {
            if (p->GetName() != row.name)
                p->SetName(row.name);
            p->SetValue(QVariant(row.value));
        }
    }
}

// Reads the new texts through fresh.stats, so the vector behind it must not have been moved away
// yet. A null pointer leaves the items as they are, and equal texts are not written again.
void CPropertyList::UpdateIntensityTexts(const ShapeDetails& fresh)
{
    CMFCPropertyGridProperty* group = Group(kIntensity);
    const std::vector<QString>* texts = fresh.stats;
    for (int i = 0; texts && i < group->GetSubItemsCount() && i < int(texts->size()); ++i) {
        CMFCPropertyGridProperty* p = group->GetSubItem(i);
        if (p->GetValue().toString() != (*texts)[std::size_t(i)])
            p->SetValue(QVariant((*texts)[std::size_t(i)]));
    }
}

// Walks the items in step with the points, advancing by two for a single point and by three for a
// list. A single point followed by a list uses items 0 and 1, then 2, 3 and 4. The points must
// therefore have the kinds the items were built from.
void CPropertyList::UpdateCoordinates(const ShapeDetails& fresh)
{
    CMFCPropertyGridProperty* group = Group(kCoordinates);
    int sub = 0;
    for (const PointItem& point : fresh.points) {
        if (point.kind == 0) {
            if (CMFCPropertyGridProperty* x = group->GetSubItem(sub))
                x->SetValue(QVariant(point.point.x()));
            if (CMFCPropertyGridProperty* y = group->GetSubItem(sub + 1))
                y->SetValue(QVariant(point.point.y()));
            sub += 2;
        } else if (!point.points.empty()) {
            CMFCPropertyGridProperty* number = group->GetSubItem(sub);
            if (!number)
                break;
            const int count = int(point.points.size());
            // Keeps the vertex the user was looking at where possible. If vertex 7 is shown and
            // the list shrinks to 5 points, vertex 5 is shown instead.
            const int n = std::clamp(number->GetValue().toInt(), 1, count);
            number->SetValue(QVariant(n));
            if (CMFCPropertyGridProperty* x = group->GetSubItem(sub + 1))
                x->SetValue(QVariant(point.points[std::size_t(n - 1)].x()));
            if (CMFCPropertyGridProperty* y = group->GetSubItem(sub + 2))
                y->SetValue(QVariant(point.points[std::size_t(n - 1)].y()));
            sub += 3;
        }
    }
}

// Reads the measured values again for whichever of the three modes is active. The keep argument is
// passed on to the shape's GetDetails; a group or a pair is simply measured again.
void CPropertyList::RefreshValues(int keep)
{
    if (m_shape) {
        ShapeDetails fresh;
        fresh.flags = kDetailsPoints | kDetailsRows;
        std::vector<QString> stats;
        fresh.stats = &stats;
        if (!m_shape->GetDetails(&fresh, keep != 0))
            return;
        bool rebuilt = false;
        // The properties are not re-read here: keep the shown ones.
        fresh.properties = std::move(m_details.properties);
        // These three comparisons have to be made while m_details and m_stats still hold what is
        // on screen.
        const bool pointsChanged = !SamePointKinds(fresh.points, m_details.points);
        const bool rowsChanged = !SameRowKinds(fresh.rows, m_details.rows);
        const bool statsChanged = stats.size() != m_stats.size();
        // Parts with an unchanged structure are updated in place, which leaves their items and the
        // chosen vertex number alone. This comes before KeepDetails because UpdateResultRows needs
        // the old rows for comparison.
        if (!pointsChanged)
            UpdateCoordinates(fresh);
        if (!rowsChanged)
            UpdateResultRows(fresh);
        if (!statsChanged)
            UpdateIntensityTexts(fresh);
        // From here on m_details holds the new data, which the Add methods below use to rebuild
        // the parts whose structure changed.
        KeepDetails(fresh, stats);
        if (pointsChanged) {
            Group(kCoordinates)->RemoveAllSubItems();
            AddCoordinateItems();
            rebuilt = true;
        }
        if (rowsChanged) {
            Group(kGeometry)->RemoveAllSubItems();
            AddResultRows();
            rebuilt = true;
        }
        if (statsChanged) {
            Group(kIntensity)->RemoveAllSubItems();
            AddIntensityTexts();
            rebuilt = true;
        }
        if (rebuilt)
            AdjustLayout();
        else
            RedrawAll();
        return;
    }
    if (IsGroupShown()) {
        ShapeDetails fresh;
        BuildGroupDetails(fresh, kDetailsRows);
        RefreshResults(fresh);
        return;
    }
    if (m_first && m_second) {
        ShapeDetails fresh;
        fresh.flags = kDetailsRows;
        if (MeasureTwoShapes(&fresh, m_first, m_second))
            RefreshResults(fresh);
    }
}

// Takes over only the rows; the properties, points and intensity texts in m_details stay. In-place
// updates run before the move and a rebuild runs after it, for the same reason as in
// RefreshValues.
void CPropertyList::RefreshResults(ShapeDetails& fresh)
{
    const bool changed = !SameRowKinds(fresh.rows, m_details.rows);
    if (!changed)
        UpdateResultRows(fresh);
    m_details.rows = std::move(fresh.rows);
    if (changed) {
        Group(kGeometry)->RemoveAllSubItems();
        AddResultRows();
        AdjustLayout();
    } else {
        RedrawAll();
    }
}

void CPropertyList::RefreshProperties()
{
    // For a scale bar the properties are read again instead of the rows. Other shapes have only
    // their rows renewed here.
    if (m_shape && m_shape->GetTypeId() == ShapeTypeId::Scalebar) {
        ShapeDetails fresh;
        fresh.flags = kDetailsProperties;
        if (!m_shape->GetDetails(&fresh, false))
            return;
        // Different ids mean that the indices in the item data no longer fit, so the appearance
        // group is rebuilt. Equal ids also guarantee equal sizes for the comparison loop below.
        if (!SamePropertyIds(fresh.properties, m_details.properties)) {
            m_details.properties = std::move(fresh.properties);
            Group(kAppearance)->RemoveAllSubItems();
            AddPropertyItems();
            AdjustLayout();
            return;
        }
        bool differ = false;
        for (std::size_t j = 0; j < fresh.properties.size(); ++j)
            differ = differ || !SamePropertyValues(fresh.properties[j], m_details.properties[j]);
        if (!differ)
            return;
        UpdatePropertyValues(fresh);
        m_details.properties = std::move(fresh.properties);
        RedrawAll();
        return;
    }
    if (m_shape) {
        ShapeDetails fresh;
        fresh.flags = kDetailsRows;
        std::vector<QString> stats;
        // The texts collected here are dropped, because RefreshResults uses only the rows.
        fresh.stats = &stats;
        if (!m_shape->GetDetails(&fresh, false))
            return;
        RefreshResults(fresh);
        return;
    }
    RefreshValues(1);
}

// Sorts the changes by how much they can affect: a changed selection or set of objects can replace
// the whole contents, unit changes renew the formatted results, and property changes renew only
// the appearance values.
void CPropertyList::OnMeasureChange(int code, const void* detail)
{
    switch (code) {
    case MC_CLEARED:
    case MC_CREATED:
    case MC_LOADED:
    case MC_LAYERS_CLEARED:
    case MC_LAYER_ADDED:
    case MC_LAYER_REMOVED:
    case MC_CURRENT_LAYER:
    case MC_OBJECT_ADDED:
    case MC_OBJECT_REMOVED:
    case MC_SELECTION:
    case MC_MEAOBJ_DONE:
        UpdateFromSelection();
        break;
    case MC_RESOLUTION:
    case MC_UNIT_TABLE:
    case MC_UNIT:
    case MC_ANGLE_UNIT:
    case MC_DECIMALS:
        RefreshProperties();
        break;
    case MC_RESULTS: {
        const auto* info = static_cast<const MeasureChangeInfo*>(detail);
        // Without accompanying information the refresh runs as if the flag were 1.
        RefreshValues(info ? std::uint8_t(info->flag) : 1);
        break;
    }
    case MC_OFFSET:
    case MC_VALUES:
        RefreshValues(1);
        break;
    case MC_PROPERTY:
    case MC_LABELS:
        if (m_shape) {
            ShapeDetails fresh;
            fresh.flags = kDetailsProperties;
            if (!m_shape->GetDetails(&fresh, false))
                break;
            // New ids wait for the next selection change; only values are taken.
            if (!SamePropertyIds(fresh.properties, m_details.properties))
                break;
            bool differ = false;
            for (std::size_t j = 0; j < fresh.properties.size(); ++j)
                differ = differ || !SamePropertyValues(fresh.properties[j], m_details.properties[j]);
            // After an edit made in this pane m_details already holds the new value, so the
            // notification it causes ends here unless the shape stored something else.
            if (!differ)
                break;
            UpdatePropertyValues(fresh);
            m_details.properties = std::move(fresh.properties);
            RedrawAll();
        } else if (IsGroupShown() && !m_group.members.empty()) {
            ShapeDetails fresh;
            BuildGroupDetails(fresh, kDetailsProperties);
            UpdatePropertyValues(fresh);
            m_details.properties = std::move(fresh.properties);
            RedrawAll();
        }
        break;
    case MC_ANGLE_DISPLAY:
        // The selection itself has not changed, so the shown object must be forgotten first;
        // otherwise UpdateFromSelection would find it already displayed and do nothing.
        ForgetShown();
        UpdateFromSelection();
        break;
    case MC_IMAGE:
        RefreshProperties();
        if (m_shape) {
            ShapeDetails fresh;
            fresh.flags = kDetailsRows;
            std::vector<QString> stats;
            fresh.stats = &stats;
            if (!m_shape->GetDetails(&fresh, false))
                break;
            // A different number of texts needs new items, while an equal number is updated in
            // place only if some text differs.
            if (stats.size() != m_stats.size()) {
                m_stats = std::move(stats);
                Group(kIntensity)->RemoveAllSubItems();
                AddIntensityTexts();
                AdjustLayout();
            } else if (stats != m_stats) {
                // Must come before the move below, because fresh.stats points to the local vector
                // that is about to be emptied.
                UpdateIntensityTexts(fresh);
                m_stats = std::move(stats);
                RedrawAll();
            }
        }
        break;
    default:
        break;
    }
}

// --- Edits -------------------------------------------------------------------------

void CPropertyList::ApplyEdit(CMFCPropertyGridProperty* item)
{
    if (!item || !m_shape)
        return;
    const DWORD data = item->GetData();
    const int index = int(data & kIndexMask);
    // The bits outside kIndexMask name the family, and the index then refers to the properties,
    // points or rows of m_details accordingly.
    switch (data & ~kIndexMask) {
    case kPropertyFamily:
        ApplyPropertyEdit(item, index);
        break;
    case kCoordinateFamily:
        ApplyCoordinateEdit(item, index);
        break;
    case kResultFamily:
        ApplyResultEdit(item, index);
        break;
    default:
        break;
    }
}

// Each case compares the edited value with the stored one, stores a real change in m_details and
// then hands a copy to the shape. ApplyCopy can lead to m_details being replaced, so the property
// reference must not be used after it.
void CPropertyList::ApplyPropertyEdit(CMFCPropertyGridProperty* item, int index)
{
    if (index >= int(m_details.properties.size()))
        return;
    PropertyItem& property = m_details.properties[std::size_t(index)];
    if (property.id < 0 || property.id > kLastPropertyId)
        return;
    ::Shape* shape = m_shape;
    const PropertyValues bounds = property.Values();
    const int lo = std::min(bounds.second, bounds.third);
    const int hi = std::max(bounds.second, bounds.third);
    switch (EditorOf(property.id)) {
    case Editor::Numeric:
    case Editor::LineStyle:
    case Editor::Arrow: {
        const int edited = item->GetValue().toInt();
        const int v = std::clamp(edited, lo, hi);
        // A value outside the limits is corrected in the grid as well: with limits 1 and 10, an
        // entry of 50 is shown as 10. The shape is told only if the corrected value differs from
        // the stored one.
        if (v != edited) {
            item->SetValue(QVariant(v));
            RedrawAll();
        }
        if (v != bounds.value) {
            SetValues(property, v);
            ApplyCopy(shape, property);
        }
        break;
    }
    case Editor::Colour:
        if (auto* colour = dynamic_cast<CMFCPropertyGridColorProperty*>(item)) {
            // The automatic choice is a marker and not a colour, so it is replaced by the actual
            // colour behind the button before it is compared and stored.
            const COLORREF c = colour->GetColor() == kAutomaticColor ? colour->AutomaticColor() : colour->GetColor();
            if (int(c) != bounds.value) {
                SetValues(property, int(c));
                ApplyCopy(shape, property);
            }
        }
        break;
    case Editor::Font:
        if (auto* font = dynamic_cast<CMFCPropertyGridFontProperty*>(item)) {
            if (font->GetLogFont() != FontOf(property)) {
                LogFontRecord record;
                record.bytes = font->GetLogFont();
                property.data = record;
                ApplyCopy(shape, property);
            }
        }
        break;
    case Editor::Combo:
        if (auto* combo = dynamic_cast<CMFCPropertyGridPropertyCombo*>(item)) {
            int selection = combo->GetCurSel();
            // Without a current list selection the option is looked up from the item's value.
            if (selection < 0)
                selection = combo->FindValueIndex();
            // Handled apart because the limits do not apply to this property. The low byte is
            // taken, as ClampedOption does when showing it.
            if (property.id == PropertyId::LabelPos) {
                const int v = selection & 0xFF;
                if (v != bounds.value) {
                    SetValues(property, v);
                    ApplyCopy(shape, property);
                }
                break;
            }
            const int v = std::clamp(selection, lo, hi);
            if (v != selection) {
                combo->SetValue(QVariant(v));
                RedrawAll();
            }
            if (v != bounds.value) {
                SetValues(property, v);
                ApplyCopy(shape, property);
            }
        }
        break;
    case Editor::Label:
        if (auto* label = dynamic_cast<CMFCPropertyGridPropertyLabel*>(item)) {
            PropertyLabelItems labels = LabelsOf(property);
            const std::vector<int> items = LabelItemsOf(labels.typeId);
            // The ticks are positions in the list, but the bits are item ids. With items 3, 5 and
            // 9 and ticks at positions 0 and 2, bits 3 and 9 are set, which gives 8 + 512 = 520.
            // Ids must stay below 64 for the shift to be defined.
            std::uint64_t mask = 0;
            for (int k : label->Ticked())
                if (k >= 0 && k < int(items.size()))
                    mask |= std::uint64_t(1) << items[std::size_t(k)];
            // The mask is adjusted for the type before the comparison, so that ticks without
            // effect on it do not count as a change.
            MaskLabelItems(mask, labels.typeId);
            if (mask != labels.labelMix) {
                labels.labelMix = mask;
                property.data = labels;
                ApplyCopy(shape, property);
            }
        }
        break;
    // Nothing to do here: these edits arrive as messages in OnMessage.
    case Editor::EditDlg:
    case Editor::EditName:
        break;
    case Editor::Boolean: {
        const bool v = item->GetValue().toBool();
        // Compared as truth values, so a stored non-zero value other than 1 is not rewritten while
        // the switch stays on.
        if (v != (bounds.value != 0)) {
            SetValues(property, v ? 1 : 0);
            ApplyCopy(shape, property);
        }
        break;
    }
    }
}

void CPropertyList::ApplyCoordinateEdit(CMFCPropertyGridProperty* item, int index)
{
    if (index >= int(m_details.points.size()))
        return;
    auto* tagged = dynamic_cast<CMFCPropertyGridProperty2*>(item);
    if (!tagged)
        return;
    PointItem& point = m_details.points[std::size_t(index)];
    LayerSet* set = m_shape->Set();
    const ShapeRect image = set ? set->imageRect : ShapeRect{};
    const int edited = item->GetValue().toInt();
    const int tag = tagged->m_coordTag;
    CMFCPropertyGridProperty* group = Group(kCoordinates);
    // The position within the group is needed to reach the neighbouring items of a point list,
    // whose vertex number, X and Y stand next to each other.
    int position = -1;
    for (int i = 0; i < group->GetSubItemsCount(); ++i)
        if (group->GetSubItem(i) == item)
            position = i;
    // Writes the value back only when limiting has changed it, so a valid entry causes no extra
    // update.
    auto showBack = [&](int value) {
        if (value != edited) {
            item->SetValue(QVariant(value));
            RedrawAll();
        }
    };
    if (point.kind == 0) {
        if (tag != 'X' && tag != 'Y')
            return;
        // The coordinate is kept within the image: with a left edge of 0 and a right edge of 1023,
        // an entry of 2000 becomes 1023. The upper bound is never taken below the lower one, which
        // std::clamp requires.
        const int c = tag == 'X' ? std::clamp(edited, image.left, std::max(image.left, image.right))
                                 : std::clamp(edited, image.top, std::max(image.top, image.bottom));
        // Refers directly into m_details, so storing the value also updates the point that is then
        // copied for the shape. It must not be used after SetPointCopy.
        int& stored = tag == 'X' ? point.point.rx() : point.point.ry();
        ::Shape* shape = m_shape;
        showBack(c);
        if (c != stored) {
            stored = c;
            SetPointCopy(shape, index, point, tag);
        }
        return;
    }
    const int count = int(point.points.size());
    // Changing the vertex number only selects which vertex the X and Y items show; the shape is
    // not modified.
    if (tag == 'N') {
        const int n = std::clamp(edited, 1, std::max(1, count));
        showBack(n);
        if (count > 0) {
            if (CMFCPropertyGridProperty* x = group->GetSubItem(position + 1))
                x->SetValue(QVariant(point.points[std::size_t(n - 1)].x()));
            if (CMFCPropertyGridProperty* y = group->GetSubItem(position + 2))
                y->SetValue(QVariant(point.points[std::size_t(n - 1)].y()));
            RedrawAll();
        }
        return;
    }
    if (tag != 'X' && tag != 'Y')
        return;
    // The number item stands one place before X and two places before Y.
    CMFCPropertyGridProperty* numberItem = group->GetSubItem(position - (tag == 'X' ? 1 : 2));
    const int n = numberItem ? numberItem->GetValue().toInt() : 0;
    // Also catches a missing number item, which was given the value 0 above, and a number beyond
    // the current vertex count.
    if (n < 1 || n > count)
        return;
    int c = edited;
    if (tag == 'X')
        m_shape->ClampXToImage(c);
    else
        c = std::clamp(c, image.top, std::max(image.top, image.bottom));
    QPoint& stored = point.points[std::size_t(n - 1)];
    int& coordinate = tag == 'X' ? stored.rx() : stored.ry();
    ::Shape* shape = m_shape;
    showBack(c);
    if (c != coordinate) {
        coordinate = c;
        SetPointCopy(shape, index, point, tag);
    }
}

void CPropertyList::ApplyResultEdit(CMFCPropertyGridProperty* item, int index)
{
    if (index >= int(m_details.rows.size()))
        return;
    const ResultRow& row = m_details.rows[std::size_t(index)];
    auto* list = dynamic_cast<CMFCPropertyGridPropertySegment*>(item);
    if (!list || !row.owner || (row.kind != RowKind::SegmentLengths && row.kind != RowKind::VertexAngles))
        return;
    const bool lengths = row.kind == RowKind::SegmentLengths;
    // Index of the first export entry. With 4 values it is 4, right after them. With 25 values the
    // list holds ten values and the ellipsis, so it is 11, which is where the limit comes from.
    const int d = int(std::min(lengths ? row.owner->GetSegmentCount() : row.owner->GetVertexAngleCount(), 11u));
    int e = list->GetCurSel();
    if (e < 0)
        e = list->FindValueIndex();
    ::Shape* owner = row.owner;
    // The list always goes back to its first entry; only the export entries act.
    list->SetValue(QVariant(0));
    RedrawAll();
    // The difference is the export choice from 0 to 2: with 25 values, picking entry 12 gives
    // choice 1. Picking a value or the ellipsis gives an index below d and has no effect.
    if (e >= d && e - d <= 2)
        ExportSegmentTable(*owner, lengths, e - d, m_csvExportChooser);
}

// --- Edit dialogs ------------------------------------------------------------------

LRESULT CPropertyList::OnMessage(Message& m)
{
    if (m.id == PropertyEditDlgMessage()) {
        // Only a single shape has a dialog of its own, so the message is ignored for a group or a
        // pair.
        if (m_shape)
            m_shape->EditWithDialog();
        return 0;
    }
    if (m.id == PropertyEditNameMessage()) {
        EditName();
        return 0;
    }
    return 0;
}

void CPropertyList::EditName()
{
    if (m_shape) {
        LayerSet* set = m_shape->Set();
        CLayerNameDlg dialog(CLayerNameDlg::ModePlainName, m_shape->layer, set ? set->ownerWindow : window());
        dialog.text = m_shape->name;
        if (dialog.DoModal() != IDOK || dialog.text == m_shape->name)
            return;
        // The dialog may have outlived the object's selection; ask again.
        if (!m_shape)
            return;
        // The name is cut to the dialog's limit before it is stored, and the layer is told before
        // the general notification goes out.
        m_shape->SetName(dialog.text.left(CLayerNameDlg::kMaxChars));
        if (m_shape->layer)
            m_shape->layer->OnShapeChanged(m_shape);
        m_shape->NotifyChange(MC_LABELS);
        return;
    }
    if (!IsGroupShown() || m_group.members.empty())
        return;
    CLayer* layer = m_group.members.front()->layer;
    LayerSet* set = m_group.members.front()->Set();
    CLayerNameDlg dialog(CLayerNameDlg::ModePlainName, layer, set ? set->ownerWindow : window());
    dialog.text = m_group.name;
    if (dialog.DoModal() != IDOK || dialog.text == m_group.name || !IsGroupShown())
        return;
    // m_group is the pane's copy, so the layer's group has to be renamed separately below. The
    // copy must have the new name before MC_LABELS is sent, since BuildGroupDetails reads it to
    // renew the name item.
    m_group.name = dialog.text.left(CLayerNameDlg::kMaxChars);
    if (layer) {
        for (ShapeGroup& group : layer->groups) {
            // The layer's group is recognised by an identical member list, including the order,
            // and the search stops at the first match.
            if (group.members == m_group.members) {
                group.name = m_group.name;
                break;
            }
        }
    }
    if (set && set->changeCallback)
        set->changeCallback(set->ownerWindow);
    NotifyMeasurementChange(set, MC_LABELS, nullptr);
}
