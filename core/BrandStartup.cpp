/*
 * Turns the brand file into the running program's identity. LoadBrandFile fills the shared brand
 * record and the lists, or ends the process, and its result steers the other two steps.
 * InitNamesAndLanguage completes the names, opens the profile under them and reads from it the
 * language for the translation library. ApplyEditionDefaults then overrides what the brand record
 * says about style and cameras.
 */
#include "core/BrandStartup.h"

#include "core/BrandCipher.h"
#include "core/BrandFile.h"
#include "core/FatalStartupError.h"
#include "core/ProgramVersion.h"
#include "core/SideFile.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>

namespace {

// Tests for null, not for empty: a text that is set but empty is kept as it is.
void SetIfNull(QString& value, const char* builtIn)
{
    if (value.isNull())
        value = QString::fromLatin1(builtIn);
}

} // namespace

Edition LoadBrandFile(BrandLists& lists, StartupWarmUp* warmUp)
{
    QString path;
    if (!FindSideFile(path, QStringLiteral(".exml")))
        FatalStartupError(QString::fromLatin1(BrandFileMessages::kNoProgramPath), warmUp);
    BrandInfo info;
    bool astronomy = false;
    const QString failure =
        ReadBrandFile(path, ProgramBrandKey(), kBrandKeyRecordSize, info, lists, astronomy);
    if (!failure.isEmpty())
        FatalStartupError(failure, warmUp);
    // Reached only after a successful read, since FatalStartupError does not return: Brand() never
    // takes over a half-read record.
    Brand() = info;
    return astronomy ? Edition::Astronomy : Edition::Ordinary;
}

void InitNamesAndLanguage(BrandInfo& info, Edition edition, const QString& translationFolder)
{
    SetIfNull(info.productName, edition == Edition::Astronomy ? BuiltInNames::kAstronomyProduct : BuiltInNames::kProduct);
    // A prefix "4.1" with a build part "250" gives "4.1.250".
    info.versionLine = info.versionPrefix.isNull()
                           ? ProgramVersionText()
                           : info.versionPrefix + u'.' + ProgramBuildPart();
    SetIfNull(info.makerName, BuiltInNames::kMaker);
    SetIfNull(info.webAddress, BuiltInNames::kWebAddress);
    // Has to follow the address's own default, or a brand without either text would show nothing.
    if (info.webDisplayText.isNull())
        info.webDisplayText = info.webAddress;
    SetIfNull(info.wrenloxSdk, BuiltInNames::kWrenloxSdk);
    SetIfNull(info.quorbelSdk, BuiltInNames::kQuorbelSdk);

    QCoreApplication::setApplicationName(info.productName);
    // Both names are final here; the language below is read from the profile this opens.
    OpenAppProfile(info.makerName, info.productName);

    const QString language =
        AppProfile().GetString(QStringLiteral("Settings"), QStringLiteral("LanguageName"), QStringLiteral("auto"));
    parlo_init(translationFolder.isNull()
                   ? ProgramDataFolder(QCoreApplication::applicationDirPath(), QStringLiteral("parlo"))
                   : translationFolder,
               language);
}

void ApplyEditionDefaults(BrandInfo& info, Edition edition)
{
    if (edition != Edition::Astronomy)
        return;
    info.uiStyle = 4;
    info.rtpOverRtsp = false;
    info.videoClassCameras = false;
    info.networkCameras = false;
}
