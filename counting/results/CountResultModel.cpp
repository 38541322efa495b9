/*
 * Turns counted objects into sorted, formatted text rows. Load filters the objects, works out the
 * category statistics and ends in RefreshSorted, which rebuilds the shown copies. SetSort and the
 * setters for mode and shape only store their value, so a new order shows only after RefreshSorted
 * has run. Sorting is ascending throughout; the row builders walk the shown copies backwards for a
 * descending list. Measures stay in pixels until Rows applies the factor f. The two free functions
 * at the end convert between column widths and stored ratios.
 */
#include "counting/results/CountResultModel.h"

#include "measure/objects/MeasureText.h"
#include "measure/objects/PolyGeometry.h"
#include "ui/Texts.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Keys compare strictly; a NaN sorts after every number so that the order stays
// a strict weak one.
bool Less(double a, double b)
{
    const bool na = std::isnan(a), nb = std::isnan(b);
    // Less(1, NaN) is true, Less(NaN, 1) is false, and two NaNs tie. A plain a < b would let a NaN
    // tie with every number, which breaks the ordering std::sort requires.
    if (na || nb)
        return !na && nb;
    return a < b;
}

// The second value decides only when neither first value is less: (3, 9) comes before (4, 1), and
// (3, 2) before (3, 9). Asking Less both ways, not testing for equality, lets two NaN firsts tie
// as well.
bool LessPair(double a1, double a2, double b1, double b2)
{
    if (Less(a1, b1))
        return true;
    if (Less(b1, a1))
        return false;
    return Less(a2, b2);
}

// A fit without axes has no perimeter.
double FittedEllipsePerimeter(double a, double b) { return a + b <= 0 ? 0 : EllipsePerimeter(a, b); }

// The perimeter and area of an object in pixels, from its fitted shape.
void ShapeMeasures(const CountObject& o, int shape, double& p, double& a)
{
    const double sa = o.shapeA, sb = o.shapeB;
    if (shape == 1) {
        p = 2 * kPi * sa;
        a = kPi * sa * sa;
    } else if (shape == 2) {
        p = FittedEllipsePerimeter(sa, sb);
        // The two shape values are semi-axes here: 3 and 2 give 6 pi, about 18.85 square pixels.
        // For a circle only shapeA is read, as the radius.
        a = kPi * sa * sb;
    } else {
        p = o.perimeter;
        a = o.area;
    }
}

QString Pair(const QString& first, const QString& second)
{
    return QStringLiteral("%1 (%2)").arg(first, second);
}

} // namespace

// Names, total area, mode, shape and sort survive, so the headers still work and the next Load is
// sorted as before.
void CountResultModel::Clear()
{
    m_objects.clear();
    m_shownObjects.clear();
    m_stats.clear();
    m_shownStats.clear();
}

