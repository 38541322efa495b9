/*
 * Shows the object defaults as a property grid, one group per object type, and writes edits back
 * to the context. A table of group and item specs, built once, drives the work: filling the grid,
 * reading it on Apply and setting the values of the Defaults command. These steps find grid items
 * by position, so they must all count in the same order: label items, then the items of the spec,
 * then the name prefix. The Defaults command changes the grid alone; the record in the context
 * changes on Apply. A name prefix is checked on Apply, and a bad one stops it.
 */
#include "measure/settings/PropPage.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/ShapeTypes.h"
#include "measure/objects/Text.h"
#include "measure/panes/PropertyGridItems.h"
#include "measure/panes/PropertyList.h"
#include "measure/settings/MeasurementModule.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Red goes into the lowest byte and blue into the third, so Rgb(0, 62, 255) is 0xFF3E00.
constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r | (g << 8) | (b << 16)); }
constexpr COLORREF kFillAutomatic = Rgb(192, 192, 192);

// What an item edits and how Apply takes it over.
enum class Kind {
    LabelItems,
    LabelPosition,
    Width,       // spin 0-8
    PointSize,   // spin 2-16
    Colour,
    PenStyle,
    Switch,      // boolean
    Arrow,       // clamped to 0..max
    ArrowByte,   // the low byte, above max gives max
    WidthPercent,    // 25-400, signed
    FontPercent,     // 25-400, unsigned
    Choice,      // combo of the given options, index clamped to 0..max
    Font,
};

// One number of the defaults record, read and written through accessors so that
// one table covers fields of every width.
struct Field
{
    // Both functions take the record as an argument and hold no pointer into it. 64 bits are wide
    // enough for a label-item mask; one with its top bit set passes through as a negative number
    // and is cast back. A Field may be empty, so `get` has to be tested where that can happen.
    std::function<std::int64_t(const ObjectDefaultsRecord&)> get;
    std::function<void(ObjectDefaultsRecord&, std::int64_t)> set;
};

// Captures two member pointers by value, the part of the record and the field in it. The write
// casts to the field's own type, so the range has to be ensured before `set` is called.
template <class R, class T>
Field Member(R ObjectDefaultsRecord::*record, T R::*member)
{
    return {[=](const ObjectDefaultsRecord& d) { return std::int64_t((d.*record).*member); },
            [=](ObjectDefaultsRecord& d, std::int64_t v) { (d.*record).*member = T(v); }};
}

template <class R>
Field PenStyle(R ObjectDefaultsRecord::*record, LogPen R::*pen)
{
    return {[=](const ObjectDefaultsRecord& d) { return std::int64_t(((d.*record).*pen).style); },
            [=](ObjectDefaultsRecord& d, std::int64_t v) { ((d.*record).*pen).style = std::uint32_t(v); }};
}

template <class R>
Field PenWidth(R ObjectDefaultsRecord::*record, LogPen R::*pen)
{
    // Only x of the width point is used; setting it leaves y alone.
    return {[=](const ObjectDefaultsRecord& d) { return std::int64_t(((d.*record).*pen).width.x()); },
            [=](ObjectDefaultsRecord& d, std::int64_t v) { ((d.*record).*pen).width.setX(int(v)); }};
}

template <class R>
Field PenColour(R ObjectDefaultsRecord::*record, LogPen R::*pen)
{
    return {[=](const ObjectDefaultsRecord& d) { return std::int64_t(((d.*record).*pen).color); },
            [=](ObjectDefaultsRecord& d, std::int64_t v) { ((d.*record).*pen).color = COLORREF(v); }};
}

template <class R>
Field BrushColour(R ObjectDefaultsRecord::*record)
{
    return {[=](const ObjectDefaultsRecord& d) { return std::int64_t((d.*record).logbrush.color); },
            [=](ObjectDefaultsRecord& d, std::int64_t v) { (d.*record).logbrush.color = COLORREF(v); }};
}

// One row below a group. `propertyId` selects the shown name, `kind` decides which grid item is
// made and how it is read, and `field` says where the number lives.
struct ItemSpec
{
    // The defaulted arguments let the table leave out what a kind does not use. In order they are
    // the Defaults value, the last index, the arrow class and the options.
    ItemSpec(Kind kind_, int propertyId_, Field field_, std::int64_t builtIn_ = 0, int max_ = 0, int arrowClass_ = 0,
             QStringList options_ = {})
        : kind(kind_), propertyId(propertyId_), field(std::move(field_)), builtIn(builtIn_), max(max_),
          arrowClass(arrowClass_), options(std::move(options_))
    {
    }

    Kind kind;
    int propertyId;
    Field field;
    std::int64_t builtIn; // the Defaults command's value (colours: the automatic colour)
    int max;              // arrows and choices: the last index
    int arrowClass;
    QStringList options;  // choices
};

// One object type on the page. The table fills rows by position, so the order of these members
// must not change without changing the rows as well.
struct GroupSpec
{
    const char* titleKey;
    const char* subtitleKey = nullptr;
    int typeId = -1;                 // label items offered; -1: no label-items item
    std::uint64_t defaultLabels = 0; // the items the Defaults command ticks
    COLORREF automatic = 0;
    int slot = 0;                    // name-prefix slot; 0: no name-prefix item
    Field labelMix;
    std::vector<ItemSpec> items;     // between the label items and the name prefix
};

