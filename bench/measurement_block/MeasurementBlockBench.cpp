// Writes and reads back the measurement block of 20,000 objects, as a layer holds
// them after automatic counting, beside the plainest public route to the same
// file: the same records put together field by field in memory, Qt's MD5 of them
// and one buffered fwrite; reading, one fread, the digest checked and every record
// parsed into a plain structure with its points. Ours also makes the program's
// objects (each told its values changed) where the plain route fills structures.
//
//   cmake --build build --target bench_measurement_block && build/bin/bench_measurement_block [rounds]
//
// The sides alternate, one run each a round (default 15); best and median of the
// rounds. The plain route's file must be ours byte for byte, and both must read
// back the same objects (type, bounds and points), or the bench stops with a
// message and prints no ratio.

#include "bench/BenchFigures.h"
#include "measure/objects/Circle.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Poly.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Also sizes the reserve in PlainBlock, so raising it scales both the test set and that estimate.
constexpr int kObjects = 20000;
// The record types of the circle's kinds.
bool IsCircleType(std::uint32_t type)
{
    // PlainBlock picks a record's layout by the object's class, but PlainRead has only the stored
    // type to go by. A circle type missing here would be parsed as a polygon and every later
    // record would be read from the wrong offset.
    return type == 10 || type == 11 || type == 12 || type == 13 || type == 21;
}

// Fills the set with one layer of alternating circles (even i) and 12-point polygons (odd i), with
// no randomness, so each run measures the same data. SameObjects relies on there being exactly one
// layer.
void Fill(LayerSet* set)
{
    auto* layer = new CLayer(set, QStringLiteral("Counted"));
    set->layers.push_back(layer);
    // The index and the pointer name the same layer and are set together; the index is what
    // PlainBlock stores.
    set->currentIndex = 0;
    set->currentLayer = layer;
    set->imageRect = ShapeRect{0, 0, 4096, 4096};
    for (int i = 0; i < kObjects; ++i) {
        // Spreads the objects over the image: i = 1 gives (37, 91), i = 200 gives (3400, 2200).
        // Positions repeat every 4000 objects. The polygon offsets reach at most 33 across and 16
        // down, so their points stay inside the 4096 square.
        const QPoint at((i * 37) % 4000, (i * 91) % 4000);
        Shape* shape = nullptr;
        if (i % 2) {
            auto* poly = new Poly(ShapeRect{}, PolyType::Polygon, 0);
            for (int k = 0; k < 12; ++k)
                poly->vertices.push_back(at + QPoint(k * 3, (k * k) % 17));
            // The vertices were pushed straight into the list, so the bounds have to be worked out
            // afterwards; they are written to the file and compared on reading.
            poly->UpdateBounds();
            shape = poly;
        } else {
            auto* circle = new Circle(at, CircleSubKind::CenterRadius);
            circle->pt[1] = at + QPoint(9, 0);
            shape = circle;
        }
        shape->layer = layer;
        layer->shapes.push_back(shape);
    }
}

// --- The plain route ------------------------------------------------------------------

class Bytes
{
public:
    // Appends the value's raw bytes in the machine's own byte order, with no padding between
    // fields. Callers mostly name T outright, so the width in the file is fixed by the call and
    // not by the field's declared type.
    template <class T>
    void Put(T value)
    {
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof value);
        // Copied rather than stored through a pointer, because single-byte fields leave the later
        // ones at unaligned offsets.
        std::memcpy(m_bytes.data() + at, &value, sizeof value);
    }
    // A plain Put(p) with a point lands here, since a non-template overload wins over an equally
    // good template. A point is 8 bytes, x first.
    void Put(const QPoint& p)
    {
        Put<std::int32_t>(p.x());
        Put<std::int32_t>(p.y());
    }
    // Writes a fixed field of units UTF-16 code units: longer text is cut, shorter text is padded
    // with zeros. With 64 units a 7-letter name takes 14 bytes of text and 114 of zeros. Text that
    // fills the field has no terminator.
    void Name(const QString& text, std::size_t units)
    {
        const std::size_t n = std::min<std::size_t>(std::size_t(text.size()), units);
        m_bytes.append(reinterpret_cast<const char*>(text.utf16()), n * 2);
        m_bytes.append((units - n) * 2, '\0');
    }
    std::string& Data() { return m_bytes; }

private:
    std::string m_bytes;
};

