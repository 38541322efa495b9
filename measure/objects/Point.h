#pragma once
// A marked image position, drawn as a cross. Its bounds hold the point in both
// corners; `len` is the half-length of the cross arms in image pixels and also its
// hit and handle radius.

#include "measure/objects/Shape.h"

class Point : public Shape
{
public:
    explicit Point(const QPoint& at = QPoint(), int len = 8);

    int GetKind() const override;
    void GetGeometry(ShapeGeometry* geometry) const override;
    void DrawD2D(QPainter* target, QBrush* brush, bool plain) override;
    bool DrawGdi(QPainter* dc, bool plain) override;
    int GetHandleCount() const override;
    void GetHandleRect(QRectF& out, int handle) const override;
    bool HitTest(const QPoint& imagePoint) const override;
    bool IsInsideRect(const ShapeRect& rect) const override;
    void DragHandle(int handle, int x, int y, unsigned flags) override;
    QCursor GetHandleCursor(int handle, const QCursor& moveCursor) const override;
    Shape* Clone(CLayer* layer) const override;
    bool PushLua(lua_State* state) override;
    bool Write(BinaryWriter& out, int originX, int originY) const override;
    bool Read(BinaryReader& in, std::uint32_t recordSize, int version) override;
    std::uint32_t GetSerializedSize() const override;
    int GetPoints(std::vector<double>& out) const override;
    bool GetCenter(double& x, double& y) const override;
    bool GetDetails(ShapeDetails* details, bool useCache) override;
    bool SetPoint(int index, const PointItem* item, char tag) override;
    bool ApplyProperty(PropertyItem* item) override;
    int GetLabelAnchor(QPoint& out) const override;
    bool FormatLabelText(QString& out) const override;
    bool IsMeasurable() const override;

    QPoint Position() const { return QPoint(bounds.left, bounds.top); }

    int len = 8;

private:
    // Sets all four values of bounds; false when the point is already there.
    bool PlaceAt(const QPoint& at);
};

// The size of a point's record: the base part and `len`.
inline constexpr std::uint32_t kPointRecordSize = 210;