// Adds width, colour and style. `mid` switches to the names 13 to 15 of the middle line in place
// of 1 to 3, and `style` is the pen style set by the Defaults command.
template <class R>
void AddPen(std::vector<ItemSpec>& items, R ObjectDefaultsRecord::*record, LogPen R::*pen, COLORREF automatic,
            bool mid = false, int style = 0)
{
    items.push_back({Kind::Width, mid ? 13 : 1, PenWidth(record, pen), 0});
    items.push_back({Kind::Colour, mid ? 14 : 2, PenColour(record, pen), std::int64_t(automatic)});
    items.push_back({Kind::PenStyle, mid ? 15 : 3, PenStyle(record, pen), style});
}

// Width, colour, style: the common pen of a group.
template <class R>
std::vector<ItemSpec> Pen(R ObjectDefaultsRecord::*record, COLORREF automatic)
{
    std::vector<ItemSpec> items;
    AddPen(items, record, &R::logpen, automatic);
    return items;
}

// Adds the fill switch, off by default, and then the fill colour.
template <class R>
void AddFill(std::vector<ItemSpec>& items, R ObjectDefaultsRecord::*record)
{
    items.push_back({Kind::Switch, 4, Member(record, &R::bBrush), 0});
    items.push_back({Kind::Colour, 5, BrushColour(record), std::int64_t(kFillAutomatic)});
}

// The middle (auxiliary) line of the parallel and perpendicular groups.
void AddMiddleLine(std::vector<ItemSpec>& items, Line2Defaults ObjectDefaultsRecord::*record, COLORREF automatic)
{
    // The Defaults command turns the middle line on and gives it pen style 2, in the same colour
    // as the main line.
    items.push_back({Kind::Switch, 12, Member(record, &Line2Defaults::bPenX), 1});
    AddPen(items, record, &Line2Defaults::logpenx, automatic, true, 2);
}

// For types that have a label-item mask. Groups without one are written out directly, with type -1
// and an empty field.
template <class R>
GroupSpec Group(const char* title, const char* subtitle, int typeId, std::uint64_t labels, COLORREF automatic,
                int slot, R ObjectDefaultsRecord::*record, std::vector<ItemSpec> items)
{
    return {title, subtitle, typeId, labels, automatic, slot, Member(record, &R::labelMix), std::move(items)};
}

template <class R>
std::vector<ItemSpec> WithPosition(R ObjectDefaultsRecord::*record, std::vector<ItemSpec> pen)
{
    // Goes to the front because ReadLabelPosition expects it at sub-item 1, directly after the
    // label items.
    pen.insert(pen.begin(), ItemSpec{Kind::LabelPosition, 28, Member(record, &R::labelpos), 0});
    return pen;
}

QString DegreeText(int degrees) { return QStringLiteral("%1%2").arg(degrees).arg(Text(u"ids_anglesym1")); }