// The block ours writes, put together from the objects' fields.
std::string PlainBlock(const LayerSet& set, const char* formatId)
{
    Bytes out;
    // A circle's record is 282 bytes and a 12-point polygon's 310, 296 on average, so 400 an
    // object holds these records without the string growing midway.
    out.Data().reserve(std::size_t(kObjects) * 400);
    // Holds the place of the head, whose size and digest are known only once the body is complete;
    // they are filled in at the end.
    out.Data().append(kMsmHeadSize, '\0');
    out.Put<std::uint32_t>(std::uint32_t(set.layers.size()));
    out.Put<std::int32_t>(set.currentIndex);
    out.Put<std::uint32_t>(set.storedValue);
    out.Put<double>(set.resolution);
    for (const CLayer* layer : set.layers) {
        out.Put<std::uint32_t>(std::uint32_t(layer->shapes.size()));
        out.Put<std::uint32_t>(layer->visible ? 1 : 0);
        out.Name(layer->name, 64);
        for (const Shape* shape : layer->shapes) {
            // Each shape must be a Circle or a Poly: whatever is not a circle is used as a polygon
            // without a further test.
            const auto* circle = dynamic_cast<const Circle*>(shape);
            const auto* poly = dynamic_cast<const Poly*>(shape);
            // Bytes that follow the common fields. A circle has its sub-kind, 3 points, the point
            // count, 5 more points and the flags: 4 + 24 + 4 + 40 + 4 = 76. A polygon has its
            // count, 8 bytes a vertex and the flags, so 12 vertices give 104.
            const std::uint32_t tail = circle ? 76 : 8 + 8 * std::uint32_t(poly->vertices.size());
            // The common fields come to 206 bytes, this length field included, so a 12-point
            // polygon stores 310. Adding a field to the record means changing this sum as well.
            out.Put<std::uint32_t>(206 + tail);
            out.Put<std::uint32_t>(std::uint32_t(shape->typeId));
            for (int v : {shape->bounds.left, shape->bounds.top, shape->bounds.right, shape->bounds.bottom})
                out.Put<std::int32_t>(v);
            out.Put<std::int32_t>(shape->bPen);
            out.Put<std::uint32_t>(shape->logpen.style);
            out.Put(shape->logpen.width);
            out.Put<std::uint32_t>(shape->logpen.color);
            out.Put<std::int32_t>(shape->bBrush);
            out.Put<std::uint32_t>(shape->logbrush.style);
            out.Put<std::uint32_t>(shape->logbrush.color);
            out.Put<std::uint32_t>(shape->logbrush.hatch);
            out.Put<std::uint8_t>(0);
            out.Put(shape->labelOffset);
            out.Name(shape->name, 64);
            out.Put<std::uint8_t>(shape->labelpos);
            out.Put<std::uint64_t>(shape->labelMix);
            if (circle) {
                out.Put<std::uint32_t>(std::uint32_t(circle->subKind));
                for (const QPoint& p : circle->pt)
                    out.Put(p);
                out.Put<std::int32_t>(circle->pointCount);
                for (const QPoint& p : circle->pt2)
                    out.Put(p);
                for (const QPoint& p : circle->partLabelOffset)
                    out.Put(p);
                out.Put<std::uint32_t>(circle->circleFlags);
            } else {
                out.Put<std::uint32_t>(std::uint32_t(poly->vertices.size()));
                for (const QPoint& p : poly->vertices)
                    out.Put(p);
                out.Put<std::uint32_t>(poly->polyFlags);
            }
        }
        out.Put<std::uint32_t>(0); // no groups
    }
    std::string& block = out.Data();
    const std::uint32_t size = std::uint32_t(block.size());
    // The size has to be in place before hashing, because the digest covers everything from offset
    // 32 on. The format id at 0 and the digest at 16 lie outside it.
    std::memcpy(block.data() + 32, &size, 4);
    std::memcpy(block.data(), formatId, 16);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(block.data() + 32, qsizetype(size - 32)), QCryptographicHash::Md5);
    std::memcpy(block.data() + 16, digest.constData(), 16);
    return block;
}

// Builds the block anew on every call, so its assembly and digest are timed along with the write.
// A non-null written receives a copy of the bytes for the final comparison; it is left alone on
// failure.
bool PlainWrite(const LayerSet& set, const char* formatId, const QString& path, std::string* written)
{
    const std::string block = PlainBlock(set, formatId);
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        return false;
    const bool wrote = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    // Closing comes first in the test so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may reach the disk only then.
    if (std::fclose(file) != 0 || !wrote)
        return false;
    if (written)
        *written = block;
    return true;
}

struct PlainObject
{
    std::uint32_t type = 0;
    std::int32_t bounds[4] = {};
    // In file order: the pen switch, style, the two halves of the width, and colour. The brush
    // below likewise holds its switch, style, colour and hatch.
    std::int32_t pen[5] = {};
    std::uint32_t brush[4] = {};
    QPoint labelOffset;
    std::u16string name;
    std::uint8_t labelpos = 0;
    std::uint64_t labelMix = 0;
    std::uint32_t subKind = 0;
    std::int32_t pointCount = 0;
    std::vector<QPoint> points; // a circle's eight, a polygon's vertices
    std::uint32_t flags = 0;
};

