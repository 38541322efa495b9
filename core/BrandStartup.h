#pragma once
// The start-up steps that decide who the program is. The application object
// calls them in this order, before any window or translated text exists:
//
//   const Edition edition = LoadBrandFile(lists);   // edition, names, lists
//   InitNamesAndLanguage(Brand(), edition);          // defaults, profile, texts
//   ApplyEditionDefaults(Brand(), edition);

#include "core/BrandInfo.h"
#include "core/BrandLists.h"
#include "core/Edition.h"

#include <QString>

#include <cstdint>

class StartupWarmUp;

// The names a brand file may leave out.
namespace BuiltInNames {
inline constexpr char kProduct[] = "Norvane";
inline constexpr char kAstronomyProduct[] = "Calpenor";
inline constexpr char kMaker[] = "Drovetta";
inline constexpr char kWebAddress[] = "https://www.norvane.org";
inline constexpr char kWrenloxSdk[] = "libwrenlox.so";
inline constexpr char kQuorbelSdk[] = "libquorbel.so";
} // namespace BuiltInNames

// The public key record of the brand files this program opens (260 bytes).
const std::uint8_t* ProgramBrandKey();

// Reads the program's brand file into Brand() and `lists` and returns the edition
// it names. A file that is missing or refused ends the process with its message,
// the start's warm-up (where given) ended first.
Edition LoadBrandFile(BrandLists& lists, StartupWarmUp* warmUp = nullptr);

// The names step: gives the names the brand file left out their built-in values,
// makes the version line, names the application after the product, opens the
// profile of the maker and product, and brings up the translation library in the
// language of ("Settings", "LanguageName") with the text folder (relative to the
// program's folder; by default the program's own folder "parlo", beside its folder
// in a build, in its data folder once installed).
void InitNamesAndLanguage(BrandInfo& info, Edition edition, const QString& translationFolder = QString());

// The astronomy edition always starts in style 4 and without network, RTSP and
// video-class cameras, whatever its brand file says.
void ApplyEditionDefaults(BrandInfo& info, Edition edition);