void CountResultModel::Load(std::vector<CountObject> objects, double totalArea,
                            const std::vector<QString>& categoryNames)
{
    m_names = categoryNames;
    m_totalArea = totalArea;
    m_objects.clear();
    const std::size_t n = categoryNames.size();
    // This test lets the later code index m_stats and m_names by category unchecked. With three
    // names, categories 0 to 2 stay while -1 and 3 are dropped.
    for (const CountObject& o : objects)
        if (o.category >= 0 && std::size_t(o.category) < n)
            m_objects.push_back(o);
    m_stats.assign(n, CountCategoryStats());
    // The index ties an entry to its name once sorting has moved it in the shown copy.
    for (std::size_t i = 0; i < n; ++i)
        m_stats[i].index = std::int32_t(i);
    for (const CountObject& o : m_objects) {
        CountCategoryStats& s = m_stats[std::size_t(o.category)];
        s.count += 1;
        // The mean fields hold plain sums until the next loop divides them by the count.
        s.intensityMean += o.meanIntensity;
        s.areaMean += o.area;
        s.perimeterMean += o.perimeter;
    }
    for (CountCategoryStats& s : m_stats) {
        if (s.count > 0) {
            s.intensityMean /= s.count;
            s.areaMean /= s.count;
            s.perimeterMean /= s.count;
        }
    }
    // The spread needs finished means, hence a second pass over the objects. Dividing by the
    // count, not the count less one, gives for intensities 2 and 4 a mean of 3 and a spread of
    // sqrt((1 + 1) / 2) = 1.
    for (const CountObject& o : m_objects) {
        CountCategoryStats& s = m_stats[std::size_t(o.category)];
        s.intensityStd += (s.intensityMean - o.meanIntensity) * (s.intensityMean - o.meanIntensity);
        s.areaStd += (s.areaMean - o.area) * (s.areaMean - o.area);
        s.perimeterStd += (s.perimeterMean - o.perimeter) * (s.perimeterMean - o.perimeter);
    }
    for (CountCategoryStats& s : m_stats) {
        // An empty category keeps its zeros, which avoids a division by 0.
        if (s.count > 0) {
            s.intensityStd = std::sqrt(s.intensityStd / s.count);
            s.areaStd = std::sqrt(s.areaStd / s.count);
            s.perimeterStd = std::sqrt(s.perimeterStd / s.count);
        }
    }
    RefreshSorted();
}

void CountResultModel::SetSort(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
}

void CountResultModel::RefreshSorted()
{
    // Each sort starts from the loaded order, not from the previous sort, so dropping the sort
    // brings that order back.
    m_shownObjects = m_objects;
    m_shownStats = m_stats;
    const int column = m_sortColumn;
    if (m_perObject) {
        // Unsorted, index and category columns all leave the objects in loaded order; the
        // direction still applies when the rows are built.
        if (column <= 1)
            return;
        // Column 3 is the shape's only with a shape; the later columns move by one.
        int key = column;
        // Keys are numbered as if the shape column were there. Without a shape, column 3
        // (perimeter) becomes key 4 and column 6 (mean intensity) becomes key 7.
        if (m_shape == 0 && key >= 3)
            key += 1;
        std::function<bool(const CountObject&, const CountObject&)> less;
        switch (key) {
        case 2:
            less = [](const CountObject& a, const CountObject& b) { return LessPair(a.labelX, a.labelY, b.labelX, b.labelY); };
            break;
        case 3:
            less = [](const CountObject& a, const CountObject& b) { return LessPair(a.shapeA, a.shapeB, b.shapeA, b.shapeB); };
            break;
        case 4:
            less = [](const CountObject& a, const CountObject& b) { return Less(a.perimeter, b.perimeter); };
            break;
        case 5:
        // The share is the area over one fixed total, so both columns sort by area.
        case 6:
            less = [](const CountObject& a, const CountObject& b) { return Less(a.area, b.area); };
            break;
        case 7:
            less = [](const CountObject& a, const CountObject& b) { return Less(a.meanIntensity, b.meanIntensity); };
            break;
        default:
            less = [](const CountObject& a, const CountObject& b) { return a.id < b.id; };
            break;
        }
        std::sort(m_shownObjects.begin(), m_shownObjects.end(), less);
        return;
    }
    if (column <= 0)
        return;
    std::function<double(const CountCategoryStats&)> key;
    switch (column) {
    case 3: key = [](const CountCategoryStats& s) { return s.intensityMean; }; break;
    case 4: key = [](const CountCategoryStats& s) { return s.intensityStd; }; break;
    case 5: key = [](const CountCategoryStats& s) { return s.areaMean; }; break;
    case 6: key = [](const CountCategoryStats& s) { return s.areaStd; }; break;
    // Count times mean gives back the category's summed area, which orders the area share column
    // without needing the total.
    case 7: key = [](const CountCategoryStats& s) { return s.count * s.areaMean; }; break;
    case 8: key = [](const CountCategoryStats& s) { return s.perimeterMean; }; break;
    case 9: key = [](const CountCategoryStats& s) { return s.perimeterStd; }; break;
    // Columns 1 and 2, the count and its percentage, have the same order and share this key.
    default: key = [](const CountCategoryStats& s) { return double(s.count); }; break;
    }
    std::sort(m_shownStats.begin(), m_shownStats.end(),
              [&key](const CountCategoryStats& a, const CountCategoryStats& b) { return Less(key(a), key(b)); });
}