// A row's place in this list is its group number and also its place in the grid. The page indexes
// the list up to kGroupCount without a check, so that constant must not be larger than the number
// of rows.
std::vector<GroupSpec> BuildGroupSpecs()
{
    using D = ObjectDefaultsRecord;
    std::vector<GroupSpec> g;

    const COLORREF pointColour = Rgb(0, 62, 255);
    // The pen row is missing here because a point offers a size and a colour, not a line width or
    // style.
    g.push_back(Group("ids_point", nullptr, 0, 0x2, pointColour, 1, &D::point,
                      {{Kind::PointSize, 0, Member(&D::point, &PointDefaults::len), 8},
                       {Kind::Colour, 2, PenColour(&D::point, &PointDefaults::logpen), std::int64_t(pointColour)}}));

    const COLORREF red = Rgb(255, 0, 0);
    {
        std::vector<ItemSpec> items = WithPosition(&D::line, Pen(&D::line, red));
        // The last three numbers are the Defaults value 0, the highest style 5 and the arrow class
        // 0.
        items.push_back({Kind::Arrow, 6, Member(&D::line, &LineDefaults::arrow1), 0, 5, 0});
        items.push_back({Kind::Arrow, 7, Member(&D::line, &LineDefaults::arrow2), 0, 5, 0});
        items.push_back({Kind::Switch, 33, Member(&D::line, &LineDefaults::midpoint), 0});
        items.push_back({Kind::Switch, 12, Member(&D::line, &LineDefaults::auxiliary), 0});
        g.push_back(Group("ids_line", nullptr, 2, 0x4, red, 3, &D::line, std::move(items)));
    }
    {
        std::vector<ItemSpec> items = Pen(&D::line3p, red);
        // One setting covers both ends, with styles 0 to 2 and its own arrow class.
        items.push_back({Kind::Arrow, 25, Member(&D::line3p, &Line3pDefaults::arrow), 0, 2, 2});
        g.push_back(Group("ids_line3p", nullptr, 2, 0x4, red, 18, &D::line3p, std::move(items)));
    }
    g.push_back(Group("ids_line", "ids_multicon", 19, 0x2000, red, 24, &D::lineMulti,
                      WithPosition(&D::lineMulti, Pen(&D::lineMulti, red))));
    g.push_back(Group("ids_line3", nullptr, 27, 0x10, Rgb(255, 0, 128), 25, &D::parallel3,
                      Pen(&D::parallel3, Rgb(255, 0, 128))));

    // Adds a group with a main pen followed by a middle line. The cumulative switch, where wanted,
    // comes last, so the positions before it are the same for all these types.
    const auto line2 = [&](const char* title, int typeId, std::uint64_t labels, COLORREF colour, int slot,
                           Line2Defaults D::*record, bool cumulative) {
        std::vector<ItemSpec> items = Pen(record, colour);
        AddMiddleLine(items, record, colour);
        if (cumulative)
            items.push_back({Kind::Switch, 34, Member(record, &Line2Defaults::cumulative), 0});
        g.push_back(Group(title, nullptr, typeId, labels, colour, slot, record, std::move(items)));
    };
    line2("ids_line2", 8, 0x10, Rgb(255, 0, 192), 7, &D::parallel, false);
    line2("ids_line4", 14, 0x10, Rgb(128, 0, 128), 19, &D::parallel4, false);
    // 0x300000 ticks the label items 20 and 21; the similar group below uses 0x300004, which adds
    // item 2.
    line2("ids_linea", 25, 0x300000, Rgb(128, 0, 128), 20, &D::parallelAny, true);
    line2("ids_vertical", 9, 0x4, Rgb(0, 128, 0), 8, &D::vertical, false);
    line2("ids_verany", 28, 0x300004, Rgb(0, 128, 0), 26, &D::verticalAny, false);

    const COLORREF yellow = Rgb(255, 255, 0);
    {
        std::vector<ItemSpec> items = Pen(&D::angle, yellow);
        items.push_back({Kind::Switch, 35, Member(&D::angle, &AngleDefaults::marker), 0});
        g.push_back(Group("ids_angle3p", nullptr, 1, 0x100, yellow, 2, &D::angle, std::move(items)));
    }
    {
        std::vector<ItemSpec> items = Pen(&D::angle4p, yellow);
        // Unlike the arrows of the lines, this one is cut to its low byte before it is limited to
        // 2, the same rule that the stored value gets.
        items.push_back({Kind::ArrowByte, 25, Member(&D::angle4p, &AngleDefaults::arrow), 0, 2, 2});
        items.push_back({Kind::Switch, 35, Member(&D::angle4p, &AngleDefaults::marker), 0});
        g.push_back(Group("ids_angle4p", nullptr, 1, 0x100, yellow, 21, &D::angle4p, std::move(items)));
    }

    // Adds a group with a pen followed by a fill, for shapes that need nothing else.
    const auto filled = [&](const char* title, int typeId, std::uint64_t labels, COLORREF colour, int slot,
                            FilledShapeDefaults D::*record) {
        std::vector<ItemSpec> items = Pen(record, colour);
        AddFill(items, record);
        g.push_back(Group(title, nullptr, typeId, labels, colour, slot, record, std::move(items)));
    };
    filled("ids_rect", 3, 0x200, Rgb(0, 80, 128), 4, &D::rectangle);
    {
        const COLORREF colour = Rgb(192, 192, 0);
        // The longest mixed group: position, three pen rows, two fill rows and two switches make 8
        // items.
        std::vector<ItemSpec> items = WithPosition(&D::circle, Pen(&D::circle, colour));
        AddFill(items, &D::circle);
        items.push_back({Kind::Switch, 29, Member(&D::circle, &CircleDefaults::bDiameter), 1});
        items.push_back({Kind::Switch, 30, Member(&D::circle, &CircleDefaults::bCenter), 0});
        g.push_back(Group("ids_circle", nullptr, 10, 0x80, colour, 9, &D::circle, std::move(items)));
    }
    g.push_back(Group("ids_arc", nullptr, 11, 0x4, Rgb(210, 255, 0), 10, &D::arc, Pen(&D::arc, Rgb(210, 255, 0))));
    filled("ids_annulus", 12, 0x80, Rgb(192, 192, 0), 11, &D::annulus);
    filled("ids_twocircles", 13, 0x10, Rgb(38, 192, 0), 12, &D::twoCircle);
    filled("ids_ellipse", 5, 0x200, Rgb(255, 66, 0), 5, &D::ellipse);

    const COLORREF green = Rgb(0, 128, 80);
    {
        std::vector<ItemSpec> items = Pen(&D::poly, green);
        AddFill(items, &D::poly);
        items.push_back({Kind::Switch, 31, Member(&D::poly, &PolyDefaults::bConnectionPoint), 0});
        g.push_back(Group("ids_polygon", "ids_multicon", 6, 0x200, green, 6, &D::poly, std::move(items)));
    }
    g.push_back(Group("ids_polygon", "ids_randomcon", 26, 0x200, green, 23, &D::poly2, Pen(&D::poly2, green)));
    {
        std::vector<ItemSpec> items = Pen(&D::curve1, green);
        items.push_back({Kind::Switch, 31, Member(&D::curve1, &PolyDefaults::bConnectionPoint), 1});
        g.push_back(Group("ids_curve", "ids_randomcon", 16, 0x4, green, 13, &D::curve1, std::move(items)));
    }
    {
        std::vector<ItemSpec> items = WithPosition(&D::curve2, Pen(&D::curve2, green));
        items.push_back({Kind::Switch, 31, Member(&D::curve2, &PolyDefaults::bConnectionPoint), 1});
        g.push_back(Group("ids_curve", "ids_multicon", 17, 0x4000, green, 22, &D::curve2, std::move(items)));
    }

    {
        using S = ScalebarDefaults;
        std::vector<ItemSpec> items;
        // The pen width holds a percentage here, so it takes the range 25 to 400 and not 0 to 8.
        items.push_back({Kind::WidthPercent, 27, PenWidth(&D::scalebar, &S::logpen), 100});
        items.push_back({Kind::Colour, 2, PenColour(&D::scalebar, &S::logpen), std::int64_t(red)});
        items.push_back({Kind::FontPercent, 18, Member(&D::scalebar, &S::fontsizePercent), 100});
        // The option's index is the stored value, so the order of the texts matters: bold is 1 and
        // heavy is 2.
        items.push_back({Kind::Choice, 22, Member(&D::scalebar, &S::fnWeight), 0, 2, 0,
                         {Text(u"ids_fontweightnormal"), Text(u"ids_fontweightbold"), Text(u"ids_fontweightheavy")}});
        items.push_back({Kind::Colour, 9, Member(&D::scalebar, &S::color), std::int64_t(red)});
        items.push_back({Kind::Switch, 21, Member(&D::scalebar, &S::bkmode), 1});
        items.push_back({Kind::Colour, 20, Member(&D::scalebar, &S::bkcolor), std::int64_t(Rgb(255, 255, 255))});
        // Stored as an index, not as an angle: 270 degrees is 3.
        items.push_back({Kind::Choice, 26, Member(&D::scalebar, &S::rotate), 0, 3, 0,
                         {DegreeText(0), DegreeText(90), DegreeText(180), DegreeText(270)}});
        items.push_back({Kind::Choice, 32, Member(&D::scalebar, &S::hstyle), 1, 2, 0,
                         {Text(u"ids_no"), Text(u"ids_yes"), Text(u"ids_half")}});
        // Type -1 and slot 0 leave out both the label items and the name prefix, so the items of
        // this group start at sub-item 0.
        g.push_back({"ids_scalebar", nullptr, -1, 0, red, 0, {}, std::move(items)});
    }
    {
        using T = TextDefaults;
        const COLORREF navy = Rgb(0, 0, 128);
        std::vector<ItemSpec> items;
        items.push_back({Kind::Switch, 11, Member(&D::text, &T::bPen), 0});
        AddPen(items, &D::text, &T::logpen, navy);
        AddFill(items, &D::text);
        // The field is empty because a font is not a single number. The steps that meet this kind
        // work on the LOGFONT bytes directly.
        items.push_back({Kind::Font, 8, {}, 0});
        items.push_back({Kind::Colour, 9, Member(&D::text, &T::color), std::int64_t(red)});
        items.push_back({Kind::Choice, 10, Member(&D::text, &T::format), 1, 2, 0,
                         {Text(u"ids_textleft"), Text(u"ids_toolbarcenter"), Text(u"ids_textright")}});
        g.push_back({"ids_text", nullptr, -1, 0, navy, 0, {}, std::move(items)});
    }
    {
        std::vector<ItemSpec> items;
        // Written out row by row because an arrow has no pen style to choose.
        items.push_back({Kind::Width, 1, PenWidth(&D::arrow, &ArrowDefaults::logpen), 0});
        items.push_back({Kind::Colour, 2, PenColour(&D::arrow, &ArrowDefaults::logpen), std::int64_t(red)});
        items.push_back({Kind::Arrow, 24, Member(&D::arrow, &ArrowDefaults::arrow), 0, 1, 1});
        g.push_back({"ids_arrow", nullptr, -1, 0, red, 0, {}, std::move(items)});
    }
    g.push_back(Group("ids_pdegree", nullptr, 20, 0x10000, Rgb(120, 80, 96), 14, &D::profileDegree,
                      Pen(&D::profileDegree, Rgb(120, 80, 96))));
    g.push_back(Group("ids_fratio", nullptr, 23, 0x40000, Rgb(96, 192, 96), 17, &D::flatnessRatio,
                      Pen(&D::flatnessRatio, Rgb(96, 192, 96))));
    g.push_back(Group("ids_chollowness", nullptr, 21, 0x20000, Rgb(255, 120, 96), 15, &D::circleHollowness,
                      Pen(&D::circleHollowness, Rgb(255, 120, 96))));
    g.push_back(Group("ids_phollowness", nullptr, 22, 0x20000, Rgb(192, 80, 80), 16, &D::polyHollowness,
                      Pen(&D::polyHollowness, Rgb(192, 80, 80))));
    return g;
}

