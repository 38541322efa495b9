#pragma once
// A text annotation in a box on the image: an optional frame and background, a
// font, a colour and a horizontal alignment per line. It measures nothing and
// shows no label.

#include "measure/objects/Shape.h"

#include <QFont>

// The fields of the stored font record the drawing reads.
int LogFontHeight(const LogFontRecord& font);
void SetLogFontHeight(LogFontRecord& font, int height);
int LogFontWeight(const LogFontRecord& font);
bool LogFontItalic(const LogFontRecord& font);
QString LogFontFaceName(const LogFontRecord& font);
// A record of the face, height in points, weight and italic flag (character set 1).
LogFontRecord MakeLogFont(const QString& face, int height, int weight, bool italic);

// The drawing font of a record at a zoom and a screen dpi: the height in points
// becomes MulDiv(height, dpiY x num, den x 72) pixels. False when no font can be
// made of it (no face, or a height below one pixel).
bool MakeTextFont(const LogFontRecord& record, int zoomNum, int zoomDen, int dpiY, QFont& out);

class Text : public Shape
{
public:
    // The record factory's object, and the text tool's with the text defaults.
    Text();
    explicit Text(const ShapeRect& box, const ObjectDefaultsRecord& defaults = FactoryObjectDefaults());
    ~Text() override;

    void ResetData() override;
    int GetKind() const override;
    void GetGeometry(ShapeGeometry* geometry) const override;
    void DrawD2D(QPainter* target, QBrush* brush, bool plain) override;
    bool DrawGdi(QPainter* dc, bool plain) override;
    void TrackCreation(const QPoint& imagePoint, unsigned flags) override;
    Shape* Clone(CLayer* layer) const override;
    bool PushLua(lua_State* state) override;
    bool Write(BinaryWriter& out, int originX, int originY) const override;
    bool Read(BinaryReader& in, std::uint32_t recordSize, int version) override;
    std::uint32_t GetSerializedSize() const override;
    bool EditWithDialog() override;
    bool GetCenter(double& x, double& y) const override;
    bool GetDetails(ShapeDetails* details, bool useCache) override;
    bool SetPoint(int index, const PointItem* item, char tag) override;
    bool ApplyProperty(PropertyItem* item) override;

    // Where the text is laid out in view pixels: the zoomed box inset by
    // max(2, zoomed pen width).
    QRect TextBox() const;
    int ZoomedPenWidth() const;

    QString text;
    LogFontRecord logfont;
    COLORREF color = 0x0000FF;
    int format = 0;
};
