/*
 * Builds the status pane strings from plain numbers and keeps no state, so the same input and
 * lookup give the same text. Labels come from the caller's StatusTextLookup by key, pass through T
 * as UTF-8 and are joined with the figures by asprintf. In the progress texts a total or limit of
 * 0 means there is none, and the form without it is used. The exposure function also returns a
 * percentage and whether to show the display.
 */
#include "capture/LiveStatusText.h"

#include "libs/parlo/parlo.h"

#include <algorithm>

namespace {

QByteArray T(const StatusTextLookup& text, const char* key)
{
    // QString::asprintf reads %s arguments as UTF-8. The returned array is a temporary, so its
    // constData() may be used only within the same full expression.
    return text(key).toUtf8();
}

double Mebibytes(std::uint64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

double Gibibytes(std::uint64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0 * 1024.0);
}

// "=ss[/ss]", "=mm:ss[/mm:ss]" or "=hh:mm:ss[/hh:mm:ss]"; the shorter forms only
// when both the elapsed time and the limit fit them. Seconds alone need a limit.
QString Duration(unsigned elapsed, unsigned limit)
{
    // The longer value picks the form for both parts, so they line up: 75 of 50 seconds gives
    // "01:15/00:50". Without a limit, 5 seconds become "00:05", and 3725 seconds become
    // "01:02:05".
    const unsigned longest = std::max(elapsed, limit);
    auto one = [&](unsigned s) {
        if (limit && longest < 60)
            return QString::asprintf("%02u", s);
        if (longest < 3600)
            return QString::asprintf("%02u:%02u", s / 60, s % 60);
        return QString::asprintf("%02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
    };
    return limit ? one(elapsed) + u'/' + one(limit) : one(elapsed);
}

// Tenths of a second as "s.t", "ss.t", "m:ss.t", "mm:ss.t" or "h:mm:ss.t", the
// form chosen by the frame's whole exposure.
QString Tenths(unsigned t, unsigned total)
{
    // The form follows the total and not t, so the text keeps its shape while the time runs: with
    // a total of 1200, t = 54 gives "0:05.4" and t = 754 gives "1:15.4".
    const unsigned s = t / 10, f = t % 10;
    if (total < 100)
        return QString::asprintf("%u.%u", s, f);
    if (total < 600)
        return QString::asprintf("%02u.%u", s, f);
    if (total < 6000)
        return QString::asprintf("%u:%02u.%u", s / 60, s % 60, f);
    if (total < 36000)
        return QString::asprintf("%02u:%02u.%u", s / 60, s % 60, f);
    return QString::asprintf("%u:%02u:%02u.%u", s / 3600, s / 60 % 60, s % 60, f);
}

} // namespace

QString FormatRecordingStatus(const RecordingProgress& p, const StatusTextLookup& text)
{
    QString s;
    if (p.batch) {
        // While recording, the number is that of the current item; in a pause it is the count
        // finished. With 2 of 5 done this reads 3/5 and then 2/5.
        s = QString::asprintf("%s: %u/%u; ", T(text, "ids_batchrecord").constData(), p.pausing ? p.done : p.done + 1,
                              p.total);
        if (p.pausing) {
            // In a pause the time limit is the length of the pause; the cap keeps a late update
            // from showing more than that.
            const unsigned elapsed = std::min(p.elapsed, p.timeLimit);
            return s
                   + QString::asprintf("%s=%s; %s=%.1fG", T(text, "ids_time").constData(),
                                       Duration(elapsed, p.timeLimit).toUtf8().constData(),
                                       T(text, "ids_free").constData(), Gibibytes(p.freeBytes));
        }
    } else {
        s = QString::asprintf("%s: ", T(text, "ids_record").constData());
    }
    s += QString::asprintf("%s=%s; ", T(text, "ids_time").constData(),
                           Duration(p.elapsed, p.timeLimit).toUtf8().constData());
    // A recording without any limit leaves the frame count out until it counts.
    const bool frames = p.batch || p.timeLimit || p.frameLimit || p.frames;
    if (frames) {
        s += p.frameLimit ? QString::asprintf("%s=%u/%u; ", T(text, "ids_frame").constData(), p.frames, p.frameLimit)
                          : QString::asprintf("%s=%u; ", T(text, "ids_frame").constData(), p.frames);
    }
    // Units are powers of 1024: 1572864 bytes show as 1.5M.
    s += QString::asprintf("%s=%.1fM; %s=%.1fG", T(text, "ids_file").constData(), Mebibytes(p.fileBytes),
                           T(text, "ids_free").constData(), Gibibytes(p.freeBytes));
    return s;
}

QString FormatVideoFileStatus(std::uint64_t fileBytes, std::uint64_t freeBytes, const StatusTextLookup& text)
{
    return QString::asprintf("%s: %.1fM; %s: %.1fG", T(text, "ids_file").constData(), Mebibytes(fileBytes),
                             T(text, "ids_free").constData(), Gibibytes(freeBytes));
}

QString FormatTimedCaptureStatus(const TimedCaptureProgress& p, const StatusTextLookup& text)
{
    QString s = p.count ? QString::asprintf("%s: %u/%u; %s: %u", T(text, "ids_autocapture").constData(), p.taken,
                                            p.count, T(text, "ids_discard").constData(), p.skipped)
                        : QString::asprintf("%s: %u; %s: %u", T(text, "ids_autocapture").constData(), p.taken,
                                            T(text, "ids_discard").constData(), p.skipped);
    // The file figures are filled in only while a video writer is open, so they are left out
    // otherwise.
    if (p.writerOpen)
        s += QStringLiteral("; ") + FormatVideoFileStatus(p.fileBytes, p.freeBytes, text);
    return s;
}

ExposureProgress ComputeExposureProgress(int mode, unsigned total, unsigned frames, std::uint64_t elapsedMs,
                                         const StatusTextLookup& text)
{
    ExposureProgress out;
    // Zero frames count as one, which also keeps the product below from hiding a long exposure.
    frames = std::max(frames, 1u);
    // Exposures shorter than 3 s are over before a bar would help.
    if (mode == 0 || std::uint64_t(total) * frames < 30)
        return out;
    // Whole tenths, held at the total when a frame arrives late: with a total of 50, 2340 ms give
    // 23 and 7000 ms give 50.
    const unsigned e = unsigned(std::min<std::uint64_t>(total, elapsedMs / 100));
    QString times = Tenths(e, total) + QStringLiteral(" / ");
    if (frames == 1) {
        times += Tenths(total, total);
        // The total cannot be 0 here, since a zero product has already returned. The 64-bit
        // product keeps long exposures from overflowing: 23 of 50 gives 46 percent.
        out.percent = int(std::uint64_t(e) * 100 / total);
    } else {
        times += QString::asprintf("(%s %s %u)", Tenths(total, total).toUtf8().constData(),
                                   T(text, "ids_mul").constData(), frames);
        out.percent = int(std::uint64_t(e) * 100 / (std::uint64_t(total) * frames));
    }
    out.shown = true;
    out.text = QString::asprintf("%s: %d%%; %s", T(text, mode == 3 ? "ids_delay" : "ids_exposure").constData(),
                                 out.percent, times.toUtf8().constData());
    return out;
}

QString FormatTemperature(int tenthsCelsius, bool centigrade, const StatusTextLookup& text)
{
    // Dividing by 10.0 keeps the tenth: 253 becomes 25.3, or 77.5 after conversion to Fahrenheit.
    const double celsius = tenthsCelsius / 10.0;
    return centigrade ? QString::asprintf("%.1f%s", celsius, T(text, "ids_ucelsius").constData())
                      : QString::asprintf("%.1f%s", celsius * 1.8 + 32, T(text, "ids_ufahrenheit").constData());
}

QString FormatFrameRateStatus(int triggerSource, unsigned triggered, unsigned expected, const QString& rate,
                              const QString& frames, const StatusTextLookup& text)
{
    // The rate and frame texts are used only as a pair; if one is missing, neither is shown.
    const bool both = !rate.isEmpty() && !frames.isEmpty();
    const QByteArray rateText = rate.toUtf8(), frameText = frames.toUtf8();
    if (triggerSource == 0) {
        // Without a trigger series and without readings the result is empty, which clears the
        // pane.
        return both ? QString::asprintf("%s: %s; %s: %s", T(text, "ids_framerate").constData(), rateText.constData(),
                                        T(text, "ids_frame").constData(), frameText.constData())
                    : QString();
    }
    // Source 2 takes the "ids_hw" label and other nonzero values "ids_sw". The trigger count is
    // shown even without readings, such as 3/10.
    const QString prefix = QString::asprintf("%s: ", T(text, triggerSource == 2 ? "ids_hw" : "ids_sw").constData());
    const QByteArray p = prefix.toUtf8();
    return both ? QString::asprintf("%s%u/%u; %s: %s; %s: %s", p.constData(), triggered, expected,
                                    T(text, "ids_framerate").constData(), rateText.constData(),
                                    T(text, "ids_frame").constData(), frameText.constData())
                : QString::asprintf("%s%u/%u", p.constData(), triggered, expected);
}
