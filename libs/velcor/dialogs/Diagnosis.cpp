/*
 * Builds the diagnosis text as a list of lines joined at the end. The library's own facts come
 * first and need no session; without one the text stops there. With a session, its state, picture
 * size, formats, frame figures and recording follow, and parts that have nothing to report are
 * left out.
 */
#include "libs/velcor/dialogs/Diagnosis.h"

#include "libs/velcor/core/Library.h"
#include "libs/velcor/core/LiveSession.h"
#include "libs/velcor/sources/CameraSdks.h"

#include <QStringList>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace velcor {

// The low byte is the first character: 0x32315659 reads as YV12. Zero stands for uncompressed
// rows.
QString FourccText(std::uint32_t f)
{
    if (f == 0)
        return QStringLiteral("RGB");
    QString s;
    for (int i = 0; i < 4; ++i)
        s += QChar(char((f >> (8 * i)) & 0xFF));
    return s;
}

QString DiagnosisText(const LiveSession* session)
{
    const LibraryConfig c = Library::Instance().Config();
    QStringList lines;
    // Both values are filled in by one arg call, so a percent sign in the product name is not
    // taken for a place marker.
    lines << QStringLiteral("%1 %2").arg(c.product.isEmpty() ? QStringLiteral("Capture library") : c.product,
                                        c.version);
    lines << QStringLiteral("FFmpeg: %1, %2")
                 .arg(QString::fromLatin1(LIBAVFORMAT_IDENT), QString::fromLatin1(LIBAVCODEC_IDENT));
    lines << QStringLiteral("Camera SDK (%1): %2")
                 .arg(c.cameraSdkFile, Wrenlox().loaded ? QStringLiteral("loaded") : QStringLiteral("not found"));
    lines << QStringLiteral("Network camera SDK (%1): %2")
                 .arg(c.networkSdkFile, Quorbel().loaded ? QStringLiteral("loaded") : QStringLiteral("not found"));
    lines << QStringLiteral("Frame rate: %1 %").arg(Library::Instance().RatePercent());
    if (!session) {
        lines << QStringLiteral("No source is open.");
        return lines.join('\n');
    }
    static const char* const kStates[] = {"none", "running", "paused", "ended"};
    // Keeps the index inside the four names: a negative state shows as none, one above 3 as ended.
    const int state = std::clamp(session->State(), 0, 3);
    lines << QString();
    lines << QStringLiteral("Source: %1").arg(session->Describe());
    lines << QStringLiteral("Kind %1, bridge %2, state %3")
                 .arg(session->Identity().kind)
                 .arg(session->Identity().subKind)
                 .arg(QString::fromLatin1(kStates[state]));
    int w = 0, h = 0;
    if (session->VideoSize(w, h))
        lines << QStringLiteral("Video: %1 x %2").arg(w).arg(h);
    // A session may have no source, in which case both format lines are missing.
    if (const FrameSource* source = session->Source()) {
        lines << QStringLiteral("Format: %1").arg(FourccText(source->FourCC()));
        QStringList formats;
        for (const SourceFormat& f : source->Capabilities())
            formats << QStringLiteral("%1 %2x%3").arg(FourccText(f.fourcc)).arg(f.width).arg(f.height);
        if (!formats.isEmpty())
            lines << QStringLiteral("Formats: %1").arg(formats.join(QStringLiteral(", ")));
    }
    lines << QStringLiteral("Frames shown: %1, %2 a second")
                 .arg(session->FramesShown())
                 .arg(session->MeasuredFrameRate(), 0, 'f', 1);
    // Notifier is not callable on a const session, hence the cast; just two counters are read
    // through it.
    auto& notices = const_cast<LiveSession*>(session)->Notifier();
    lines << QStringLiteral("Frame notices: %1 posted, %2 merged")
                 .arg(notices.FrameNoticesPosted())
                 .arg(notices.FrameNoticesSkipped());
    const Recorder& r = session->Recording();
    // A finished recording stays listed as long as its path is known; the running mark tells the
    // two apart.
    if (r.IsRunning() || !r.Path().isEmpty())
        lines << QStringLiteral("Recording: %1 (%2 frames, %3 dropped)%4")
                     .arg(r.Path())
                     .arg(r.FramesWritten())
                     .arg(r.FramesDropped())
                     .arg(r.IsRunning() ? QStringLiteral(", running") : QString());
    return lines.join('\n');
}

} // namespace velcor