// The option texts are looked up once and stay in the table, while group titles are looked up each
// time a group is built.
const std::vector<GroupSpec>& GroupSpecs()
{
    // Built on first use, after the texts are loaded.
    static const std::vector<GroupSpec> specs = BuildGroupSpecs();
    return specs;
}

std::vector<int> LabelItemsOf(int typeId)
{
    const auto [ids, count] = GetTypePropertyIds(typeId);
    // A type without a list gives an empty vector, so the loops over it do nothing.
    return ids ? std::vector<int>(ids, ids + count) : std::vector<int>{};
}

QString GroupTitle(const GroupSpec& spec)
{
    if (!spec.subtitleKey)
        return Text(QString::fromLatin1(spec.titleKey));
    // Passing both texts in one call replaces the markers in a single pass, so a "%2" inside the
    // title would not be filled in.
    return QStringLiteral("%1 (%2)").arg(Text(QString::fromLatin1(spec.titleKey)),
                                         Text(QString::fromLatin1(spec.subtitleKey)));
}

// A missing item or a text that is no number counts as 0.
int ItemInt(const CMFCPropertyGridProperty* item) { return item ? item->GetValue().toInt() : 0; }

int ChoiceIndex(const CMFCPropertyGridProperty* item)
{
    const auto* combo = dynamic_cast<const CMFCPropertyGridPropertyCombo*>(item);
    // The index is passed on as found; Apply limits it to the range of the choice.
    return combo ? combo->FindValueIndex() : 0;
}

