/*
 * Reads and writes lists of kernels as binary files, supplies the built-in kernels when a file
 * can't be used, and converts between a kernel's sparse cells and a full grid. Cells are stored as
 * offsets from the anchor, with dy growing upwards while grid rows grow downwards. LoadKernelLists
 * chooses between files and built-ins; ReadKernelFile checks every record before it touches the
 * caller's list. Names compare without regard to case, both for finding a kernel and for keeping a
 * list in order.
 */
#include "imageui/dialogs/KernelFiles.h"

#include "core/AppDataPath.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A full 9 x 9 grid, the largest the kernel editor builds.
constexpr int kMaxCells = 81;
constexpr int kMaxNameLength = 255;
constexpr int kMaxExtent = 255;
// width, height, anchors, count, bias and the name length
constexpr qsizetype kFixedRecordBytes = 7 * 4;

// Reads forward through a byte array and refuses to pass its end; a refused read leaves the
// position where it was. It keeps a reference, so the array must outlive the reader.
class ByteReader
{
public:
    explicit ByteReader(const QByteArray& data) : m_data(data) {}

    bool Int(std::int32_t& value)
    {
        if (Remaining() < 4)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_data.constData() + m_pos);
        // Low byte first, whatever the machine's own order: 2C 01 00 00 is 44 + 256 = 300.
        value = std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                             std::uint32_t(p[3]) << 24);
        m_pos += 4;
        return true;
    }
    bool Bytes(qsizetype n, const char*& out)
    {
        if (n < 0 || Remaining() < n)
            return false;
        // Points into the array; nothing is copied.
        out = m_data.constData() + m_pos;
        m_pos += n;
        return true;
    }
    qsizetype Remaining() const { return m_data.size() - m_pos; }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

QString FromWindows1252(const char* bytes, qsizetype length)
{
    // The name ends at the first zero byte, even if the stored length goes on.
    const std::string zeroEnded(bytes, std::find(bytes, bytes + length, '\0'));
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == iconv_t(-1))
        return QString::fromLatin1(zeroEnded.data(), qsizetype(zeroEnded.size()));
    // Four bytes of room for each input byte is more than UTF-8 needs for a Windows-1252
    // character, so the output can't run out.
    std::string out(zeroEnded.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(zeroEnded.data());
    std::size_t inLeft = zeroEnded.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    // Bytes Windows-1252 leaves undefined stop the conversion; the text read so far stays.
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    return QString::fromUtf8(out.data(), qsizetype(out.size() - outLeft));
}

KernelHandle MakeKernel(const KERNAL& shape, const std::vector<KernelCell>& cells, const QString& name,
                        const std::vector<std::int32_t>& values)
{
    // The record merely points at the caller's vectors and the local text, which is gone after the
    // return. The handle is therefore made from a clone, not from the record.
    KERNAL record = shape;
    record.count = std::int32_t(cells.size());
    record.cells = cells.data();
    record.values = values.data();
    const std::u16string text = name.toStdU16String();
    record.name = text.c_str();
    return KernelHandle(KernelClone(&record));
}

bool ReadRecord(ByteReader& in, bool currentForm, KernelHandle& out)
{
    KERNAL shape{};
    std::int32_t count = 0;
    if (!in.Int(shape.width) || !in.Int(shape.height) || !in.Int(shape.anchorX) || !in.Int(shape.anchorY) ||
        !in.Int(count) || !in.Int(shape.bias))
        return false;
    // Checked before anything is allocated from `count`. The anchor has to lie inside the kernel,
    // as the cell offsets are measured from it.
    if (shape.width < 1 || shape.height < 1 || shape.width > kMaxExtent || shape.height > kMaxExtent ||
        shape.anchorX < 0 || shape.anchorX >= shape.width || shape.anchorY < 0 || shape.anchorY >= shape.height ||
        count < 0 || count > kMaxCells)
        return false;
    std::vector<KernelCell> cells(std::size_t(count), KernelCell{0, 0});
    for (KernelCell& cell : cells) {
        if (!in.Int(cell.dx) || !in.Int(cell.dy))
            return false;
        // In 64 bits, because a damaged file may hold any offset and the sum could overflow 32.
        // With the anchor at 1, 1, a cell of dx 1, dy 1 lands in column 2, row 0.
        const qint64 column = qint64(shape.anchorX) + cell.dx;
        const qint64 row = qint64(shape.anchorY) - cell.dy;
        if (column < 0 || column >= shape.width || row < 0 || row >= shape.height)
            return false;
    }
    std::int32_t length = 0;
    if (!in.Int(length) || length < 0 || length > kMaxNameLength)
        return false;
    QString name;
    const char* bytes = nullptr;
    // The current form stores two bytes for each UTF-16 unit, low byte first; the other form
    // stores one Windows-1252 byte for each character. `length` counts units or characters, not
    // bytes.
    if (currentForm) {
        if (!in.Bytes(qsizetype(length) * 2, bytes))
            return false;
        name.resize(length);
        for (int i = 0; i < length; ++i)
            name[i] = QChar(char16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8));
    } else {
        if (!in.Bytes(length, bytes))
            return false;
        name = FromWindows1252(bytes, length);
    }
    std::vector<std::int32_t> values(std::size_t(count), 0);
    for (std::int32_t& value : values)
        if (!in.Int(value))
            return false;
    out = MakeKernel(shape, cells, name, values);
    return bool(out);
}

