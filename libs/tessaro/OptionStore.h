#pragma once
// The per-format default options, kept as 12-byte binary values under the key
// "tesopt" of the product's user store.

#include "libs/tessaro/ImageFileInfo.h"

#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

class RegistryFile;

namespace tessaro {

class OptionStore
{
public:
    static OptionStore& Instance();

    bool Open(const QString& maker, const QString& product);
    void Close();
    bool IsOpen() const;

    // The stored options of a format, nullopt when none (or the store is closed).
    std::optional<TessaroOptions> Stored(int format) const;
    bool Store(int format, const TessaroOptions& options);

private:
    OptionStore() = default;

    mutable QMutex m_mutex;
    RegistryFile* m_file = nullptr;
    std::unique_ptr<RegistryFile> m_ownFile;   // when the product is not the program's own
};

} // namespace tessaro