// Walks the bytes in order and remembers any overrun. A read past the end yields zeros, still
// moves the position on and clears m_ok for good, so a caller can parse a whole record and test
// Ok() once. It keeps a reference, so the vector must outlive it.
class Reader
{
public:
    Reader(const std::vector<char>& bytes, std::size_t at)
        : m_bytes(bytes), m_at(at)
    {
    }
    template <class T>
    T Get()
    {
        T value{};
        if (m_at + sizeof value <= m_bytes.size())
            std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        else
            m_ok = false;
        m_at += sizeof value;
        return value;
    }
    QPoint Point()
    {
        // Read into a local first: the order in which call arguments are evaluated is not fixed,
        // and two reads inside one call could swap x and y.
        const std::int32_t x = Get<std::int32_t>();
        return QPoint(x, Get<std::int32_t>());
    }
    std::u16string Name(std::size_t units)
    {
        std::u16string text(units, u'\0');
        if (m_at + units * 2 <= m_bytes.size())
            std::memcpy(text.data(), m_bytes.data() + m_at, units * 2);
        else
            m_ok = false;
        m_at += units * 2;
        // Drops the zero padding. When the field is full, find gives npos and min keeps the whole
        // length.
        text.resize(std::min(text.find(u'\0'), text.size()));
        return text;
    }
    bool Ok() const { return m_ok; }

private:
    const std::vector<char>& m_bytes;
    std::size_t m_at;
    bool m_ok = true;
};

// Loads the whole file, checks its length and digest, then parses the records of all layers into
// one flat list. The caller's objects are replaced only when everything succeeded.
bool PlainRead(const QString& path, std::vector<PlainObject>& objects)
{
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!file)
        return false;
    std::vector<char> bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        if (length > 0) {
            bytes.resize(std::size_t(length));
            std::rewind(file);
            if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
                bytes.clear();
        }
    }
    std::fclose(file);
    if (bytes.size() < kMsmHeaderSize)
        return false;
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + 32, 4);
    // The stored size must match the file's length before it is used as the range to hash, which
    // keeps the hash inside the buffer.
    if (size != bytes.size() ||
        QCryptographicHash::hash(QByteArrayView(bytes.data() + 32, qsizetype(size - 32)), QCryptographicHash::Md5) !=
            QByteArrayView(bytes.data() + 16, 16))
        return false;
    Reader in(bytes, kMsmHeadSize);
    const std::uint32_t layers = in.Get<std::uint32_t>();
    // This and the next two reads skip the current index, the stored value and the resolution;
    // they only move the reader on to the first layer.
    in.Get<std::int32_t>();
    in.Get<std::uint32_t>();
    in.Get<double>();
    std::vector<PlainObject> read;
    for (std::uint32_t l = 0; l < layers && in.Ok(); ++l) {
        const std::uint32_t count = in.Get<std::uint32_t>();
        in.Get<std::uint32_t>();
        in.Name(64);
        read.reserve(read.size() + count);
        for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
            PlainObject& o = read.emplace_back();
            // The record length is skipped, not used: the type and the vertex count alone decide
            // where the next record starts.
            in.Get<std::uint32_t>();
            o.type = in.Get<std::uint32_t>();
            for (std::int32_t& v : o.bounds)
                v = in.Get<std::int32_t>();
            for (std::int32_t& v : o.pen)
                v = in.Get<std::int32_t>();
            for (std::uint32_t& v : o.brush)
                v = in.Get<std::uint32_t>();
            in.Get<std::uint8_t>();
            o.labelOffset = in.Point();
            o.name = in.Name(64);
            o.labelpos = in.Get<std::uint8_t>();
            o.labelMix = in.Get<std::uint64_t>();
            if (IsCircleType(o.type)) {
                o.subKind = in.Get<std::uint32_t>();
                o.points.resize(8);
                // The file puts the point count between the first three points and the other five,
                // so the eight are read in two runs.
                for (int k = 0; k < 3; ++k)
                    o.points[std::size_t(k)] = in.Point();
                o.pointCount = in.Get<std::int32_t>();
                for (int k = 3; k < 8; ++k)
                    o.points[std::size_t(k)] = in.Point();
            } else {
                const std::uint32_t n = in.Get<std::uint32_t>();
                // Checked before the resize, so a wild count cannot ask for a huge allocation.
                // After an overrun n is 0 and the loop does nothing.
                if (n > 32768)
                    return false;
                o.points.resize(n);
                for (QPoint& p : o.points)
                    p = in.Point();
            }
            o.flags = in.Get<std::uint32_t>();
        }
        in.Get<std::uint32_t>(); // groups: none written
    }
    if (!in.Ok())
        return false;
    objects = std::move(read);
    return true;
}

