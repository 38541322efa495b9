#pragma once
// Values start-up derives from the machine and the user's locale.

#include <QChar>

#include <cstdint>

class QLocale;

// The machine's physical memory in MiB (MemTotal of /proc/meminfo); 0 when it
// cannot be read.
std::uint64_t PhysicalMemoryMiB();

// The memory budget of the views' display copies for a machine with this much
// physical memory: 1 GiB from 2048 MiB, 512 MiB from 1024 MiB, 256 MiB from
// 512 MiB, else 128 MiB.
std::uint32_t DisplayCopyBudget(std::uint64_t physicalMiB);

// The decimal separator of the locale, found the way the program always has: 1.2
// written with one decimal; when its third character is the '2', the second is the
// separator, otherwise '.'.
QChar DecimalSeparatorOf(const QLocale& locale);

// The value of the machine-wide hidden switches.
constexpr std::uint32_t kHiddenSwitchValue = 0x5E1A07;
// The machine-wide DWORD "Magic" holds the hidden-switch value: several copies of
// the program may run at once, and the camera trigger offers its extra modes. The
// system settings hold it; it is read from them each time.
bool SeveralInstancesSwitchOn();
