#include "libs/velcor/sources/CameraSdks.h"

#include "libs/velcor/core/Library.h"
#include "platform/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace velcor {

namespace {

// Opens one candidate; a file that is there but does not load (damaged, built
// for another machine, missing a library it needs) is worth saying why: the
// loader's reason is gone after the next call.
void* OpenFile(const QString& path)
{
    if (void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
        return handle;
    const char* reason = ::dlerror();
    qWarning("Camera SDK %s does not load: %s", qUtf8Printable(path), reason ? reason : "no reason given");
    return nullptr;
}

void* OpenLibrary(const QString& fileName)
{
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QString programs = QCoreApplication::applicationDirPath();
        candidates << programs + '/' + fileName
                   << QDir::cleanPath(programs + '/' + QLatin1String(install_layout::kLibraryFolder) + '/' + fileName);
    }
    const QString binDir = qEnvironmentVariable("NORVANE_BIN_DIR");
    if (!binDir.isEmpty())
        candidates << binDir + '/' + fileName;
    for (const QString& path : candidates)
        if (QFileInfo::exists(path))
            if (void* handle = OpenFile(path))
                return handle;
    // Last, the system's search path.
    return OpenFile(fileName);
}

template <class Fn>
Fn Symbol(void* library, const char* name)
{
    if (!library)
        return nullptr;
    auto fn = reinterpret_cast<Fn>(::dlsym(library, name));
    if (!fn) {
        const char* reason = ::dlerror();
        qWarning("Camera SDK entry point %s is missing: %s", name, reason ? reason : "no reason given");
    }
    return fn;
}

} // namespace

const WrenloxSdk& Wrenlox()
{
    static const WrenloxSdk sdk = [] {
        WrenloxSdk s;
        void* library = OpenLibrary(Library::Instance().Config().cameraSdkFile);
        if (!library)
            return s;
        camsdk::ResolveEntryPoints(s, [library](const char* name) { return Symbol<void*>(library, name); });
        s.loaded = s.EnumV2 && s.Open;
        return s;
    }();
    return sdk;
}

const QuorbelSdk& Quorbel()
{
    static const QuorbelSdk sdk = [] {
        QuorbelSdk s;
        void* library = OpenLibrary(Library::Instance().Config().networkSdkFile);
        if (!library)
            return s;
        camsdk::ResolveEntryPoints(s, [library](const char* name) { return Symbol<void*>(library, name); });
        s.loaded = s.Enum && s.OpenCamera && s.CloseCamera && s.StartPullMode && s.PullImage;
        return s;
    }();
    return sdk;
}

bool RtspOverTcp()
{
    const QuorbelSdk& sdk = Quorbel();
    // A zero mask changes nothing and answers the flags.
    return sdk.PriFlag && (sdk.PriFlag(0, 0) & 1u) != 0;
}

} // namespace velcor
