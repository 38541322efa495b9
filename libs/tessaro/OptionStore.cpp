/*
 * Keeps one binary options record per format in a registry file picked by maker and product. Open
 * points m_file at that file, Stored and Store work through it, and Close flushes and lets go, all
 * under one mutex. While m_file is null, reads give nullopt and writes false.
 */
#include "libs/tessaro/OptionStore.h"

#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <cstring>

namespace tessaro {

namespace {
const QString kKey = QStringLiteral("tesopt");

// Empty for a format without an info entry, which Stored and Store then refuse.
QString ValueName(int format)
{
    const TessaroFmtInfo* info = Tessaro_GetFmtInfo(format);
    return info ? QString::fromLatin1(info->name) : QString();
}
} // namespace

OptionStore& OptionStore::Instance()
{
    static OptionStore store;
    return store;
}

bool OptionStore::Open(const QString& maker, const QString& product)
{
    QMutexLocker lock(&m_mutex);
    m_ownFile.reset();
    m_file = nullptr;
    if (maker.isEmpty() || product.isEmpty())
        return false;
    // The program's own store is shared rather than opened twice.
    RegistryFile& appStore = AppUserStore();
    if (appStore.FilePath() == UserStorePath(maker, product)) {
        m_file = &appStore;
    } else {
        m_ownFile = std::make_unique<RegistryFile>(UserStorePath(maker, product));
        // m_file only borrows, here from m_ownFile and above from the shared store.
        m_file = m_ownFile.get();
    }
    return true;
}

void OptionStore::Close()
{
    QMutexLocker lock(&m_mutex);
    // Flushed first, as the reset below may destroy the file m_file points to.
    if (m_file)
        m_file->Flush();
    m_file = nullptr;
    m_ownFile.reset();
}

bool OptionStore::IsOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_file != nullptr;
}

std::optional<TessaroOptions> OptionStore::Stored(int format) const
{
    QMutexLocker lock(&m_mutex);
    const QString name = ValueName(format);
    if (!m_file || name.isEmpty())
        return std::nullopt;
    const auto value = m_file->Value(kKey, name);
    // The bytes are copied straight over the struct, so any other length counts as nothing stored.
    if (!value || value->type != RegValue::Type::Binary || value->binary.size() != qsizetype(sizeof(TessaroOptions)))
        return std::nullopt;
    TessaroOptions options;
    std::memcpy(&options, value->binary.constData(), sizeof options);
    return options;
}

bool OptionStore::Store(int format, const TessaroOptions& options)
{
    QMutexLocker lock(&m_mutex);
    const QString name = ValueName(format);
    if (!m_file || name.isEmpty())
        return false;
    TessaroOptions stored = options;
    // Cleared in the copy, leaving the caller's options untouched.
    stored.openFlag = 0;
    const QByteArray bytes(reinterpret_cast<const char*>(&stored), sizeof stored);
    return m_file->SetValue(kKey, name, RegValue::FromBinary(bytes));
}

} // namespace tessaro