// The colour an item stands for: "automatic" is the item's automatic colour.
COLORREF ReadItemColour(const CMFCPropertyGridProperty* item)
{
    const auto* colour = dynamic_cast<const CMFCPropertyGridColorProperty*>(item);
    if (!colour)
        return 0;
    // The grid marks "automatic" with a special value. It is resolved here so that a real colour
    // reaches the record.
    return colour->GetColor() == kAutomaticColor ? colour->AutomaticColor() : colour->GetColor();
}

// Limits to 0 to 4, the same range that loading accepts.
int ReadItemPenStyle(const CMFCPropertyGridProperty* item) { return std::clamp(ItemInt(item), 0, 4); }

// The font the Defaults command gives new texts: the menu font's height, normal
// weight, the label face.
LogFontRecord DefaultsTextFont()
{
    const QFont menu = QApplication::font("QMenu");
    // Qt returns -1 for a font whose size was set in pixels, so 9 points stand in for it. The
    // height is passed as a negative number, here -9.
    const int points = menu.pointSize() > 0 ? menu.pointSize() : 9;
    return MakeLogFont(LabelFaceName(), -points, 400, false);
}

// Makes the grid item for one spec, filled from the record. The two label kinds give null because
// BuildGroup makes those items itself.
CMFCPropertyGridProperty* NewItem(const ItemSpec& spec, const GroupSpec& group, const ObjectDefaultsRecord& d)
{
    const QString name = CPropertyList::PropertyName(spec.propertyId);
    // The font row has no getter, and calling an empty std::function throws.
    const std::int64_t value = spec.field.get ? spec.field.get(d) : 0;
    switch (spec.kind) {
    case Kind::Width:
    case Kind::PointSize:
    case Kind::WidthPercent:
    case Kind::FontPercent: {
        auto* item = new CMFCPropertyGridProperty(name, QVariant(int(value)));
        // Apply clamps to the same three ranges, so a change here must be made there too.
        const auto [low, high] = spec.kind == Kind::Width       ? std::pair(0, 8)
                                 : spec.kind == Kind::PointSize ? std::pair(2, 16)
                                                                : std::pair(25, 400);
        item->EnableSpinControl(true, low, high);
        return item;
    }
    case Kind::Colour: {
        auto* item = new CMFCPropertyGridColorProperty2(name, COLORREF(value), 0);
        // The spec's built-in value serves as the automatic colour, so choosing it means the same
        // as the Defaults command.
        item->EnableAutomaticButton(Text(u"ids_default"), COLORREF(spec.builtIn));
        item->EnableOtherButton(Text(u"ids_colorbuttonother"));
        item->SetColumnsNumber(10);
        return item;
    }
    case Kind::PenStyle:
        return new CMFCPropertyGridPropertyLineStyle(name, int(value), 0);
    case Kind::Arrow:
    case Kind::ArrowByte:
        return new CMFCPropertyGridPropertyLineArrow(spec.arrowClass, name, int(value), 0);
    case Kind::Switch:
        // The value is given as a bool, not as a number, so any nonzero field shows as true.
        return new CMFCPropertyGridProperty(name, QVariant(value != 0));
    case Kind::Choice: {
        auto* item = new CMFCPropertyGridPropertyCombo(name, 0);
        for (const QString& option : spec.options)
            item->AddOption(option, false);
        item->AllowEdit(false);
        // Some stored choices, such as the scale bar style, are loaded without a range check.
        // Clamping puts the combo on one of its options.
        item->SetValue(QVariant(std::clamp(int(value), 0, spec.max)));
        return item;
    }
    case Kind::Font:
        return new CMFCPropertyGridFontProperty(name, d.text.logfont.bytes);
    case Kind::LabelItems:
    case Kind::LabelPosition:
        break;
    }
    Q_UNUSED(group);
    return nullptr;
}

} // namespace

