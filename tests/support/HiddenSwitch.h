#pragma once
// Turns the machine-wide "Magic" switch on or off while it lives: the system
// settings come from a store of its own in a temporary folder, and from the test
// environment's store again afterwards.

#include "core/StartupValues.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <QString>
#include <QTemporaryDir>

class ScopedHiddenSwitch
{
public:
    explicit ScopedHiddenSwitch(bool on)
    {
        const QString store = m_dir.filePath(QStringLiteral("system.reg"));
        if (on)
            RegistryFile(store).SetValue(QStringLiteral("SYSTEM"), QStringLiteral("Magic"),
                                         RegValue::FromDword(kHiddenSwitchValue));
        SetSystemStorePath(store);
    }
    ~ScopedHiddenSwitch() { SetSystemStorePath(QString()); }
    ScopedHiddenSwitch(const ScopedHiddenSwitch&) = delete;
    ScopedHiddenSwitch& operator=(const ScopedHiddenSwitch&) = delete;

private:
    QTemporaryDir m_dir;
};
