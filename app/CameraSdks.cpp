#include "app/CameraSdks.h"

#include "platform/WinTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

WrenloxSdk g_wrenloxSdk;
QuorbelSdk g_quorbelSdk;

namespace {

QFunctionPointer Resolve(QLibrary& module, const char* name)
{
    return module.resolve(name);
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
    sdk.DllPrefix = Resolve(m, "DllPrefix");
    // The three prefixed names need the prefix the library reports.
    if (sdk.DllPrefix) {
        const char* prefix = reinterpret_cast<const char* (*)()>(sdk.DllPrefix)();
        if (prefix) {
            const QByteArray p(prefix);
            sdk.deBayerV2 = Resolve(m, QByteArray(p + "_deBayerV2").constData());
            sdk.write_UART = Resolve(m, QByteArray(p + "_write_UART").constData());
            sdk.read_UART = Resolve(m, QByteArray(p + "_read_UART").constData());
        }
    }
    sdk.DllputPrivateFlag = Resolve(m, "DllputPrivateFlag");
    sdk.DllgetPrivateFlag = Resolve(m, "DllgetPrivateFlag");
    sdk.DllGetDefAE = Resolve(m, "DllGetDefAE");
    sdk.DllAwbOnce = Resolve(m, "DllAwbOnce");
}

void ResolveQuorbelEntries(QuorbelSdk& sdk)
{
    QLibrary& m = *sdk.module;
    sdk.Open = Resolve(m, "Quorbel_Open");
    sdk.PriFlag = Resolve(m, "Quorbel_PriFlag");
    sdk.StartPushMode = Resolve(m, "Quorbel_StartPushMode");
    sdk.Stop = Resolve(m, "Quorbel_Stop");
    sdk.get_Chrome = Resolve(m, "Quorbel_get_Chrome");
    sdk.get_Duration = Resolve(m, "Quorbel_get_Duration");
    sdk.get_HFlip = Resolve(m, "Quorbel_get_HFlip");
    sdk.get_Device = Resolve(m, "Quorbel_get_Device");
    sdk.get_Negative = Resolve(m, "Quorbel_get_Negative");
    sdk.get_Para = Resolve(m, "Quorbel_get_Para");
    sdk.get_Size = Resolve(m, "Quorbel_get_Size");
    sdk.get_CapSize = Resolve(m, "Quorbel_get_CapSize");
    sdk.get_VFlip = Resolve(m, "Quorbel_get_VFlip");
    sdk.put_Chrome = Resolve(m, "Quorbel_put_Chrome");
    sdk.put_VFlip = Resolve(m, "Quorbel_put_VFlip");
    sdk.put_HFlip = Resolve(m, "Quorbel_put_HFlip");
    sdk.put_Negative = Resolve(m, "Quorbel_put_Negative");
    sdk.put_Para = Resolve(m, "Quorbel_put_Para");
    sdk.get_Pos = Resolve(m, "Quorbel_get_Pos");
    sdk.Capture = Resolve(m, "Quorbel_Capture");
    sdk.get_Codec = Resolve(m, "Quorbel_get_Codec");
    sdk.Dfc = Resolve(m, "Quorbel_Dfc");
    sdk.Step = Resolve(m, "Quorbel_Step");
    sdk.get_Size_ById = Resolve(m, "Quorbel_get_Size_ById");
}

AeDefaults CameraSdkAeDefaults(const WrenloxSdk& sdk)
{
    AeDefaults ae{350, 500};
    if (!sdk.DllGetDefAE)
        return ae;
    using GetDefAE = HRESULT (*)(unsigned* maxExposureUs, unsigned short* maxGain);
    unsigned exposureUs = 0;
    unsigned short gain = 0;
    if (reinterpret_cast<GetDefAE>(sdk.DllGetDefAE)(&exposureUs, &gain) >= 0) {
        ae.maxExposureMs = int(exposureUs / 1000);
        ae.maxGain = gain;
    }
    return ae;
}