void PutInt(QByteArray& out, std::int32_t value)
{
    // The counterpart of ByteReader::Int. Shifting the unsigned value gives the same bytes
    // everywhere; -1 becomes four FF bytes.
    const auto v = std::uint32_t(value);
    const char bytes[4] = {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
    out.append(bytes, 4);
}

void AppendBuiltins(KernelList& list, std::initializer_list<int> indices)
{
    for (const int index : indices)
        if (KernelHandle clone{KernelClone(GetBuiltinKernel(index))})
            list.push_back(std::move(clone));
}

} // namespace

QString KernelName(const KERNAL* kernel)
{
    return kernel && kernel->name ? QString::fromUtf16(kernel->name) : QString();
}

int CompareKernelNames(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

int SortedKernelIndex(const KernelList& list, const QString& name)
{
    int index = 0;
    // Going past equal names puts a new kernel after those of the same name. The list must already
    // be in name order, since the search stops at the first greater name: B goes to index 1
    // between A and C.
    while (index < int(list.size()) && CompareKernelNames(KernelName(list[std::size_t(index)].get()), name) <= 0)
        ++index;
    return index;
}

int InsertKernelSorted(KernelList& list, KernelHandle kernel)
{
    // The name has to be read before the handle is moved into the list.
    const int index = SortedKernelIndex(list, KernelName(kernel.get()));
    list.insert(list.begin() + index, std::move(kernel));
    return index;
}

int FindKernelName(const KernelList& list, const QString& name)
{
    // Looks at every entry in turn, so it also works on a list that is not in name order.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (CompareKernelNames(KernelName(list[i].get()), name) == 0)
            return int(i);
    return -1;
}

void AppendBuiltinMorphKernels(KernelList& list)
{
    AppendBuiltins(list, {1, 2, 4, 5, 21, 22, 23, 24, 28});
}

void AppendBuiltinConvKernels(KernelList& list)
{
    AppendBuiltins(list, {9, 10, 11, 6, 7, 8, 12, 13, 14, 15, 16, 17, 27, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42,
                          43, 44});
}

KernelFileStatus ReadKernelFile(const QString& path, KernelList& list)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return KernelFileStatus::Missing;
    const QByteArray data = file.readAll();
    ByteReader in(data);
    std::int32_t first = 0;
    if (!in.Int(first))
        return KernelFileStatus::Damaged;
    // A leading -1 marks the current form and the count follows it. In the other form the first
    // number is the count itself.
    const bool currentForm = first == -1;
    std::int32_t count = first;
    if (currentForm && !in.Int(count))
        return KernelFileStatus::Damaged;
    // Each record takes at least 28 bytes, so 280 remaining bytes allow no more than 10 records.
    // This keeps a damaged count from reserving a huge list.
    if (count < 0 || count > in.Remaining() / kFixedRecordBytes)
        return KernelFileStatus::Damaged;
    // Records gather here first; the caller's list is replaced after the last one has been read,
    // so a missing or damaged file leaves it unchanged.
    KernelList read;
    read.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        KernelHandle kernel;
        if (!ReadRecord(in, currentForm, kernel))
            return KernelFileStatus::Damaged;
        read.push_back(std::move(kernel));
    }
    list = std::move(read);
    return KernelFileStatus::Read;
}

