#pragma once
// What an object measures, and the texts of it. A kind of object overrides the
// getters of the values it has; the others answer that it has no such value.
// The formatters build every text of the measurement list, the labels and the
// property pane from the getters alone, so a new kind gets all its texts by
// answering its getters.

#include <QPointF>
#include <QString>

#include <vector>

struct IntensityStats;

class ShapeMeasures
{
public:
    virtual ~ShapeMeasures() = default;

    // The stored type id (ShapeTypeId) and the measurement kind (ShapeKind); the
    // texts of counts, perimeters and kind names depend on them.
    virtual int GetTypeId() const = 0;
    virtual int GetKind() const = 0;

    // --- The measured values, in calibrated units -------------------------------
    // Each answers false when the object has no such value. Angles are in radians;
    // the means and deviations follow from the counted getters.
    virtual int GetPoints(std::vector<double>& out) const;
    virtual bool GetPartAreas(double& first, double& second) const;
    virtual bool GetArea(double& out) const;
    virtual bool GetLength(double& out) const;
    virtual bool GetAngle(double& radians) const;
    virtual bool GetEndPointA(double& x, double& y) const;
    virtual bool GetEndPointB(double& x, double& y) const;
    virtual bool GetCenter(double& x, double& y) const;
    virtual bool GetCenters(QPointF& first, QPointF& second) const;
    virtual bool GetRadius(double& out) const;
    virtual bool GetRadii(double& first, double& second) const;
    virtual bool GetSecondLength(double& out) const;
    virtual bool GetSecondAngle(double& radians) const;
    virtual bool GetDistance(double& out) const;
    virtual bool GetWidth(double& out) const;
    virtual bool GetHeight(double& out) const;
    virtual bool GetEccentricity(double& out) const;
    virtual unsigned GetSegmentCount() const;
    virtual bool GetSegmentLength(unsigned index, double& out) const;
    virtual unsigned GetVertexAngleCount() const;
    virtual bool GetVertexAngle(unsigned index, double& out) const;
    virtual bool GetMeanSegmentLength(double& out) const;
    virtual bool GetMeanVertexAngle(double& out) const;
    virtual bool GetSegmentLengthDeviation(double& out) const;
    virtual bool GetVertexAngleDeviation(double& out) const;
    // The pixel statistics under the object, measured now.
    virtual bool GetIntensityStats(IntensityStats& out) const;

    // --- The texts of the values -----------------------------------------------
    // Formatters: each writes the value at the current decimals, without a unit,
    // and answers false with an empty text when the object has no such value.
    // Pairs follow the second value only where the object has one.
    bool FormatArea(QString& out) const;
    bool FormatLength(QString& out) const;
    bool FormatAngle(QString& out) const;
    bool FormatAngleInUnit(QString& out, int angleUnit) const;
    bool FormatEndPointA(QString& out) const;
    bool FormatEndPointB(QString& out) const;
    bool FormatCenter(QString& out) const;
    bool FormatRadius(QString& out) const;
    bool FormatDiameter(QString& out) const;
    bool FormatFirstArea(QString& out) const;
    bool FormatSecondArea(QString& out) const;
    bool FormatFirstRadius(QString& out) const;
    bool FormatSecondRadius(QString& out) const;
    bool FormatFirstDiameter(QString& out) const;
    bool FormatSecondDiameter(QString& out) const;
    bool FormatDistance(QString& out) const;
    bool FormatWidth(QString& out) const;
    bool FormatHeight(QString& out) const;
    bool FormatEccentricity(QString& out) const;
    bool FormatSegmentLengthAt(QString& out, unsigned index) const;
    bool FormatVertexAngleAt(QString& out, unsigned index) const;
    bool FormatMeanSegmentLength(QString& out) const;
    bool FormatSegmentLengthDeviation(QString& out) const;
    bool FormatMeanVertexAngle(QString& out) const;
    bool FormatVertexAngleDeviation(QString& out) const;
    // Smaller area x 100 / larger; no text for an infinite or undefined quotient.
    bool FormatHollowness(QString& out) const;
    // Appends the hollowness to a label, with "%" when units are shown; nothing
    // when it has no text.
    void AppendHollowness(QString& label) const;
    // (larger - smaller) x 100 / larger of the two lengths.
    bool FormatLengthDifference(QString& out) const;
    // First length / second length.
    bool FormatLengthRatio(QString& out) const;
    bool FormatVertexCount(QString& out) const;
    bool FormatSegmentCount(QString& out) const;
    bool FormatPolylineLength(QString& out) const;
    bool FormatPerimeter(QString& out) const;
    bool FormatKindName(QString& out) const;

protected:
    ShapeMeasures() = default;
    ShapeMeasures(const ShapeMeasures&) = default;
    ShapeMeasures& operator=(const ShapeMeasures&) = default;
};
