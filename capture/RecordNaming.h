#pragma once
// Where recordings go and what they are called, and the astronomy edition's
// automatic-capture folder: the record folder with its target and date
// sub-folders, the running number and clash suffixes of record names.

#include "core/CaptureOffers.h"

#include <QString>

#include <functional>

class QWidget;

// The record settings of the run, edited by the record page. The folder is the
// cached base folder of ("Record", "Path"), empty until first needed; the counter
// is the running number since start-up and is never stored.
struct RecordSettings
{
    QString folder;
    QString title;           // prefix; never holds a character a file name cannot
    int container = 0;       // 0 "ser", 1 "avi", 2 "mp4"
    int nameFormat = 4;      // 0-5 time-stamp styles, 6 running number
    bool limitTimeOn = false;
    bool limitFrameOn = false;
    int limitTime = 60;      // seconds
    int limitFrame = 1000;
    int subfolderMode = 6;   // 0-7, see AppendSaveSubfolder
    unsigned counter = 0;
};
RecordSettings& AppRecordSettings();

// The astronomy edition's automatic capture: the folder (cached; filled from
// ("Autoastro", "Path") when first asked for), all frames, the count limit, the
// interval in seconds and the sub-folder mode.
struct AutoastroSettings
{
    QString folder;
    bool allFrames = false;
    bool countLimited = true;
    int count = 100;
    int interval = 6;
    int subfolderMode = 6;
};
AutoastroSettings& AppAutoastroSettings();

// The current astronomy target ("NA" for none). The application installs its own;
// without one there is no target.
std::function<QString()>& SaveTargetSource();
QString CurrentSaveTarget();

// The record folder with its sub-folder, made when missing (a failure is left to
// the file creation that follows).
QString GetRecordFolder();

// The name a recording asks for: the prompt gets the proposed name and returns
// the entered one, or false for Cancel.
using RecordNamePrompt = std::function<bool(QString& name, QWidget* owner)>;

// The next recording's path and its time and frame limits (0 when off). With
// `ask` and ("Record", "ShowRenameDlg") set, the user names it first, in `prompt`
// where given and else in the record rename dialog; false only when the user
// cancels that.
bool MakeRecordFilePath(QString& path, int& timeLimit, int& frameLimit, bool ask, QWidget* owner = nullptr,
                        const RecordNamePrompt& prompt = {});

// The astronomy automatic-capture settings for the trigger output page and the
// batch save dialog. The folder is replaced only by a non-empty text; the mode is
// always set.
void SetAutoastroFolder(const QString& folder, int subfolderMode);
struct AutoastroCapture
{
    QString folder;
    QString title;
    int nameFormat = 0;
    QString extension;
    bool allFrames = false;
    bool countLimited = true;
    int count = 0;
    int interval = 0;
    int subfolderMode = 0;
};
// `offers`: the program's naming defaults, for names the application does not hold.
AutoastroCapture GetAutoastroSettings(const CaptureOffers& offers);
