#include "core/ErrorBoxes.h"

#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"

#include <cerrno>
#include <cstring>

namespace {

// Codes the video and camera paths report that have no errno counterpart.
struct CodeText
{
    std::uint32_t code;
    const char* text;
};
constexpr CodeText kProgramCodes[] = {
    {0x80070017, "The device reported a data error (cyclic redundancy check)."},
    {0x800700AA, "The requested resource is in use."},
    {0x80040216, "An object or name was not found."},
    {0x8004022F, "The format of this file is not supported."},
    {0x80040240, "The media type of this file is not recognised."},
    {0x80040265, "No reader for this file could be loaded."},
};

// errno values are small positive numbers.
constexpr std::uint32_t kLastErrno = 4095;

// The line the boxes are formatted into holds 1024 wide characters with its end.
constexpr qsizetype kMaxBoxText = 1023;

QString ErrnoText(int code)
{
    char buffer[256] = {};
    // The GNU strerror_r returns its text (maybe not in the buffer) and calls an
    // unknown code "Unknown error <n>": that is no text of the system's.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    if (!text || std::strncmp(text, "Unknown error", 13) == 0)
        return {};
    return QString::fromLocal8Bit(text);
}

void ShowExclamation(const QString& text)
{
    AfxMessageBox(text.left(kMaxBoxText), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

QString GetSystemErrorText(std::uint32_t code)
{
    for (const CodeText& entry : kProgramCodes)
        if (entry.code == code)
            return QString::fromLatin1(entry.text);
    if (code <= kLastErrno)
        return ErrnoText(int(code));
    return {};
}

void ShowErrorCodeBox(std::uint32_t code)
{
    const QString text = GetSystemErrorText(code);
    if (!text.isEmpty()) {
        ShowExclamation(text);
        return;
    }
    // The translated text is an argument, never a format.
    const QString generic = parlo_string(QStringLiteral("ids_errgeneric"));
    ShowExclamation(QStringLiteral("%1. 0x%2").arg(generic).arg(code, 8, 16, QLatin1Char('0')));
}

void ShowLastErrorBox()
{
    const int code = errno;
    if (code == 0) {
        ShowExclamation(parlo_string(QStringLiteral("ids_errgeneric")));
        return;
    }
    ShowErrorCodeBox(std::uint32_t(code));
}

void ShowOutOfMemoryBox()
{
    QString text = parlo_string(QStringLiteral("ids_memoryx86"));
    if (text.isEmpty())
        text = parlo_string(QStringLiteral("ids_memory"));
    ShowExclamation(text);
}
