#include "platform/RegistryFile.h"

#include "platform/DelayedFlush.h"
#include "platform/ThreadHandOff.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds the store's lock. Qt's mutex is not built with the thread sanitizer, so
// the ordering it gives between threads is passed on explicitly: what one holder
// did is visible to the next.
class StoreLock
{
public:
    explicit StoreLock(QRecursiveMutex& mutex) : m_mutex(mutex)
    {
        m_mutex.lock();
        MarkTakenOver(&m_mutex);
    }
    ~StoreLock()
    {
        MarkHandedOff(&m_mutex);
        m_mutex.unlock();
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    QRecursiveMutex& m_mutex;
};

QString Fold(const QString& s) { return s.toCaseFolded(); }

// Key paths keep their backslashes as they are; the few characters that would
// break the "[...]" line are written as %XX.
QByteArray EscapeKey(const QString& path)
{
    QByteArray out;
    for (char ch : path.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == ']' || c == '%')
            out += '%' + QByteArray::number(c, 16).rightJustified(2, '0');
        else
            out += ch;
    }
    return out;
}

QString UnescapeKey(const QByteArray& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QByteArray EscapeText(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size() + 8);
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\x";
                out += QByteArray::number(c, 16).rightJustified(2, '0');
            } else {
                out += ch;
            }
        }
    }
    return out;
}

// Reads an escaped text from `line` starting at `pos` up to the unescaped
// terminator; pos ends just past the terminator. False when there is none.
bool UnescapeUntil(const QByteArray& line, qsizetype& pos, char terminator, QString& out)
{
    QByteArray bytes;
    while (pos < line.size()) {
        // The plain run before the next terminator or escape, in one piece.
        qsizetype end = pos;
        while (end < line.size() && line[end] != terminator && line[end] != '\\')
            ++end;
        bytes.append(line.constData() + pos, end - pos);
        pos = end;
        if (pos == line.size())
            break;
        if (line[pos++] == terminator) {
            out = QString::fromUtf8(bytes);
            return true;
        }
        // An escape; a backslash that ends the line stays as it is.
        if (pos >= line.size()) {
            bytes += '\\';
            continue;
        }
        const char e = line[pos++];
        switch (e) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'x':
            if (pos + 2 <= line.size()) {
                bool ok = false;
                const int v = line.mid(pos, 2).toInt(&ok, 16);
                if (ok) {
                    bytes += char(v);
                    pos += 2;
                    break;
                }
            }
            bytes += 'x';
            break;
        default: bytes += e; break;
        }
    }
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Comma-separated bytes in hexadecimal, blanks around each allowed, empty items
// skipped. Window layouts are stored so, kilobytes of them: the common item, plain
// digits, is read in place; any other is left to Qt's number parsing as before.
bool ParseHex(const QByteArray& text, QByteArray& out)
{
    out.clear();
    out.reserve(text.size() / 3 + 1);
    const char* p = text.constData();
    const char* const end = p + text.size();
    for (bool more = true; more;) {
        const char* itemEnd = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
        more = itemEnd != nullptr;
        if (!more)
            itemEnd = end;
        const char* first = p;
        const char* last = itemEnd;
        while (first < last && IsBlank(*first))
            ++first;
        while (last > first && IsBlank(last[-1]))
            --last;
        if (more)
            p = itemEnd + 1;
        if (first == last)
            continue;
        uint v = 0;
        bool plain = last - first <= 8;
        for (const char* c = first; plain && c < last; ++c) {
            const int digit = HexDigit(*c);
            plain = digit >= 0;
            v = (v << 4) | uint(digit);
        }
        if (!plain) {
            bool ok = false;
            v = QByteArray(first, last - first).toUInt(&ok, 16);
            if (!ok)
                return false;
        }
        if (v > 0xFF)
            return false;
        out += char(v);
    }
    return true;
}

// How long a write waits for another process to release the lock file. A lock
// older than the stale time is left by a process that hangs or died.
constexpr int kLockWaitMs = 2000;
constexpr int kStaleLockMs = 5000;

enum class ReadOutcome { Absent, Read, Failed };

