#include "app/CameraSdks.h"

#include "platform/WinTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

WrenloxSdk g_wrenloxSdk;
QuorbelSdk g_quorbelSdk;

namespace {

template <class Fn>
void Resolve(QLibrary& module, Fn& entry, const char* name)
{
    entry = reinterpret_cast<Fn>(module.resolve(name));
}

} // namespace

std::unique_ptr<QLibrary> LoadLibraryByName(const QString& fileName)
{
    if (fileName.isEmpty())
        return nullptr;
    QStringList candidates;
    if (fileName.contains(u'/')) {
        candidates << fileName;
    } else {
        // As the program has always done: its own folder before the system's.
        if (QCoreApplication::instance())
            candidates << QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
        candidates << fileName;
    }
    for (const QString& candidate : candidates) {
        auto module = std::make_unique<QLibrary>(candidate);
        if (module->load())
            return module;
    }
    return nullptr;
}

void ResolveWrenloxEntries(WrenloxSdk& sdk)
{
    QLibrary& m = *sdk.module;
    Resolve(m, sdk.DllPrefix, "DllPrefix");
    // The three prefixed names need the prefix the library reports.
    if (sdk.DllPrefix) {
        const char* prefix = sdk.DllPrefix();
        if (prefix) {
            const QByteArray p(prefix);
            Resolve(m, sdk.deBayerV2, QByteArray(p + "_deBayerV2").constData());
            Resolve(m, sdk.write_UART, QByteArray(p + "_write_UART").constData());
            Resolve(m, sdk.read_UART, QByteArray(p + "_read_UART").constData());
        }
    }
    Resolve(m, sdk.DllputPrivateFlag, "DllputPrivateFlag");
    Resolve(m, sdk.DllgetPrivateFlag, "DllgetPrivateFlag");
    Resolve(m, sdk.DllGetDefAE, "DllGetDefAE");
    Resolve(m, sdk.DllAwbOnce, "DllAwbOnce");
}

void ResolveQuorbelEntries(QuorbelSdk& sdk)
{
    QLibrary& m = *sdk.module;
    Resolve(m, sdk.Open, "Quorbel_Open");
    Resolve(m, sdk.PriFlag, "Quorbel_PriFlag");
    Resolve(m, sdk.StartPushMode, "Quorbel_StartPushMode");
    Resolve(m, sdk.Stop, "Quorbel_Stop");
    Resolve(m, sdk.get_Chrome, "Quorbel_get_Chrome");
    Resolve(m, sdk.get_Duration, "Quorbel_get_Duration");
    Resolve(m, sdk.get_HFlip, "Quorbel_get_HFlip");
    Resolve(m, sdk.get_Device, "Quorbel_get_Device");
    Resolve(m, sdk.get_Negative, "Quorbel_get_Negative");
    Resolve(m, sdk.get_Para, "Quorbel_get_Para");
    Resolve(m, sdk.get_Size, "Quorbel_get_Size");
    Resolve(m, sdk.get_CapSize, "Quorbel_get_CapSize");
    Resolve(m, sdk.get_VFlip, "Quorbel_get_VFlip");
    Resolve(m, sdk.put_Chrome, "Quorbel_put_Chrome");
    Resolve(m, sdk.put_VFlip, "Quorbel_put_VFlip");
    Resolve(m, sdk.put_HFlip, "Quorbel_put_HFlip");
    Resolve(m, sdk.put_Negative, "Quorbel_put_Negative");
    Resolve(m, sdk.put_Para, "Quorbel_put_Para");
    Resolve(m, sdk.get_Pos, "Quorbel_get_Pos");
    Resolve(m, sdk.Capture, "Quorbel_Capture");
    Resolve(m, sdk.get_Codec, "Quorbel_get_Codec");
    Resolve(m, sdk.Dfc, "Quorbel_Dfc");
    Resolve(m, sdk.Step, "Quorbel_Step");
    Resolve(m, sdk.get_Size_ById, "Quorbel_get_Size_ById");
}

AeDefaults CameraSdkAeDefaults(const WrenloxSdk& sdk)
{
    AeDefaults ae{350, 500};
    if (!sdk.DllGetDefAE)
        return ae;
    unsigned exposureUs = 0;
    unsigned short gain = 0;
    if (sdk.DllGetDefAE(&exposureUs, &gain) >= 0) {
        ae.maxExposureMs = int(exposureUs / 1000);
        ae.maxGain = gain;
    }
    return ae;
}
