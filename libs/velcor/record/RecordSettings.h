#pragma once
// The library's own recording settings, used by quick recordings
// (velcor_start_capture_micro) and edited by the recording dialogs: the folder
// (the user's videos folder and the product's name by default), the file-name
// prefix and whether a date-and-time or a running number follows it, the
// container, the MP4 bit rate and the AVI quality.

#include <QString>

namespace velcor {

struct RecordSettings
{
    QString folder;
    QString prefix;
    bool numbered = false;   // prefix + "0001" instead of prefix + date and time
    int container = 2;       // 0 SER, 1 AVI, 2 MP4
    int bitRateKbps = 0;     // 0: by quality
    int quality = 90;        // AVI (MJPEG) 1..100

    static RecordSettings Load();
    void Save() const;

    QString Extension() const;
    // The next free file name in the folder (the folder is created when missing);
    // empty when no folder can be had. `stem` replaces the generated name.
    QString NextPath(const QString& stem = QString()) const;
    // The name NextPath would give, without folder and extension.
    QString NextStem() const;
};

} // namespace velcor
