#pragma once
// A small hierarchical store of typed values kept in one human-readable file, in
// the manner of a registry export:
//
//   [Norvane\Settings]
//   "AeThreshold"=dword:00000005
//   "External"="/usr/bin/gimp"
//   "Preset"=hex:00,01,ff
//
// Key paths use backslashes. Keys and value names are compared without regard to
// case, keeping the case they were first written with. Every change is written at
// once, atomically (the old file stays until the new one is complete), unless a
// DeferWrites guard is alive. A change made by another process since the last read
// is merged in before a write, so two processes do not undo each other's values.
// All members may be called from any thread.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct RegValue
{
    enum class Type { Dword, String, Binary };
    Type type = Type::Dword;
    std::uint32_t dword = 0;
    QString string;
    QByteArray binary;

    static RegValue FromDword(std::uint32_t v) { return {Type::Dword, v, {}, {}}; }
    static RegValue FromString(QString v) { return {Type::String, 0, std::move(v), {}}; }
    static RegValue FromBinary(QByteArray v) { return {Type::Binary, 0, {}, std::move(v)}; }
    bool operator==(const RegValue&) const = default;
};

class RegistryFile
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    // The file need not exist; it is created by the first write.
    explicit RegistryFile(QString filePath, Mode mode = Mode::ReadWrite);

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
    void Parse(const QByteArray& text);
    QByteArray SerializeLocked() const;
    void MergeExternalChangesLocked();
    bool WriteLocked();
    bool CommitLocked();
    struct FileStamp
    {
        qint64 size = -1;
        qint64 mtimeNs = -1;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp StampOnDisk() const;

    QString m_path;
    Mode m_mode;
    mutable QRecursiveMutex m_mutex;
    std::vector<Key> m_keys;
    FileStamp m_loadedStamp;
    int m_deferDepth = 0;
    bool m_dirty = false;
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
