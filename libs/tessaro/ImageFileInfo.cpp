/*
 * Handles the record's owned block and its fixed-size text fields, which are cleared before
 * writing so that no earlier text remains behind a shorter one.
 */
#include "libs/tessaro/ImageFileInfo.h"

#include <cstdlib>

void ImageFileInfo::FreeExtra()
{
    if (ExtraData) {
        std::free(ExtraData);
        ExtraData = nullptr;
    }
}

QString ImageFileInfo::Error() const
{
    // The scan is bounded by the array, so a field without a terminating zero is still read
    // correctly.
    std::size_t n = 0;
    while (n < std::size(ErrorText) && ErrorText[n] != 0)
        ++n;
    return QString(reinterpret_cast<const QChar*>(ErrorText), qsizetype(n));
}

void ImageFileInfo::SetError(const QString& text)
{
    std::memset(ErrorText, 0, sizeof ErrorText);
    // One unit is held back for the terminating zero.
    const qsizetype n = std::min<qsizetype>(text.size(), qsizetype(std::size(ErrorText)) - 1);
    std::memcpy(ErrorText, text.utf16(), std::size_t(n) * sizeof(char16_t));
}

void SetFixedText(char* field, std::size_t size, std::string_view utf8)
{
    std::memset(field, 0, size);
    if (size == 0)
        return;
    std::size_t n = std::min(utf8.size(), size - 1);
    // Never end inside a multi-byte character: back up over continuation bytes.
    if (n < utf8.size()) {
        // For "aé" (3 bytes) in a field of 3, n starts at 2, byte 2 is a continuation byte, and n
        // drops to 1, leaving "a".
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
    }
    // A text that carries its own zero ends there.
    const std::size_t zero = utf8.substr(0, n).find('\0');
    if (zero != std::string_view::npos)
        n = zero;
    if (n)
        std::memcpy(field, utf8.data(), n);
}
