#pragma once
// The library's own settings (recording folder and names, bit rate, overlays,
// broadcast port), kept in the maker's and product's store under the section
// "Velcor". velcor_init and marker_init name the store; before that the
// application's organisation and name are used.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class ProfileStore;

namespace velcor {

class LibrarySettings
{
public:
    static LibrarySettings& Instance();

    void Open(const QString& maker, const QString& product);

    int Int(const QString& name, int defaultValue) const;
    QString Text(const QString& name, const QString& defaultValue = QString()) const;
    std::optional<QByteArray> Binary(const QString& name) const;
    void SetInt(const QString& name, int value);
    void SetText(const QString& name, const QString& value);
    void SetBinary(const QString& name, const QByteArray& value);

private:
    LibrarySettings() = default;
    ProfileStore& Store() const; // under the lock

    mutable std::mutex m_mutex;
    // A file as it was last seen; none for a missing file.
    struct FileStamp
    {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const QString& path);

    mutable std::unique_ptr<ProfileStore> m_store;
    // The file m_store read, as it was just before.
    mutable QString m_storePath;
    mutable FileStamp m_storeStamp;
};

} // namespace velcor
