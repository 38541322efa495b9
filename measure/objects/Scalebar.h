#pragma once
// The scale bar on an image: a bar of a real length (or of a number of pixels)
// with end ticks and its length written above it, optionally on a filled
// background and turned by a multiple of 90 degrees about its anchor. Sizes
// follow the image height: the pen width and the font size are percentages.

#include "measure/objects/Shape.h"

#include <QRect>

// Bits of Scalebar::styleFlags.
inline constexpr std::uint32_t kScalebarNoBackground = 0x1;
inline constexpr std::uint32_t kScalebarNormal = 0x2;
inline constexpr std::uint32_t kScalebarBold = 0x4;
inline constexpr std::uint32_t kScalebarHeavy = 0x8;
inline constexpr std::uint32_t kScalebarNoTicks = 0x10;
inline constexpr std::uint32_t kScalebarTicksUp = 0x20;

// Property ids of the scale bar.
namespace ScalebarPropertyId {
enum : int
{
    PenColor = PropertyId::PenColor,
    TextColor = PropertyId::TextColor,
    FontSize = PropertyId::FontSizePercent,
    Text = PropertyId::ScalebarText,
    BackgroundColor = PropertyId::BackgroundColor,
    NoBackground = PropertyId::NoBackground,
    Weight = PropertyId::FontWeight,
    Rotation = PropertyId::Rotation,
    PenWidth = PropertyId::PenWidthPercent,
    Ticks = PropertyId::Ticks,
};
}

// A length in the base unit written in a unit (index, or -1 for the current
// one): at least the current decimals (two when fewer are set) counted from the
// first significant digit, trailing zeros dropped, the locale's separator. Empty
// when the unit's factor or the length is not positive.
QString FormatScalebarLength(int unit, double length);

class Scalebar : public Shape
{
public:
    // A bar with the scale-bar defaults; the placing command sets its length and
    // anchor, the record reader the rest.
    explicit Scalebar(const ObjectDefaultsRecord& defaults = FactoryObjectDefaults());
    ~Scalebar() override;

    int GetKind() const override;
    void DrawD2D(QPainter* target, QBrush* brush, bool plain) override;
    bool DrawGdi(QPainter* dc, bool plain) override;
    int GetHandleCount() const override;
    bool HitTest(const QPoint& imagePoint) const override;
    bool IsInsideRect(const ShapeRect& rect) const override;
    Shape* Clone(CLayer* layer) const override;
    bool PushLua(lua_State* state) override;
    bool Write(BinaryWriter& out, int originX, int originY) const override;
    bool Read(BinaryReader& in, std::uint32_t recordSize, int version) override;
    std::uint32_t GetSerializedSize() const override;
    bool EditWithDialog() override;
    int GetPoints(std::vector<double>& out) const override;
    bool GetLength(double& out) const override;
    bool GetDetails(ShapeDetails* details, bool useCache) override;
    bool SetPoint(int index, const PointItem* item, char tag) override;
    bool ApplyProperty(PropertyItem* item) override;
    int GetLabelAnchor(QPoint& out) const override;
    bool IsMeasurable() const override;
    float GetZoomedPenWidth() const override;
    QPen CreateZoomedPen() const override;

    // The text under the bar's ticks: the pixel count or the length in the current
    // unit, each with its unit; empty when there is nothing to show.
    QString FormatText() const;
    // Derived sizes in image pixels (font size in points) from the set's image height.
    int PenWidth() const;
    int FontSize() const;
    // The bar's length in image pixels; false when there is none.
    bool BarLength(int& out) const;
    QPoint Anchor() const { return QPoint(bounds.left, bounds.top); }
    // Where the text was last drawn, in image pixels, unturned around the anchor
    // (empty without a remembered text size).
    QRectF TextRect() const;

    int fontSize = 100;
    COLORREF textColor = 0x0000FF;
    COLORREF backgroundColor = 0xFFFFFF;
    double length = 0.0;
    int pixelLength = -1;
    int rotation = 0;
    std::uint32_t styleFlags = 0;
    int textWidth = 0;
    int textHeight = 0;

private:
    void Changed();
    int ImageHeight() const;
    // The bar's rectangle in image pixels (turned), grown by `grow`.
    QRectF BarRect(double grow) const;
    // The text rectangle turned about the anchor, grown by `grow` along the text.
    QRectF TurnedTextRect(double growAlong) const;
    void DrawUnturned(QPainter* dc);
};

inline constexpr std::uint32_t kScalebarRecordSize = 238;