bool WriteKernelFile(const QString& path, const KernelList& list, QString* error)
{
    QByteArray out;
    // Files are written in the current form, whichever form they were read from.
    PutInt(out, -1);
    PutInt(out, std::int32_t(list.size()));
    for (const KernelHandle& kernel : list) {
        const KERNAL& k = *kernel;
        // The order of the fields here must match ReadRecord: these six, the cells, the name, then
        // the values.
        for (const std::int32_t v : {k.width, k.height, k.anchorX, k.anchorY, k.count, k.bias})
            PutInt(out, v);
        for (std::int32_t i = 0; i < k.count; ++i) {
            PutInt(out, k.cells[i].dx);
            PutInt(out, k.cells[i].dy);
        }
        const QString name = KernelName(&k);
        PutInt(out, std::int32_t(name.size()));
        for (const QChar c : name) {
            const char bytes[2] = {char(c.unicode() & 0xff), char(c.unicode() >> 8)};
            out.append(bytes, 2);
        }
        for (std::int32_t i = 0; i < k.count; ++i)
            PutInt(out, k.values[i]);
    }
    const WholeFileResult saved = SaveWholeFile(path, out);
    // `error` may be null, and it is left alone when the save succeeds.
    if (!saved && error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), saved.text);
    return saved.Ok();
}

QString GetKernelFilePath(const QString& fileName)
{
    QString folder = UserDataFolder();
    // Without a user data folder the files are looked for beside the program.
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return folder + QLatin1Char('/') + fileName;
}

// Fills both lists afresh. The answer is true when the files were passed over because of the two
// flags, or when `keyOpen` is false and neither file exists; otherwise it is false.
bool LoadKernelLists(KernelLists& lists, const QString& folder, bool keyOpen, bool firstOpenIsZero)
{
    lists.morphological.clear();
    lists.convolution.clear();
    const QString morphPath = folder + QLatin1Char('/') + kMorphKernelFile;
    const QString convPath = folder + QLatin1Char('/') + kConvKernelFile;
    if (keyOpen && !firstOpenIsZero) {
        AppendBuiltinMorphKernels(lists.morphological);
        AppendBuiltinConvKernels(lists.convolution);
        return true;
    }
    const KernelFileStatus morph = ReadKernelFile(morphPath, lists.morphological);
    // Without the morphological file both lists become the built-ins, and an existing convolution
    // file is not read.
    if (morph == KernelFileStatus::Missing) {
        AppendBuiltinMorphKernels(lists.morphological);
        AppendBuiltinConvKernels(lists.convolution);
        return !keyOpen && !QFile::exists(convPath);
    }
    // The failed read left the list empty, so the built-ins don't mix with half a file. Each list
    // falls back on its own from here.
    if (morph == KernelFileStatus::Damaged)
        AppendBuiltinMorphKernels(lists.morphological);
    if (ReadKernelFile(convPath, lists.convolution) != KernelFileStatus::Read)
        AppendBuiltinConvKernels(lists.convolution);
    return false;
}

std::vector<int> KernelGridValues(const KERNAL* kernel, bool morphological)
{
    if (!kernel || kernel->width < 1 || kernel->height < 1)
        return {};
    std::vector<int> grid(std::size_t(kernel->width) * std::size_t(kernel->height), 0);
    for (std::int32_t k = 0; k < kernel->count; ++k) {
        const int column = kernel->anchorX + kernel->cells[k].dx;
        const int row = kernel->anchorY - kernel->cells[k].dy;
        if (column < 0 || column >= kernel->width || row < 0 || row >= kernel->height)
            continue;
        const int value = kernel->values ? kernel->values[k] : 0;
        // In the grid 0 means "no cell", so a morphological cell whose value is 0 is shown as 1.
        // KernelFromGrid turns that 1 back into 0.
        grid[std::size_t(row) * std::size_t(kernel->width) + std::size_t(column)] =
            morphological && value == 0 ? 1 : value;
    }
    return grid;
}

KernelHandle KernelFromGrid(int width, int height, int anchorX, int anchorY, int bias, const QString& name,
                            const std::vector<int>& grid, bool morphological)
{
    // The grid must hold exactly one number for each cell; otherwise the result is an empty
    // handle.
    if (width < 1 || height < 1 || grid.size() != std::size_t(width) * std::size_t(height))
        return {};
    KERNAL shape{};
    shape.width = width;
    shape.height = height;
    shape.anchorX = anchorX;
    shape.anchorY = anchorY;
    shape.bias = bias;
    std::vector<KernelCell> cells;
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // Zeros are not stored, so the kernel holds just the cells that take part.
        if (grid[i] == 0)
            continue;
        const int column = int(i % std::size_t(width));
        const int row = int(i / std::size_t(width));
        // The reverse of the step in KernelGridValues: in a grid 3 wide, index 5 is column 2, row
        // 1, which with the anchor at 1, 1 becomes dx 1, dy 0.
        cells.push_back(KernelCell{column - anchorX, anchorY - row});
        values.push_back(morphological && grid[i] == 1 ? 0 : grid[i]);
    }
    return MakeKernel(shape, cells, name, values);
}
