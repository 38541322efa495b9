/*
 * Independent helpers for integer powers, a font variant, video file names and listing the user's
 * data files. The two name searches go through PathMatchSpecNoCase. No state is shared but the
 * pattern list, which is built on first use and then handed out by reference.
 */
#include "core/SharedHelpers.h"

#include "core/AppDataPath.h"
#include "platform/FileNames.h"

#include <QApplication>
#include <QDir>

std::int32_t PowerOfTwo(int n)
{
    if (n <= 0)
        return 1;
    // Shifting by 32 or more is undefined, so n is reduced to its low five bits: 33 gives 2. The
    // shift is unsigned so that bit 31 can be set.
    return std::int32_t(std::uint32_t(1) << (n & 31));
}

std::uint64_t PowerOfTen64(int n)
{
    std::uint64_t v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10; // wraps modulo 2^64, as unsigned arithmetic does
    return v;
}

std::unique_ptr<UiFontVariant> CreateUiFontVariant(int height, int escapement)
{
    // Fonts need a GUI application object; with none, or only a QCoreApplication, the caller gets
    // null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto variant = std::make_unique<UiFontVariant>();
    variant->font = QApplication::font();
    // Only the size of the height counts: -12 and 12 both give 12 pixels.
    if (height != 0)
        variant->font.setPixelSize(height < 0 ? -height : height);
    variant->escapement = escapement;
    return variant;
}

const QStringList& VideoFilePatterns()
{
    static const QStringList patterns = {
        "*.wmv", "*.asf", "*.avi", "*.mp4", "*.m4v", "*.3gp", "*.3g2", "*.3gp2", "*.3gpp",
        "*.mov", "*.mkv", "*.flv", "*.rm", "*.rmvb", "*.264", "*.h264", "*.265", "*.h265"};
    return patterns;
}

bool IsVideoFileName(const QString& path)
{
    for (const QString& pattern : VideoFilePatterns())
        if (PathMatchSpecNoCase(path, pattern))
            return true;
    return false;
}

void ListUserDataFiles(QStringList& names, const QString& pattern)
{
    const QString folder = UserDataFolder();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (info.isHidden())
            continue;
        if (PathMatchSpecNoCase(info.fileName(), pattern))
            names << info.fileName();
    }
}
