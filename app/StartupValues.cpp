/*
 * Derives start-up values from the machine and the locale: the memory size, a display-copy budget
 * chosen from such a size, and the decimal separator.
 */
#include "app/StartupValues.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

std::uint64_t PhysicalMemoryMiB()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // "MemTotal:       16318756 kB". The file reports no size, so it is read whole.
    static const QRegularExpression line(QStringLiteral("^MemTotal:\\s+(\\d+)\\s+kB"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(file.readAll()));
    // The shift turns kB into whole MiB, rounding down: 16318756 >> 10 is 15936.
    return m.hasMatch() ? m.captured(1).toULongLong() >> 10 : 0;
}

// A size of 0, which PhysicalMemoryMiB returns on failure, falls to the smallest budget.
std::uint32_t DisplayCopyBudget(std::uint64_t physicalMiB)
{
    constexpr std::uint32_t MiB = 1u << 20;
    if (physicalMiB >= 2048)
        return 1024 * MiB;
    if (physicalMiB >= 1024)
        return 512 * MiB;
    if (physicalMiB >= 512)
        return 256 * MiB;
    return 128 * MiB;
}

QChar DecimalSeparatorOf(const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString text = plain.toString(1.2, 'f', 1);
    // "1,2" yields the comma; text without a Latin 2 in third place falls back to the point.
    if (text.size() >= 3 && text.at(2) == u'2')
        return text.at(1);
    return u'.';
}