void SetNameColumnPercent(CMFCPropertyGridCtrl* grid, int percent)
{
    if (!grid)
        return;
    // Multiplies before dividing, since 50 / 100 in whole numbers would be 0. For a width of 401
    // the column gets 200.
    grid->SetLeftColumnWidth(percent * grid->viewport()->width() / 100);
    grid->AdjustLayout();
}

// Creates and arranges the widgets; the groups are filled in later by OnInitDialog. The context is
// kept by reference and must outlive the page.
CPropPage::CPropPage(MeasurementContext& context, QWidget* parent)
    : CMFCPropertyPage(parent),
      m_context(context),
      m_grid(new CMFCPropertyGridCtrl(this)),
      m_defaults(new QPushButton(this))
{
    setObjectName(QStringLiteral("IDD_PROP"));
    m_grid->setObjectName(CDialog::ControlName(kGridId));
    m_defaults->setObjectName(CDialog::ControlName(kDefaultsId));
    m_grid->setFrameShape(QFrame::StyledPanel);

    auto* intro = new QLabel(this);
    intro->setObjectName(QStringLiteral("introText"));
    auto* top = new QHBoxLayout;
    top->addWidget(intro, 1);
    top->addWidget(m_defaults);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addWidget(m_grid, 1);

    connect(m_defaults, &QPushButton::clicked, this, &CPropPage::OnDefaults);
    // Any edit in the grid makes Apply available.
    connect(m_grid, &CMFCPropertyGridCtrl::propertyChanged, this, [this] { SetModified(true); });
}

CPropPage::~CPropPage()
{
    // Deletes the grid while the page is still whole. Left to Qt it would go in the base class
    // destructor, when the members of this class are already gone. Deleting a child takes it off
    // its parent's list, so it is not deleted twice.
    delete m_grid;
}

void CPropPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PROP"));
    SetNameColumnPercent(m_grid, 50);
    m_grid->SetVSDotNetLook(true);
    m_grid->SetBoolLabels(Text(u"ids_true"), Text(u"ids_false"));
    // Takes the whole colour set, changes the group text and gives it back, so the other colours
    // stay as they were.
    PropertyGridColors colours = m_grid->CustomColors();
    colours.groupText = palette().color(QPalette::WindowText);
    m_grid->SetCustomColors(colours);
    // The groups must go in by rising number, because GroupItem later finds them by that position.
    for (int group = 0; group < kGroupCount; ++group)
        BuildGroup(group);
    // Collapses the groups once all of them are in the grid. The item is used without a null
    // check, so each group has to exist by now.
    for (int group = 0; group < kGroupCount; ++group)
        GroupItem(group)->Expand(false);
}

// Adds one group and fills it from the context. The order in which sub-items are added here is the
// order that reading, Apply and Defaults count on.
void CPropPage::BuildGroup(int group)
{
    const GroupSpec& spec = GroupSpecs()[std::size_t(group)];
    const ObjectDefaultsRecord& d = m_context.defaults;
    auto* groupItem = new CMFCPropertyGridProperty(GroupTitle(spec));
    if (spec.typeId >= 0) {
        auto* labels = new CMFCPropertyGridPropertyLabel(CPropertyList::PropertyName(17), 0);
        // The field passes the mask as a signed number; casting it back makes the shifts below
        // work on plain bits.
        const std::uint64_t mask = std::uint64_t(spec.labelMix.get(d));
        const std::vector<int> items = LabelItemsOf(spec.typeId);
        for (std::size_t i = 0; i < items.size(); ++i) {
            labels->AddOption(LabelItemTitle(items[i]), false);
            // Option i stands for the label item items[i], whose number is the bit in the mask:
            // 0x4 ticks the option of item 2. The test against 64 comes first because a shift by
            // 64 or more is undefined.
            labels->SetTicked(int(i), items[i] < 64 && ((mask >> items[i]) & 1U));
        }
        labels->AllowEdit(false);
        groupItem->AddSubItem(labels);
    }
    for (const ItemSpec& item : spec.items) {
        // Built here and not in NewItem. Its two options have the indexes 0 and 1, which are the
        // stored values.
        if (item.kind == Kind::LabelPosition) {
            auto* position = new CMFCPropertyGridPropertyCombo(CPropertyList::PropertyName(28), 0);
            position->AddOption(Text(u"ids_default"), false);
            position->AddOption(Text(u"ids_sheet7"), false);
            position->AllowEdit(false);
            position->SetValue(QVariant(int(item.field.get(d))));
            groupItem->AddSubItem(position);
            continue;
        }
        groupItem->AddSubItem(NewItem(item, spec, d));
    }
    // Added last, so its index is the number of sub-items before it.
    if (spec.slot > 0)
        groupItem->AddSubItem(new CMFCPropertyGridProperty(Text(u"ids_namepre"),
                                                           QVariant(m_context.prefixes.Get(spec.slot))));
    m_grid->AddProperty(groupItem);
}

CMFCPropertyGridProperty* CPropPage::GroupItem(int group) const { return m_grid->GetProperty(group); }

// Null when the group is not in the grid, so callers check the result.
CMFCPropertyGridProperty* CPropPage::SubItem(int group, int index) const
{
    CMFCPropertyGridProperty* groupItem = GroupItem(group);
    return groupItem ? groupItem->GetSubItem(index) : nullptr;
}