int CountResultModel::ColumnCount() const
{
    if (!m_perObject)
        return 10;
    // Must agree with the cells ObjectRows adds and with Headers, which both add the shape column
    // for shapes 1 and 2 only.
    return m_shape == 1 || m_shape == 2 ? 8 : 7;
}

QStringList CountResultModel::Headers() const
{
    if (!m_perObject) {
        const QString count = Text(u"ids_count"), intensity = Text(u"ids_intensity");
        const QString area = Text(u"ids_sheet4"), perimeter = Text(u"ids_perimeter");
        const QString mean = Text(u"ids_mean"), spread = Text(u"ids_sstd"), percent = Text(u"ids_perct");
        return {Text(u"ids_cate"),       count,
                Pair(count, percent),    Pair(intensity, mean),
                Pair(intensity, spread), Pair(area, mean),
                Pair(area, spread),      Pair(area, percent),
                Pair(perimeter, mean),   Pair(perimeter, spread)};
    }
    QStringList headers{Text(u"ids_index"), Text(u"ids_cate"), Text(u"ids_sheet2")};
    if (m_shape == 1)
        headers << Text(u"ids_radius");
    else if (m_shape == 2)
        headers << Text(u"ids_labelaxis");
    headers << Text(u"ids_perimeter") << Text(u"ids_sheet4") << Text(u"ids_perct") << Text(u"ids_meanintensity");
    return headers;
}

int CountResultModel::GetRowCount() const
{
    return m_perObject ? int(m_shownObjects.size()) : int(m_shownStats.size());
}

// Without objects neither mode gives rows, although after a Load the shown statistics still hold
// an entry per category.
std::vector<CountResultRow> CountResultModel::Rows(double f) const
{
    if (m_objects.empty())
        return {};
    return m_perObject ? ObjectRows(f) : CategoryRows(f);
}

std::vector<CountResultRow> CountResultModel::ObjectRows(double f) const
{
    std::vector<CountResultRow> rows;
    const std::size_t n = m_shownObjects.size();
    const bool hasShape = m_shape == 1 || m_shape == 2;
    double sumShape = 0, sumP = 0, sumA = 0, sumPixelA = 0, sumIntensity = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Descending reads from the end: with n = 3 the indexes are 2, 1, 0. It is the exact
        // mirror of the ascending list, ties and NaNs included.
        const CountObject& o = m_shownObjects[m_sortAscending ? i : n - 1 - i];
        double p = 0, a = 0;
        ShapeMeasures(o, m_shape, p, a);
        CountResultRow row;
        row.tag = o.id;
        row.cells << QString::number(o.id) << m_names[std::size_t(o.category)]
                  << FormatBracketedPair(o.labelX * f, o.labelY * f);
        if (m_shape == 1)
            row.cells << FormatSingle(o.shapeA * f);
        else if (m_shape == 2)
            row.cells << FormatBracketedPair(o.shapeA * f, o.shapeB * f);
        // The share divides pixel area by pixel area and so takes no f. A counted area of 0 leaves
        // the cell empty but present, which keeps the later cells under their headers.
        row.cells << FormatSingle(p * f) << FormatSingle(a * f * f)
                  << (m_totalArea > 0 ? FormatSingle(a * 100 / m_totalArea) : QString())
                  << FormatSingle(o.meanIntensity);
        rows.push_back(row);
        sumShape += o.shapeA * f;
        sumP += p * f;
        sumA += a * f * f;
        sumPixelA += a;
        sumIntensity += o.meanIntensity;
    }
    // A single object gets no summary, since both rows would only repeat it.
    if (n > 1) {
        const double dn = double(n);
        // One builder serves both rows: scale n gives averages, scale 1 totals. Pixel areas 10 and
        // 30 in a counted area of 200 give a total share of 20 and an average share of 10. An
        // ellipse's axes are not summed, and the intensity has an average only.
        auto summary = [&](const QString& name, int tag, double scale, bool average) {
            CountResultRow row;
            row.tag = tag;
            row.cells << name << QString() << QString();
            if (m_shape == 1)
                row.cells << FormatSingle(sumShape / scale);
            else if (m_shape == 2)
                row.cells << QString();
            row.cells << FormatSingle(sumP / scale) << FormatSingle(sumA / scale)
                      << (m_totalArea > 0 ? FormatSingle(sumPixelA * 100 / (m_totalArea * scale)) : QString())
                      << (average ? FormatSingle(sumIntensity / scale) : QString());
            return row;
        };
        rows.push_back(summary(Text(u"ids_avg"), kCountAverageRowTag, dn, true));
        rows.push_back(summary(Text(u"ids_total"), kCountTotalRowTag, 1.0, false));
    }
    Q_UNUSED(hasShape);
    return rows;
}