// Reads the whole file. Only a file that does not exist counts as absent: one that
// exists but cannot be opened or read (permissions, a directory, EIO, too many
// open files) is a failure, never an empty store.
ReadOutcome ReadWholeFile(const QString& path, QByteArray& text, QString& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadOutcome::Absent;
        error = QString::fromLocal8Bit(std::strerror(errno));
        return ReadOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = QString::fromLocal8Bit(std::strerror(EISDIR));
        return ReadOutcome::Failed;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return ReadOutcome::Failed;
    }
    text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return ReadOutcome::Failed;
    }
    return ReadOutcome::Read;
}

// A file without write permission is the user's way of fixing its values.
bool IsReadOnlyOnDisk(const QString& path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0)
        return false;
    return (st.st_mode & S_IWUSR) == 0 || ::access(name.constData(), W_OK) != 0;
}

} // namespace

RegistryFile::RegistryFile(QString filePath, Mode mode) : m_path(std::move(filePath)), m_mode(mode)
{
    Reload();
}

RegistryFile::~RegistryFile()
{
    m_delayedFlush.reset();
    if (m_mode == Mode::ReadWrite)
        Flush();
}

void RegistryFile::SetWriteDelay(std::chrono::milliseconds delay)
{
    const StoreLock lock(m_mutex);
    if (delay <= std::chrono::milliseconds::zero() || !QCoreApplication::instance() || m_mode == Mode::ReadOnly) {
        m_delayedFlush.reset();
        WriteLocked();
        return;
    }
    m_delayedFlush = std::make_unique<DelayedFlush>(delay, [this] { Flush(); });
    if (m_dirty)
        m_delayedFlush->Schedule();
}

QString RegistryFile::NormalizeKey(const QString& key)
{
    QString k = key;
    k.replace('/', '\\');
    while (k.contains("\\\\"))
        k.replace("\\\\", "\\");
    while (k.startsWith('\\'))
        k.remove(0, 1);
    while (k.endsWith('\\'))
        k.chop(1);
    return k;
}

RegistryFile::Key* RegistryFile::FindKey(const QString& folded)
{
    const auto found = m_index.constFind(folded);
    return found == m_index.cend() ? nullptr : &m_keys[found.value()];
}

void RegistryFile::RebuildIndexLocked()
{
    m_index.clear();
    m_index.reserve(qsizetype(m_keys.size()));
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        m_index.insert(m_keys[i].folded, i);
}

const RegistryFile::Key* RegistryFile::FindKey(const QString& folded) const
{
    return const_cast<RegistryFile*>(this)->FindKey(folded);
}

std::optional<RegValue> RegistryFile::Value(const QString& key, const QString& name) const
{
    const StoreLock lock(m_mutex);
    const Key* k = FindKey(Fold(NormalizeKey(key)));
    if (!k)
        return std::nullopt;
    const QString folded = Fold(name);
    for (const Entry& e : k->values)
        if (e.folded == folded)
            return e.value;
    return std::nullopt;
}

bool RegistryFile::KeyExists(const QString& key) const
{
    const StoreLock lock(m_mutex);
    const QString folded = Fold(NormalizeKey(key));
    for (const Key& k : m_keys)
        if (k.folded == folded || k.folded.startsWith(folded + '\\'))
            return true;
    return false;
}

QStringList RegistryFile::ValueNames(const QString& key) const
{
    const StoreLock lock(m_mutex);
    QStringList names;
    if (const Key* k = FindKey(Fold(NormalizeKey(key))))
        for (const Entry& e : k->values)
            names << e.name;
    return names;
}

QStringList RegistryFile::SubKeys(const QString& key) const
{
    const StoreLock lock(m_mutex);
    const QString prefix = NormalizeKey(key);
    const QString foldedPrefix = prefix.isEmpty() ? QString() : Fold(prefix) + '\\';
    QStringList names;
    QSet<QString> folded;
    for (const Key& k : m_keys) {
        if (!k.folded.startsWith(foldedPrefix))
            continue;
        const QString rest = k.path.mid(foldedPrefix.size());
        const QString child = rest.section('\\', 0, 0);
        if (!child.isEmpty() && !folded.contains(Fold(child))) {
            names << child;
            folded.insert(Fold(child));
        }
    }
    return names;
}