// Counts the spec's items plus one for the label items if the group has them: the circle has 8
// items, so its prefix is at 9. Returns -1 for an unknown group or one without a prefix.
int CPropPage::NamePrefixIndex(int group)
{
    if (group < 0 || group >= kGroupCount)
        return -1;
    const GroupSpec& spec = GroupSpecs()[std::size_t(group)];
    if (spec.slot <= 0)
        return -1;
    return int(spec.items.size()) + (spec.typeId >= 0 ? 1 : 0);
}

// Turns the ticks back into a mask, the reverse of SetLabelItems: with items 2 and 9 ticked the
// result is 0x204. Gives 0 if the group's first sub-item is not a label list.
std::uint64_t CPropPage::ReadLabelItems(int group, int typeId) const
{
    const auto* labels = dynamic_cast<const CMFCPropertyGridPropertyLabel*>(SubItem(group, 0));
    if (!labels)
        return 0;
    std::uint64_t mask = 0;
    const std::vector<int> items = LabelItemsOf(typeId);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (labels->IsTicked(int(i)) && items[i] < 64)
            mask |= std::uint64_t(1) << items[i];
    // Applies the same limit by type as loading does.
    MaskLabelItems(mask, typeId);
    return mask;
}

std::uint8_t CPropPage::ReadLabelPosition(int group) const
{
    const auto* position = dynamic_cast<const CMFCPropertyGridPropertyCombo*>(SubItem(group, 1));
    if (!position)
        return 0;
    const int index = position->FindValueIndex();
    // Every index other than 1, including a negative one, counts as the default position.
    return index == 1 ? 1 : 0;
}

void CPropPage::SetLabelItems(int group, int typeId, std::uint64_t mask)
{
    auto* labels = dynamic_cast<CMFCPropertyGridPropertyLabel*>(SubItem(group, 0));
    if (!labels)
        return;
    const std::vector<int> items = LabelItemsOf(typeId);
    // Unticks as well as ticks, so the options match the mask whatever was chosen before.
    for (std::size_t i = 0; i < items.size(); ++i)
        labels->SetTicked(int(i), items[i] < 64 && ((mask >> items[i]) & 1U));
    labels->Redraw();
}

// Returns 0 if the text is refused, after telling the user, -1 if nothing changed and 1 if a new
// prefix was taken over.
int CPropPage::ApplyNamePrefix(int group, int index, int slot)
{
    const CMFCPropertyGridProperty* item = SubItem(group, index);
    // Spaces at the ends are dropped first, so a text of spaces is refused as empty; a missing
    // item is treated the same way.
    const QString text = item ? item->GetValue().toString().trimmed() : QString();
    if (text.isEmpty()) {
        AfxMessageBox(Text(u"ids_errnullname"), MB_OK);
        return 0;
    }
    // Eight characters are still accepted, nine are not. A refused text stays in the grid and the
    // old prefix stays in use.
    if (text.size() > 8) {
        AfxMessageBox(Text(u"ids_nametolong"), MB_OK);
        return 0;
    }
    // An unchanged prefix is reported apart so that Apply does not redraw the drawings for
    // nothing.
    if (text == m_context.prefixes.Get(slot))
        return -1;
    m_context.prefixes.Set(slot, text);
    const QString valueName = QStringLiteral("NamePrefix%1").arg(slot);
    // A prefix equal to the built-in one is removed from the store and not written, so the store
    // holds the changed ones. Slot 3 uses the name "NamePrefix3".
    if (text == DefaultObjectNamePrefix(slot))
        AppUserStore().DeleteValue(MeasureSettingsKey(), valueName);
    else
        SetMeasureRegString(valueName, text);
    return 1;
}

