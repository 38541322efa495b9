/*
 * Four independent functions that keep no state; the 0 of a failed memory read, passed on to
 * DisplayCopyBudget, gives the smallest budget, 128 MiB.
 */
#include "core/StartupValues.h"

#include "platform/ProfileStore.h"

#include <QLocale>

#include <sys/sysinfo.h>

bool SeveralInstancesSwitchOn()
{
    return ReadSystemDword(QStringLiteral("Magic")) == kHiddenSwitchValue;
}

std::uint64_t PhysicalMemoryMiB()
{
    // The kernel's total of usable memory, as /proc/meminfo's MemTotal shows it.
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    // The cast comes first so that the product is formed in 64 bits; totalram counts units of
    // mem_unit bytes.
    return std::uint64_t(info.totalram) * info.mem_unit >> 20;
}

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
    // A locale that writes its own digits has no '2' here and gets '.'.
    const QString text = plain.toString(1.2, 'f', 1);
    if (text.size() >= 3 && text.at(2) == u'2')
        return text.at(1);
    return u'.';
}
