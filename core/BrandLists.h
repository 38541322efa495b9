#pragma once
// The lists that the brand file gives the application: window titles per
// language, extra programs of the Setup menu, the camera pane's groups and the
// video-class cameras it names. The application object owns one BrandLists for
// the whole run; it is filled once at start-up and read-only afterwards.

#include <QMap>
#include <QString>

#include <cstdint>
#include <vector>

// Texts by language code ("en", "de", ...), in code order.
using TextsByLanguage = QMap<QString, QString>;

// One entry of the Setup menu's extra programs.
struct ExtraProgram
{
    QString file32;        // "x86": for 32-bit systems
    QString file64;        // "x64": for 64-bit systems
    TextsByLanguage titles; // menu text per language; "en" always present
};

// A video-class camera the brand knows by its product and vendor id.
struct UvcCamera
{
    QString pidVid;
    QString name;
};

struct BrandLists
{
    TextsByLanguage TitlesByLanguage;
    std::vector<ExtraProgram> ExtraPrograms;
    std::vector<std::int32_t> CameraPaneGroups;
    std::vector<UvcCamera> UvcCameras;
};
