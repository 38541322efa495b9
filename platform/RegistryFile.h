#pragma once
// A small hierarchical store of typed values kept in one human-readable file, in
// the manner of a registry export:
//
//   [Norvane\Settings]
//   "AeThreshold"=dword:00000005
//   "External"="/usr/bin/gimp"
//   "Preset"=hex:00,01,ff
//   "Mask"=hex(b):02,08,00,00,00,00,00,00
//
// Key paths use backslashes. Keys and value names are compared without regard to
// case, keeping the case they were first written with. Every change is written at
// once, atomically (the old file stays until the new one is complete), unless a
// DeferWrites guard is alive or a write delay gathers the changes of a burst. A
// change made by another process since the last read is merged in before a write,
// so two processes do not undo each other's values.
//
// The file is only written under its lock file. A file that exists but cannot be
// read, or has no write permission, is never written over; one that is not a store
// at all (binary data, UTF-16) is first kept beside as "<file>.bad". A write that
// cannot be made keeps the changes in memory, says so once on standard error, and
// is tried again by the next write, Flush() or the destructor.
// All members may be called from any thread.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct RegValue
{
    // Qword: a 64-bit number, stored as registry exports write it: "hex(b):"
    // followed by its eight bytes, least significant first.
    enum class Type { Dword, String, Binary, Qword };
    Type type = Type::Dword;
    std::uint32_t dword = 0;
    QString string;
    QByteArray binary;
    std::uint64_t qword = 0;

    static RegValue FromDword(std::uint32_t v) { return {Type::Dword, v, {}, {}}; }
    static RegValue FromString(QString v) { return {Type::String, 0, std::move(v), {}}; }
    static RegValue FromBinary(QByteArray v) { return {Type::Binary, 0, {}, std::move(v)}; }
    static RegValue FromQword(std::uint64_t v) { return {Type::Qword, 0, {}, {}, v}; }
    bool operator==(const RegValue&) const = default;
};

class DelayedFlush;

class RegistryFile
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    // The file need not exist; it is created by the first write.
    explicit RegistryFile(QString filePath, Mode mode = Mode::ReadWrite);
    // Writes what is still pending.
    ~RegistryFile();
    RegistryFile(const RegistryFile&) = delete;
    RegistryFile& operator=(const RegistryFile&) = delete;

    QString FilePath() const { return m_path; }
    bool IsReadOnly() const { return m_mode == Mode::ReadOnly; }

    std::optional<RegValue> Value(const QString& key, const QString& name) const;
    bool SetValue(const QString& key, const QString& name, const RegValue& value);
    bool DeleteValue(const QString& key, const QString& name);
    // Deletes the key with every key below it.
    bool DeleteKey(const QString& key);
    bool KeyExists(const QString& key) const;
    QStringList ValueNames(const QString& key) const;
    // Names of the keys directly below the key.
    QStringList SubKeys(const QString& key) const;

    // Reads the file again (changes of other processes); the store is empty when
    // the file does not exist.
    void Reload();
    // Writes pending changes; false when the file could not be written.
    bool Flush();

    // With a delay above zero, changes are written together `delay` after the
    // first change of a burst, on the thread of the application object's event
    // loop (a dragged slider writes many values). Without an application object,
    // or with zero, every change is written at once. Set on the application
    // object's thread.
    void SetWriteDelay(std::chrono::milliseconds delay);
    // How often the file has been written (diagnostics and tests).
    int WriteCount() const { return m_writeCount.load(); }

    // While alive, changes are kept in memory and written once at the end.
    class DeferWrites
    {
    public:
        explicit DeferWrites(RegistryFile& file);
        ~DeferWrites();
        DeferWrites(const DeferWrites&) = delete;
        DeferWrites& operator=(const DeferWrites&) = delete;

    private:
        RegistryFile& m_file;
    };

    // The text form of the file (also used by tests and for diagnostics).
    QByteArray Serialize() const;

private:
    struct Entry
    {
        QString name;
        QString folded;
        RegValue value;
    };
    struct Key
    {
        QString path;
        QString folded;
        std::vector<Entry> values;
    };

    static QString NormalizeKey(const QString& key);
    Key* FindKey(const QString& folded);
    const Key* FindKey(const QString& folded) const;
    // False when the text is not a store at all (binary data, another encoding).
    static bool Parse(const QByteArray& text, std::vector<Key>& keys);
    QByteArray SerializeLocked() const;
    void ReloadLocked();
    bool WriteLocked();
    bool CommitLocked();
    bool KeepBadFileLocked() const;
    bool WriteFailedLocked(const QString& reason);
    void ReportOnceLocked(const QString& message);
    struct FileStamp
    {
        qint64 size = -1;
        qint64 mtimeNs = -1;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp StampOnDisk() const;

    // What the last read of the file found.
    enum class FileState {
        Read,       // read and understood, or absent
        Unreadable, // exists but could not be read: never written over
        NotAStore,  // read but not understood: kept aside before it is replaced
    };

    QString m_path;
    Mode m_mode;
    mutable QRecursiveMutex m_mutex;
    std::vector<Key> m_keys;
    // Each key's place in m_keys by its folded path, so that lookups do not grow
    // with the profile.
    QHash<QString, std::size_t> m_index;
    void RebuildIndexLocked();
    FileStamp m_loadedStamp;
    FileState m_fileState = FileState::Read;
    int m_deferDepth = 0;
    bool m_dirty = false;
    bool m_failureReported = false;
    std::atomic<int> m_writeCount{0};
    std::unique_ptr<DelayedFlush> m_delayedFlush;
    // Changes made since the last write, replayed over a file another process
    // changed in the meantime.
    struct Change
    {
        enum class Kind { Set, DeleteValue, DeleteKey } kind;
        QString key, name;
        RegValue value;
    };
    std::vector<Change> m_pending;
    void ApplyLocked(const Change& c);
};