std::vector<CountResultRow> CountResultModel::CategoryRows(double f) const
{
    std::vector<CountResultRow> rows;
    const std::size_t n = m_shownStats.size();
    int total = 0;
    for (const CountCategoryStats& s : m_shownStats)
        total += s.count;
    for (std::size_t i = 0; i < n; ++i) {
        // Category rows keep the default tag 0, so the tag does not tell them apart.
        const CountCategoryStats& s = m_shownStats[m_sortAscending ? i : n - 1 - i];
        CountResultRow row;
        row.cells << m_names[std::size_t(s.index)] << QString::number(s.count)
                  << (total > 0 ? FormatSingle(s.count * 100.0 / total) : QString());
        if (s.count > 0) {
            row.cells << FormatSingle(s.intensityMean) << FormatSingle(s.intensityStd)
                      << FormatSingle(s.areaMean * f * f) << FormatSingle(s.areaStd * f * f)
                      << (m_totalArea > 0 ? FormatSingle(s.count * s.areaMean * 100 / m_totalArea) : QString())
                      << FormatSingle(s.perimeterMean * f) << FormatSingle(s.perimeterStd * f);
        } else {
            // Fills columns 3 to 9, so that an empty category's row is as long as the others.
            for (int c = 3; c < 10; ++c)
                row.cells << QString();
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<int> CountColumnWidths(const std::optional<QByteArray>& stored, int columns, int usable, int minimum)
{
    std::vector<int> widths;
    if (columns <= 0)
        return widths;
    // A value of any other length counts as absent: eight columns need exactly 64 bytes.
    const bool valid = stored && !stored->isEmpty() && stored->size() == qsizetype(columns) * 8;
    for (int i = 0; i < columns; ++i) {
        double ratio = 0;
        if (valid)
            ratio = qFromLittleEndian<double>(stored->constData() + i * 8);
        // Written as a negation so that a NaN from the stored bytes also falls back on equal
        // shares. With 8 columns and 400 usable pixels that is 0.125, or 50 pixels each.
        if (!(ratio >= 0.001))
            ratio = 1.0 / columns;
        widths.push_back(std::max(minimum, int(std::lround(usable * ratio))));
    }
    return widths;
}

// Dividing by the usable width makes the value independent of the window size. The caller must
// pass a usable width above 0.
QByteArray CountColumnRatios(const std::vector<int>& widths, int usable)
{
    QByteArray bytes(qsizetype(widths.size()) * 8, '\0');
    for (std::size_t i = 0; i < widths.size(); ++i)
        qToLittleEndian<double>(double(widths[i]) / usable, bytes.data() + i * 8);
    return bytes;
}
