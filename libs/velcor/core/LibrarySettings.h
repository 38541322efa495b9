#pragma once
// The library's own settings (recording folder and names, bit rate, overlays,
// broadcast port), kept in the maker's and product's store under the section
// "Velcor". velcor_init and marker_init name the store; before that the
// application's organisation and name are used.

#include <QByteArray>
#include <QString>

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
    mutable std::unique_ptr<ProfileStore> m_store;
};

} // namespace velcor