void RegistryFile::ApplyLocked(const Change& c)
{
    const QString path = NormalizeKey(c.key);
    const QString folded = Fold(path);
    switch (c.kind) {
    case Change::Kind::Set: {
        Key* k = FindKey(folded);
        if (!k) {
            m_keys.push_back({path, folded, {}});
            m_index.insert(folded, m_keys.size() - 1);
            k = &m_keys.back();
        }
        const QString name = Fold(c.name);
        for (Entry& e : k->values) {
            if (e.folded == name) {
                e.value = c.value;
                return;
            }
        }
        k->values.push_back({c.name, name, c.value});
        return;
    }
    case Change::Kind::DeleteValue:
        if (Key* k = FindKey(folded)) {
            const QString name = Fold(c.name);
            std::erase_if(k->values, [&](const Entry& e) { return e.folded == name; });
        }
        return;
    case Change::Kind::DeleteKey:
        std::erase_if(m_keys, [&](const Key& k) {
            return k.folded == folded || k.folded.startsWith(folded + '\\');
        });
        RebuildIndexLocked();
        return;
    }
}

bool RegistryFile::SetValue(const QString& key, const QString& name, const RegValue& value)
{
    if (m_mode == Mode::ReadOnly)
        return false;
    const StoreLock lock(m_mutex);
    Change c{Change::Kind::Set, key, name, value};
    ApplyLocked(c);
    m_pending.push_back(std::move(c));
    return CommitLocked();
}

bool RegistryFile::DeleteValue(const QString& key, const QString& name)
{
    if (m_mode == Mode::ReadOnly)
        return false;
    const StoreLock lock(m_mutex);
    Change c{Change::Kind::DeleteValue, key, name, {}};
    ApplyLocked(c);
    m_pending.push_back(std::move(c));
    return CommitLocked();
}

bool RegistryFile::DeleteKey(const QString& key)
{
    if (m_mode == Mode::ReadOnly || NormalizeKey(key).isEmpty())
        return false;
    const StoreLock lock(m_mutex);
    Change c{Change::Kind::DeleteKey, key, {}, {}};
    ApplyLocked(c);
    m_pending.push_back(std::move(c));
    return CommitLocked();
}

bool RegistryFile::CommitLocked()
{
    m_dirty = true;
    if (m_deferDepth > 0)
        return true;
    if (m_delayedFlush) {
        m_delayedFlush->Schedule();
        return true;
    }
    return WriteLocked();
}

RegistryFile::FileStamp RegistryFile::StampOnDisk() const
{
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void RegistryFile::Reload()
{
    const StoreLock lock(m_mutex);
    ReloadLocked();
}

void RegistryFile::ReloadLocked()
{
    QByteArray text;
    QString error;
    const FileStamp stamp = StampOnDisk();
    const ReadOutcome outcome = ReadWholeFile(m_path, text, error);
    if (outcome == ReadOutcome::Failed) {
        // What was read before stays; the file is read again before every write.
        m_fileState = FileState::Unreadable;
        ReportOnceLocked(QStringLiteral("cannot be read (%1); settings are kept in memory and the file is left as it is")
                             .arg(error));
        return;
    }
    std::vector<Key> keys;
    const bool understood = Parse(text, keys);
    if (!understood)
        keys.clear();
    m_keys = std::move(keys);
    RebuildIndexLocked();
    m_fileState = understood ? FileState::Read : FileState::NotAStore;
    m_loadedStamp = stamp;
    // Changes not yet written stay in force over what the file says.
    for (const Change& c : m_pending)
        ApplyLocked(c);
}

// One message for a run of failures, until a write succeeds again: a store that
// fails on every slider step must not flood standard error.
void RegistryFile::ReportOnceLocked(const QString& message)
{
    if (m_failureReported)
        return;
    m_failureReported = true;
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(m_path), qUtf8Printable(message));
    std::fflush(stderr);
}