// Whether ours read back what the plain route did.
bool SameObjects(const LayerSet& set, const std::vector<PlainObject>& plain)
{
    // The plain list has no layer boundaries, so its indexes match the shapes only when there is a
    // single layer.
    if (set.layers.size() != 1 || set.layers[0]->shapes.size() != plain.size())
        return false;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const Shape* shape = set.layers[0]->shapes[i];
        const PlainObject& o = plain[i];
        const ShapeRect& b = shape->bounds;
        if (std::uint32_t(shape->typeId) != o.type || b.left != o.bounds[0] || b.top != o.bounds[1] ||
            b.right != o.bounds[2] || b.bottom != o.bounds[3])
            return false;
        if (const auto* circle = dynamic_cast<const Circle*>(shape)) {
            // Compares the leading points only, those held in pt. The types already agree, and
            // PlainRead gives each circle type eight points, so there are enough to compare with.
            if (!std::equal(std::begin(circle->pt), std::end(circle->pt), o.points.begin()))
                return false;
        } else if (const auto* poly = dynamic_cast<const Poly*>(shape)) {
            if (poly->vertices != o.points)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Text that is not a number makes atoi return 0, which is raised to 1, so there is at least
    // one round to take a best and median from.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // Message boxes go to stderr and get their default answer, so the run does not wait for a
    // click.
    SetMessageBoxHandler([](const MessageBoxRequest& box) {
        std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
        return DefaultMessageBoxResult(box.type);
    });
    LayerSet set;
    Fill(&set);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counted.msm"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.msm"));

    // The format id is the one ours writes: the plain route copies it from ours.
    const QByteArray first = LayerSetMsmBytes(&set);
    // The plain route copies the first 16 bytes of this block, so it must be long enough to hold
    // them.
    if (first.size() < qsizetype(kMsmHeaderSize))
        BenchFail("our block was not made");

    std::vector<double> write, plainWrite, read, plainRead;
    QByteArray block;
    std::string plainBlock;
    LayerSet readBack;
    std::vector<PlainObject> plainObjects;
    for (int round = 0; round < rounds; ++round) {
        // The plain block is kept from the last round only, to be compared with ours from the same
        // round.
        const bool last = round + 1 == rounds;
        QElapsedTimer timer;
        timer.start();
        {
            // The inner braces end the QFile's life before the clock is read, so closing the file
            // is part of our time, as fclose is part of the plain route's.
            block = LayerSetMsmBytes(&set);
            QFile file(path);
            if (block.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(block) != block.size())
                BenchFail("our block was not written");
        }
        write.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        if (!PlainWrite(set, first.constData(), plainPath, last ? &plainBlock : nullptr))
            BenchFail("the plain route did not write its file");
        plainWrite.push_back(timer.nsecsElapsed() / 1e6);

        timer.start();
        {
            // A fresh set each round, destroyed inside the timed span, so our figure includes
            // freeing the objects.
            LayerSet again;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || !LayerSetReadMsmFile(&again, &file))
                BenchFail("our block did not read back");
        }
        read.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        if (!PlainRead(plainPath, plainObjects))
            BenchFail("the plain route did not read its file back");
        plainRead.push_back(timer.nsecsElapsed() / 1e6);
    }
    {
        // One more read outside the timing, to have a set that outlives the rounds for the
        // comparison.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !LayerSetReadMsmFile(&readBack, &file))
            BenchFail("our block did not read back");
    }
    // Checked before any figures are printed, as a ratio means nothing if the two sides did
    // different work.
    if (QByteArrayView(plainBlock.data(), qsizetype(plainBlock.size())) != QByteArrayView(block))
        BenchFail("the plain route's file is not ours byte for byte");
    if (!SameObjects(readBack, plainObjects))
        BenchFail("ours and the plain route read back different objects");

    // Prints one row; the ratios are ours over plain, so a best of 6.00 ms against 4.00 prints
    // 1.50 and a figure under 1 means ours was faster. The column widths must match the heading
    // printed below.
    const auto line = [](const char* what, const std::vector<double>& ours, const std::vector<double>& plain) {
        const double best = *std::min_element(ours.begin(), ours.end());
        const double plainBest = *std::min_element(plain.begin(), plain.end());
        std::printf("%-16s %8.2f %8.2f %8.2f %8.2f %7.2f %7.2f\n", what, best, Median(ours), plainBest, Median(plain),
                    best / plainBest, Median(ours) / Median(plain));
    };
    std::printf("measurement block of %d objects, %lld bytes; %d alternating rounds, load average %.1f\n\n", kObjects,
                qint64(block.size()), rounds, LoadAverage());
    std::printf("%-16s %8s %8s %8s %8s %7s %7s\n", "milliseconds", "ours", "median", "plain", "median", "best/",
                "med/");
    line("write", write, plainWrite);
    line("read and parse", read, plainRead);
    std::printf("\nThe same file byte for byte; the same objects read back (type, bounds, points).\n");
    return 0;
}