// Reads one group into the context's defaults, field by field, with the name prefix last. A
// refused prefix therefore does not undo the fields set before it. The two flags are set here but
// not cleared, so `prefixChanged` collects over several groups.
void CPropPage::ApplyGroup(int group, bool& refused, bool& prefixChanged)
{
    const GroupSpec& spec = GroupSpecs()[std::size_t(group)];
    ObjectDefaultsRecord& d = m_context.defaults;
    int index = 0;
    if (spec.typeId >= 0)
        spec.labelMix.set(d, std::int64_t(ReadLabelItems(group, spec.typeId)));
    index = spec.typeId >= 0 ? 1 : 0;
    for (const ItemSpec& item : spec.items) {
        // The index moves on for each spec, whatever its kind. Skipping one would make all later
        // items read their neighbour's value.
        CMFCPropertyGridProperty* p = SubItem(group, index++);
        switch (item.kind) {
        case Kind::LabelItems:
            break;
        case Kind::LabelPosition:
            item.field.set(d, ReadLabelPosition(group));
            break;
        case Kind::Width:
        case Kind::PointSize:
        case Kind::WidthPercent: {
            const auto [low, high] = item.kind == Kind::Width       ? std::pair(0, 8)
                                     : item.kind == Kind::PointSize ? std::pair(2, 16)
                                                                    : std::pair(25, 400);
            const int value = std::clamp(ItemInt(p), low, high);
            item.field.set(d, value);
            // Shows the value that was really kept: a width typed as 12 is stored and shown as 8.
            if (p)
                p->SetValue(QVariant(value));
            break;
        }
        case Kind::FontPercent: {
            // Compared as unsigned, so a negative size counts as too large.
            std::uint32_t value = std::uint32_t(ItemInt(p));
            // So -5 gives 400 here, while the signed width percentage above gives 25 for it.
            value = value < 25 ? 25U : value > 400 ? 400U : value;
            item.field.set(d, std::int64_t(value));
            if (p)
                p->SetValue(QVariant(int(value)));
            break;
        }
        case Kind::Colour:
            item.field.set(d, std::int64_t(ReadItemColour(p)));
            break;
        case Kind::PenStyle:
            item.field.set(d, ReadItemPenStyle(p));
            break;
        case Kind::Switch:
            // A missing item counts as off.
            item.field.set(d, p && p->GetValue().toBool() ? 1 : 0);
            break;
        case Kind::Arrow:
            // Clamps the whole number, so 259 gives the highest style.
            item.field.set(d, std::clamp(ItemInt(p), 0, item.max));
            break;
        case Kind::ArrowByte:
            // Cuts to the low byte before comparing: 259 becomes 3 and then 2, and 256 becomes 0.
            item.field.set(d, std::min<int>(std::uint8_t(ItemInt(p)), item.max));
            break;
        case Kind::Choice:
            item.field.set(d, std::clamp(ChoiceIndex(p), 0, item.max));
            break;
        case Kind::Font:
            // If the item is not a font item, the font in the record stays as it is.
            if (const auto* font = dynamic_cast<const CMFCPropertyGridFontProperty*>(p))
                d.text.logfont.bytes = font->GetLogFont();
            break;
        }
    }
    if (spec.slot > 0) {
        // The loop has left `index` one past the last spec item, which is where the prefix is.
        const int result = ApplyNamePrefix(group, index, spec.slot);
        if (result == 0)
            refused = true;
        else if (result == 1)
            prefixChanged = true;
    }
}

// Applies the groups in order and stops at the first refused prefix. Groups before it keep their
// new values and later ones are not read. The base class runs after all groups have passed, so a
// refusal returns false without reaching it.
bool CPropPage::OnApply()
{
    bool prefixChanged = false;
    for (int group = 0; group < kGroupCount; ++group) {
        bool refused = false;
        ApplyGroup(group, refused, prefixChanged);
        if (refused)
            return false;
    }
    // Brings the values that were clamped and written back onto the screen.
    m_grid->RedrawAll();
    if (prefixChanged) {
        // Existing objects without a name of their own now read the new prefix.
        NotifyMeasurementChange(nullptr, MC_LABELS, nullptr);
        RedrawAllLayerSets();
    }
    return CMFCPropertyPage::OnApply();
}

// Puts the built-in values into the grid items of one group. The context is not touched, so the
// change counts once Apply reads the grid.
void CPropPage::DefaultGroup(int group)
{
    const GroupSpec& spec = GroupSpecs()[std::size_t(group)];
    if (spec.typeId >= 0)
        SetLabelItems(group, spec.typeId, spec.defaultLabels);
    int index = spec.typeId >= 0 ? 1 : 0;
    for (const ItemSpec& item : spec.items) {
        // The index advances before the null check, so a missing item does not shift the ones
        // after it.
        CMFCPropertyGridProperty* p = SubItem(group, index++);
        if (!p)
            continue;
        switch (item.kind) {
        case Kind::Colour:
            // Sets the real colour and not the "automatic" mark; reading gives the same result for
            // both.
            if (auto* colour = dynamic_cast<CMFCPropertyGridColorProperty*>(p))
                colour->SetColor(COLORREF(item.builtIn));
            break;
        case Kind::Switch:
            // Passed as a bool to match the type the item was created with.
            p->SetValue(QVariant(item.builtIn != 0));
            break;
        case Kind::Font:
            if (auto* font = dynamic_cast<CMFCPropertyGridFontProperty*>(p))
                font->SetLogFont(DefaultsTextFont().bytes);
            // If the font row is being edited, its open text field still shows the old font and
            // has to be updated separately.
            if (auto* edit = qobject_cast<QLineEdit*>(p->InPlaceEdit()))
                edit->setText(p->FormatProperty());
            break;
        default:
            // Covers widths, sizes, styles, arrows, the label position and choices; for a choice
            // the number is the option's index.
            p->SetValue(QVariant(int(item.builtIn)));
            break;
        }
        p->Redraw();
    }
    // Here too `index` points just past the spec items. The built-in prefix is shown now, and
    // Apply then removes the stored one if it differed.
    if (spec.slot > 0)
        if (CMFCPropertyGridProperty* prefix = SubItem(group, index))
            prefix->SetValue(QVariant(DefaultObjectNamePrefix(spec.slot)));
}

// Resets all groups, not just the selected one, and makes Apply available so that the new values
// can be taken over.
void CPropPage::OnDefaults()
{
    for (int group = 0; group < kGroupCount; ++group)
        DefaultGroup(group);
    m_grid->viewport()->update();
    SetModified(true);
}
