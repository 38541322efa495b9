/*
 * Loads camera libraries at run time and fills their tables of entry points. A loaded library must
 * be in sdk.module before its entries are resolved, since the lookup goes through that handle.
 * CameraSdkAeDefaults then calls through the filled table.
 */
#include "app/CameraSdks.h"

#include "core/SideFile.h"
#include "platform/InstallLayout.h"
#include "platform/WinTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

std::unique_ptr<QLibrary> LoadLibraryByName(const QString& fileName)
{
    if (fileName.isEmpty())
        return nullptr;
    QStringList candidates;
    // Only a forward slash marks a name with a folder; such a name is tried as it stands, with no
    // fallback.
    if (fileName.contains(u'/')) {
        candidates << fileName;
    } else {
        // As the program has always done: its own folder before the system's; an
        // installed copy keeps its libraries in a folder of their own.
        if (const QString program = ProgramFilePath(); !program.isEmpty()) {
            const QDir programs = QFileInfo(program).absoluteDir();
            const QString installed = QLatin1String(install_layout::kLibraryFolder) + u'/' + fileName;
            candidates << programs.filePath(fileName) << QDir::cleanPath(programs.filePath(installed));
        }
        candidates << fileName;
    }
    // Order decides: the first candidate that loads is returned and later ones are not tried.
    for (const QString& candidate : candidates) {
        auto module = std::make_unique<QLibrary>(candidate);
        if (module->load())
            return module;
    }
    return nullptr;
}

void ResolveWrenloxEntries(WrenloxSdk& sdk)
{
    camsdk::ResolveEntryPoints(sdk, [&](const char* name) { return sdk.module->resolve(name); });
}

void ResolveQuorbelEntries(QuorbelSdk& sdk)
{
    camsdk::ResolveEntryPoints(sdk, [&](const char* name) { return sdk.module->resolve(name); });
}

AeDefaults CameraSdkAeDefaults(const WrenloxSdk& sdk)
{
    AeDefaults ae{350, 500};
    if (!sdk.DllGetDefAE)
        return ae;
    unsigned exposureUs = 0;
    unsigned short gain = 0;
    // A negative result means failure and leaves both defaults in place.
    if (sdk.DllGetDefAE(&exposureUs, &gain) >= 0) {
        // The division drops the remainder, so 350999 microseconds give 350 ms.
        ae.maxExposureMs = int(exposureUs / 1000);
        ae.maxGain = gain;
    }
    return ae;
}