bool RegistryFile::WriteFailedLocked(const QString& reason)
{
    ReportOnceLocked(QStringLiteral("not written (%1); the changes are kept in memory").arg(reason));
    return false;
}

// The file is kept as "<file>.bad" (or ".bad.2" and on when that is taken) before
// a store replaces it.
bool RegistryFile::KeepBadFileLocked() const
{
    for (int n = 1; n <= 9; ++n) {
        const QString copy = m_path + (n == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad.%1").arg(n));
        if (QFile::copy(m_path, copy)) {
            std::fprintf(stderr, "%s: not a settings file; kept as %s and replaced\n", qUtf8Printable(m_path),
                         qUtf8Printable(QFileInfo(copy).fileName()));
            std::fflush(stderr);
            return true;
        }
    }
    return false;
}

bool RegistryFile::WriteLocked()
{
    if (!m_dirty)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Serialises writers of other processes for the merge-then-write below; a
    // writer that cannot have it writes nothing rather than undo another's values.
    QLockFile lockFile(m_path + ".lock");
    lockFile.setStaleLockTime(kStaleLockMs);
    if (!lockFile.tryLock(kLockWaitMs))
        return WriteFailedLocked(QStringLiteral("the lock file is held by another program"));
    if (m_fileState != FileState::Read || StampOnDisk() != m_loadedStamp)
        ReloadLocked();
    if (m_fileState == FileState::Unreadable)
        return WriteFailedLocked(QStringLiteral("the file cannot be read"));
    if (IsReadOnlyOnDisk(m_path))
        return WriteFailedLocked(QStringLiteral("the file is read-only"));
    if (m_fileState == FileState::NotAStore && !KeepBadFileLocked())
        return WriteFailedLocked(QStringLiteral("the file is not a settings file and no copy of it could be kept"));
    // Settings may hold what other users of the machine should not read: the
    // file is the user's alone, whatever the umask.
    if (const WholeFileResult saved = SaveWholeFile(m_path, SerializeLocked(), SaveMode::OwnerOnly); !saved)
        return WriteFailedLocked(saved.text);
    m_pending.clear();
    m_dirty = false;
    m_failureReported = false;
    m_fileState = FileState::Read;
    m_loadedStamp = StampOnDisk();
    ++m_writeCount;
    return true;
}

bool RegistryFile::Flush()
{
    const StoreLock lock(m_mutex);
    return m_mode == Mode::ReadOnly || WriteLocked();
}

RegistryFile::DeferWrites::DeferWrites(RegistryFile& file) : m_file(file)
{
    const StoreLock lock(m_file.m_mutex);
    ++m_file.m_deferDepth;
}

RegistryFile::DeferWrites::~DeferWrites()
{
    const StoreLock lock(m_file.m_mutex);
    if (--m_file.m_deferDepth == 0 && m_file.m_mode == Mode::ReadWrite && m_file.m_dirty)
        m_file.CommitLocked();
}

QByteArray RegistryFile::Serialize() const
{
    const StoreLock lock(m_mutex);
    return SerializeLocked();
}

QByteArray RegistryFile::SerializeLocked() const
{
    QByteArray out = "; Settings of Norvane. Values are typed: dword:hex, \"text\", hex:bytes.\n";
    for (const Key& k : m_keys) {
        out += "\n[" + EscapeKey(k.path) + "]\n";
        for (const Entry& e : k.values) {
            out += '"' + EscapeText(e.name) + "\"=";
            switch (e.value.type) {
            case RegValue::Type::Dword:
                out += "dword:" + QByteArray::number(e.value.dword, 16).rightJustified(8, '0');
                break;
            case RegValue::Type::String:
                out += '"' + EscapeText(e.value.string) + '"';
                break;
            case RegValue::Type::Qword:
                out += "hex(b):";
                for (int i = 0; i < 8; ++i) {
                    if (i > 0)
                        out += ',';
                    out += QByteArray::number(uint((e.value.qword >> (8 * i)) & 0xFF), 16).rightJustified(2, '0');
                }
                break;
            case RegValue::Type::Binary: {
                out += "hex:";
                const QByteArray& b = e.value.binary;
                for (qsizetype i = 0; i < b.size(); ++i) {
                    if (i > 0) {
                        out += ',';
                        if (i % 32 == 0)
                            out += "\\\n  ";
                    }
                    out += QByteArray::number(uchar(b[i]), 16).rightJustified(2, '0');
                }
                break;
            }
            }
            out += '\n';
        }
    }
    return out;
}

bool RegistryFile::Parse(const QByteArray& text, std::vector<Key>& keys)
{
    // A text store holds no NUL: this is binary data or UTF-16.
    if (text.contains('\0'))
        return false;
    // Keys and their values by folded name, so that reading grows with the file
    // and no more: a profile of many keys is read as fast as it is written.
    QHash<QString, std::size_t> keyIndex;
    QHash<std::pair<std::size_t, QString>, std::size_t> valueIndex; // (key index, folded name)
    // The lines are taken one at a time rather than split up front: a large
    // profile is held once, not again as a list of lines.
    const qsizetype length = text.size();
    qsizetype next = 0;
    const auto takeLine = [&text, &next, length]() {
        qsizetype end = text.indexOf('\n', next);
        if (end < 0)
            end = length;
        const QByteArray line = text.sliced(next, end - next).trimmed();
        next = end + 1;
        return line;
    };
    Key* current = nullptr;
    std::size_t currentIndex = 0;
    bool anyKey = false;
    bool anyOtherLine = false;
    while (next <= length) {
        QByteArray line = takeLine();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            if (end < 0) {
                current = nullptr;
                continue;
            }
            const QString path = NormalizeKey(UnescapeKey(line.mid(1, end - 1)));
            anyKey = true;
            const QString folded = Fold(path);
            const auto found = keyIndex.constFind(folded);
            if (found != keyIndex.cend()) {
                currentIndex = found.value();
            } else {
                keys.push_back({path, folded, {}});
                currentIndex = keys.size() - 1;
                keyIndex.insert(folded, currentIndex);
            }
            current = &keys[currentIndex];
            continue;
        }
        anyOtherLine = true;
        if (!current)
            continue;
        QString name;
        qsizetype pos = 0;
        if (line.startsWith('"')) {
            pos = 1;
            if (!UnescapeUntil(line, pos, '"', name))
                continue;
        } else if (line.startsWith('@')) {
            pos = 1;
        } else {
            continue;
        }
        if (pos >= line.size() || line[pos] != '=')
            continue;
        QByteArray data = line.mid(pos + 1).trimmed();
        RegValue value;
        if (data.startsWith('"')) {
            qsizetype vpos = 1;
            QString s;
            if (!UnescapeUntil(data, vpos, '"', s))
                continue;
            value = RegValue::FromString(s);
        } else if (data.startsWith("dword:")) {
            bool ok = false;
            const uint v = data.mid(6).trimmed().toUInt(&ok, 16);
            if (!ok)
                continue;
            value = RegValue::FromDword(v);
        } else if (data.startsWith("hex:")) {
            QByteArray hex = data.mid(4);
            while (hex.endsWith('\\') && next < length) {
                hex.chop(1);
                hex += takeLine();
            }
            QByteArray bytes;
            if (!ParseHex(hex, bytes))
                continue;
            value = RegValue::FromBinary(bytes);
        } else if (data.startsWith("hex(b):")) {
            QByteArray bytes;
            if (!ParseHex(data.mid(7), bytes) || bytes.size() != 8)
                continue;
            std::uint64_t v = 0;
            for (int b = 7; b >= 0; --b)
                v = (v << 8) | uchar(bytes[b]);
            value = RegValue::FromQword(v);
        } else {
            continue;
        }
        const QString folded = Fold(name);
        const std::pair<std::size_t, QString> entryKey(currentIndex, folded);
        const auto found = valueIndex.constFind(entryKey);
        if (found != valueIndex.cend()) {
            current->values[found.value()].value = value;
        } else {
            valueIndex.insert(entryKey, current->values.size());
            current->values.push_back({name, folded, value});
        }
    }
    // Text with lines but not one key is not a store either.
    return anyKey || !anyOtherLine;
}
