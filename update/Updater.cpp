/*
 * Looks for a newer version of a product, fetches its installer in the background and starts it on
 * request. Update first asks check_exist for an installer stored earlier, then hands update_url to
 * a thread that fetches the manifest, checks its signature, compares versions and lets
 * download_file store the installer and its registry record. A fresh download is therefore offered
 * only after a later Update: GetReady shows what check_exist found, once the thread has seen that
 * the server has nothing newer. Execute repeats the check before opening the file. Both sides
 * share one UpdaterState.
 */
#include "update/Updater.h"

#include "core/BrandInfo.h"
#include "core/BrandStartup.h"
#include "core/BrandCipher.h"
#include "core/Md5.h"
#include "platform/KnownFolders.h"
#include "platform/RegistryFile.h"
#include "platform/ShellOpen.h"
#include "update/CurlLibrary.h"
#include "update/ManifestSignature.h"

#include <pugixml.hpp>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// The log's copy for a developer's console: off unless enabled with
// QT_LOGGING_RULES="norvane.dvupdate.debug=true".
Q_LOGGING_CATEGORY(lcUpdate, "norvane.dvupdate", QtInfoMsg)

namespace {

constexpr std::int64_t kRecordLifetime = 201600; // seconds: 56 hours
constexpr qint64 kManifestLimit = 1 << 20;       // a manifest above 1 MiB is refused
constexpr std::size_t kBlock = 32768;

} // namespace

// The updater's state: shared by the Updater and its check thread, which is never
// joined and may still read it after the Updater has gone.
struct UpdaterState
{
    QString product;
    QString version;
    // The version of the stored installer that Update found, empty when there is none. It is
    // written before the check thread starts, which then reads it without a lock.
    QString waitingVersion;
    // Filled in by Update before the check thread starts; GetReady hands it out only once
    // readyFlag is set.
    UpdateReady ready{};
    // Set by the check thread when the manifest names nothing newer than waitingVersion. Atomic,
    // because the Updater reads it from other threads.
    std::atomic<bool> readyFlag{false};
    // Guards `log`, which the Updater and the check thread both write to.
    std::mutex logMutex;
    FILE* log = nullptr;
    dvupdate::Clock clock;
    // Empty means a detached std::thread (see StartCheckThread).
    dvupdate::ThreadStart threadStart;

    ~UpdaterState();
};

namespace {

// A clock given with SetClock must count seconds since the epoch too, because kRecordLifetime and
// the stored time are in that unit.
std::int64_t Now(const UpdaterState& s)
{
    return s.clock ? s.clock() : QDateTime::currentSecsSinceEpoch();
}

// `line` is the source line that DVLOG passes in. The text is cut to 4095 UTF-16 units before it
// is encoded, so a long address cannot make an endless entry.
void dvupdate_log(UpdaterState& s, int line, const QString& text)
{
    // Each line is made whole first and written with one call, then flushed.
    const QByteArray entry = QStringLiteral("(%1): %2\n").arg(line).arg(text.left(4095)).toUtf8();
    qCDebug(lcUpdate).noquote() << entry.trimmed();
    std::lock_guard lock(s.logMutex);
    if (s.log) {
        std::fwrite(entry.constData(), 1, std::size_t(entry.size()), s.log);
        std::fflush(s.log);
    }
}

// Every function that logs has the state at hand as `s`.
#define DVLOG(text) dvupdate_log(s, __LINE__, text)

// One key per product, so products that share the registry file keep separate records.
QString RegistryKeyOf(const QString& product)
{
    return QStringLiteral("Software\\Drovetta\\dvupdate\\") + product;
}

// Holds the finished installer and, while it is being fetched, its ".part" file.
QString DownloadFolderOf(const QString& product)
{
    return LocalAppDataFolder() + QStringLiteral("/dvupdate/") + product;
}

// A setup name from the manifest becomes a file name in the download folder: a
// name that could leave the folder is refused like a malformed entry.
bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(0));
}

// Clears the whole target first, so the text stays terminated and nothing old remains behind it.
// At most capacity - 1 units are copied: with a capacity of 32 that is 31, which is why
// check_exist turns down longer versions. The capacity must be at least 1, or the subtraction
// wraps.
void CopyInto(char16_t* target, std::size_t capacity, const QString& text)
{
    std::memset(target, 0, capacity * sizeof(char16_t));
    const std::size_t count = std::min<std::size_t>(std::size_t(text.size()), capacity - 1);
    std::memcpy(target, text.utf16(), count * sizeof(char16_t));
}

// Creates the download folder when it is missing and fails only if that fails. The name is joined
// as it stands, so callers must have passed it through IsPlainFileName.
bool get_setup_path(const UpdaterState& s, QString& path, const QString& setup)
{
    const QString folder = DownloadFolderOf(s.product);
    if (!QDir().mkpath(folder))
        return false;
    path = folder + u'/' + setup;
    return true;
}

// ---- HTTP

struct Transfer
{
    QByteArray memory;      // manifest fetches
    QFile* file = nullptr;  // downloads
    // The size of the partial file before the transfer. Above 0 a Range request is sent and status
    // 206 becomes acceptable.
    qint64 resumeFrom = 0;
    // Set at the first block, so it stays false when the answer has no body.
    bool started = false;
    bool refused = false;   // status or length not acceptable
    // The most bytes kept in `memory`; -1 for no cap.
    qint64 limit = -1;
    const CurlLibrary* lib = nullptr;
    CURL* curl = nullptr;
};

// Decides on the first block whether the answer is usable, as the headers are
// only final then.
bool AcceptAnswer(Transfer& t)
{
    long status = 0;
    curl_off_t length = -1;
    t.lib->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    t.lib->easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // libcurl reports an unknown length as -1, so an answer without a Content-Length is turned
    // down here like an empty one.
    if (length <= 0)
        return false;
    if (t.file) {
        // The server continues where the file stops: with 1000 bytes stored the request asks for
        // "1000-", and the blocks that follow are appended from byte 1000 on.
        if (status == 206 && t.resumeFrom > 0)
            return true;
        // The body of an error status such as 404 is a page, not an installer, and must not be
        // written to the file.
        if (status != 200)
            return false;
        // The server sent the whole body: start again from the first byte.
        if (t.resumeFrom > 0 && !t.file->resize(0))
            return false;
        return true;
    }
    if (status != 200)
        return false;
    return t.limit < 0 || length <= t.limit;
}

// libcurl's write callback. Returning anything but the byte count makes libcurl end the transfer
// with a write error, which is how a refused answer, a failed file write or an oversized body
// stops it. AcceptAnswer is asked only at the first block.
size_t WriteBlock(char* data, size_t size, size_t count, void* context)
{
    auto& t = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    if (!t.started) {
        t.started = true;
        if (!AcceptAnswer(t)) {
            t.refused = true;
            return 0;
        }
    }
    if (t.file)
        return t.file->write(data, qint64(bytes)) == qint64(bytes) ? bytes : 0;
    // The announced length was checked in AcceptAnswer; this counts what really arrives. With the
    // 1048576-byte cap, 1048000 bytes held and a block of 600 make 1048600, so the block is
    // refused.
    if (t.limit >= 0 && t.memory.size() + qint64(bytes) > t.limit)
        return 0;
    t.memory.append(data, qsizetype(bytes));
    return bytes;
}

// A transfer's handle; null, like a handle libcurl could not make, when libcurl
// cannot be loaded.
struct CurlHandle
{
    // Must stay declared before `curl`: members are initialised in this order, and easy_init is
    // reached through `lib`.
    const CurlLibrary* lib = Curl();
    CURL* curl = lib ? lib->easy_init() : nullptr;
    curl_slist* headers = nullptr;
    ~CurlHandle()
    {
        if (!lib)
            return;
        // libcurl keeps only a pointer to the header list, so the list has to live until the
        // transfer is over and is freed here, not after it was set.
        lib->slist_free_all(headers);
        if (curl)
            lib->easy_cleanup(curl);
    }
};

// Reload from the server, keep nothing in any cache, never ask the user.
void SetCommonOptions(CurlHandle& h, const QByteArray& url, Transfer& t)
{
    h.headers = h.lib->slist_append(h.headers, "Cache-Control: no-cache");
    h.headers = h.lib->slist_append(h.headers, "Pragma: no-cache");
    h.lib->easy_setopt(h.curl, CURLOPT_URL, url.constData());
    h.lib->easy_setopt(h.curl, CURLOPT_USERAGENT, "dvupdate");
    h.lib->easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers);
    // The transfer runs on a thread of its own, where libcurl must not use signals for its
    // timeouts.
    h.lib->easy_setopt(h.curl, CURLOPT_NOSIGNAL, 1L);
    h.lib->easy_setopt(h.curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Web protocols only, and a redirect may not step down from https to http:
    // plain http is followed only when the configured address is plain http.
    h.lib->easy_setopt(h.curl, CURLOPT_PROTOCOLS_STR, "http,https");
    h.lib->easy_setopt(h.curl, CURLOPT_REDIR_PROTOCOLS_STR,
                       dvupdate::IsUnprotectedAddress(QString::fromUtf8(url)) ? "http,https" : "https");
    h.lib->easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending for a minute ends the transfer.
    h.lib->easy_setopt(h.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    h.lib->easy_setopt(h.curl, CURLOPT_LOW_SPEED_TIME, 60L);
    h.lib->easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, WriteBlock);
    // The callback gets this pointer, so `t` must stay where it is until easy_perform returns.
    h.lib->easy_setopt(h.curl, CURLOPT_WRITEDATA, &t);
    // AcceptAnswer queries the running transfer through these two.
    t.lib = h.lib;
    t.curl = h.curl;
}

// The manifest, read whole into memory.
bool get_http_file(UpdaterState& s, const QString& url, QByteArray& text)
{
    CurlHandle h;
    bool ok = false;
    if (h.curl) {
        Transfer t;
        t.limit = kManifestLimit;
        SetCommonOptions(h, url.toUtf8(), t);
        const CURLcode code = h.lib->easy_perform(h.curl);
        curl_off_t length = -1;
        h.lib->easy_getinfo(h.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // The body must be exactly as long as the server announced. On any failure `text` keeps
        // its old value.
        ok = code == CURLE_OK && t.started && !t.refused && length > 0 && t.memory.size() == length;
        if (ok)
            text = t.memory;
    }
    if (ok)
        DVLOG(QStringLiteral("%1: ok, url = %2").arg("get_http_file", url));
    else
        DVLOG(QStringLiteral("%1: failed, url = %2").arg("get_http_file", url));
    return ok;
}

// Downloads into `path`; a file already there (an earlier run was cut off) is
// continued with a Range request. A transfer cut off again keeps what arrived for
// the next run; every other failure deletes the file.
bool http_download_file(UpdaterState& s, const QString& url, const QString& path)
{
    QFile file(path);
    bool ok = false;
    bool keep = false;
    // Append mode keeps what an earlier run stored and writes behind it. The size is then the
    // resume offset: 0 for a new file, which sends no Range header, or 5000 for a file of 5000
    // bytes, which sends "5000-".
    if (file.open(QIODevice::Append)) {
        CurlHandle h;
        if (h.curl) {
            Transfer t;
            t.file = &file;
            t.resumeFrom = file.size();
            SetCommonOptions(h, url.toUtf8(), t);
            // A plain Range request: a server that ignores it sends the whole body,
            // which then replaces what the file held.
            const QByteArray range = QByteArray::number(t.resumeFrom) + '-';
            if (t.resumeFrom > 0)
                h.lib->easy_setopt(h.curl, CURLOPT_RANGE, range.constData());
            const CURLcode code = h.lib->easy_perform(h.curl);
            // An answer without a body can end in CURLE_OK without WriteBlock ever being called,
            // so the code alone does not prove that anything was stored.
            ok = code == CURLE_OK && t.started && !t.refused;
            // These codes mean the connection broke off or stalled in the middle of an accepted
            // body, so the bytes on disk are a good beginning. After a refusal or a write error
            // that cannot be assumed.
            keep = !ok && t.started && !t.refused &&
                   (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_OPERATION_TIMEDOUT);
        }
        // Writes out what QFile still buffers, before the file is removed here or hashed and
        // renamed by download_file.
        file.close();
    }
    if (ok) {
        DVLOG(QStringLiteral("%1: ok, file = %2, url = %3").arg("http_download_file", path, url));
        return true;
    }
    DVLOG(QStringLiteral("%1: failed, file = %2, url = %3").arg("http_download_file", path, url));
    if (!keep)
        QFile::remove(path);
    return false;
}

// ---- the record

struct Record
{
    QString version;
    QString md5;
    QString setup;
    std::uint32_t time = 0;
};

// `capacity` counts a terminating zero, as for a character buffer: with 260 a string of 259 units
// passes and one of 260 fails. `out` is set only on success.
bool ReadString(const RegistryFile& store, const QString& key, const QString& name, qsizetype capacity, QString& out)
{
    const std::optional<RegValue> value = store.Value(key, name);
    if (!value || value->type != RegValue::Type::String || value->string.size() >= capacity)
        return false;
    out = value->string;
    return true;
}

// Returns 1 with `version` and `path` set when the recorded installer is young, intact and newer
// than the running program, otherwise -1. An incomplete, outdated or damaged record is deleted on
// the way; a sound one that is merely not newer stays.
int check_exist(UpdaterState& s, QString& version, QString& path)
{
    RegistryFile store(dvupdate::RegistryFilePath());
    const bool opened = store.KeyExists(RegistryKeyOf(s.product));
    Record rec;
    bool candidate = false;
    const QString key = RegistryKeyOf(s.product);
    if (opened && ReadString(store, key, QStringLiteral("version"), 260, rec.version) &&
        ReadString(store, key, QStringLiteral("md5"), 63, rec.md5) && rec.md5.size() == 32 &&
        ReadString(store, key, QStringLiteral("setup"), 260, rec.setup) && IsPlainFileName(rec.setup)) {
        const std::optional<RegValue> time = store.Value(RegistryKeyOf(s.product), QStringLiteral("time"));
        if (time && time->type == RegValue::Type::Dword) {
            rec.time = time->dword;
            // A time in the future counts as young.
            const std::int64_t age = (Now(s) & 0xFFFFFFFF) - std::int64_t(rec.time);
            // A record written at 1000000 and checked at 1201599 has an age of 201599 and is still
            // good; one second later it is 201600 and too old.
            if (age < kRecordLifetime) {
                DVLOG(QStringLiteral("%1: open registry ok, version = %2, md5 = %3, setup = %4")
                          .arg("check_exist", rec.version, rec.md5, rec.setup));
                std::uint8_t digest[16];
                QString file;
                if (get_setup_path(s, file, rec.setup)) {
                    if (dvupdate::hex_to_md5(rec.md5, digest) && dvupdate::check_file_md5(file, digest)) {
                        candidate = true;
                    } else {
                        DVLOG(QStringLiteral("%1: check md5 failed, %2").arg("check_exist", file));
                        // A file that is missing also ends up here, and then there is nothing to
                        // remove.
                        QFile::remove(file);
                    }
                }
            }
        }
    }
    // Any step that failed above leaves `candidate` false. The record is dropped as a whole, so no
    // later start meets the same unusable values.
    if (!candidate) {
        if (opened)
            store.DeleteKey(RegistryKeyOf(s.product));
        DVLOG(QStringLiteral("%1: clear all").arg("check_exist"));
        return -1;
    }
    // The program may have been updated since the download, so an installer of the same or an
    // older version is not offered.
    if (!dvupdate::version_less(s.version, rec.version))
        return -1;
    // A version that does not fit the offer is not offered.
    if (rec.version.size() > 31)
        return -1;
    QString file;
    std::uint8_t digest[16];
    // The file is hashed a second time, just before it is offered; the path and digest from above
    // belonged to the inner block.
    if (!get_setup_path(s, file, rec.setup) || !dvupdate::hex_to_md5(rec.md5, digest) ||
        !dvupdate::check_file_md5(file, digest))
        return -1;
    DVLOG(QStringLiteral("%1: ok, %2").arg("check_exist", file));
    version = rec.version;
    path = file;
    return 1;
}

// Removes the record only; the installer stays in the download folder, but without a record
// check_exist no longer finds it.
void DeleteRecord(const UpdaterState& s)
{
    RegistryFile store(dvupdate::RegistryFilePath());
    store.DeleteKey(RegistryKeyOf(s.product));
}

// addData reads the file to its end and reports a read error as false. `digest` is set only on
// success.
bool Sha256OfFile(const QString& path, QByteArray& digest)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return false;
    digest = hash.result();
    return true;
}

// A null string means the file could not be read; download_file treats it as a failure.
QString Md5HexOfFile(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// The download goes to "<setup>.part" and takes the setup name only once its
// SHA-256 matched the signed manifest's, so an installer already there is never
// spoiled by a failed download. The record keeps the MD5 of the verified file,
// which later starts check against.
void download_file(UpdaterState& s, const QString& setup, const QString& newVersion, const QString& sha256, const QString& baseUrl)
{
    // `baseUrl` has to end with a slash, because the setup name is appended directly. Nothing here
    // touches `ready`: the new installer is found by check_exist at a later Update or Execute.
    QByteArray expected;
    QString path;
    if (!dvupdate::hex_to_sha256(sha256, expected) || !get_setup_path(s, path, setup))
        return;
    const QString part = path + QStringLiteral(".part");
    if (!http_download_file(s, baseUrl + setup, part))
        return;
    QByteArray digest;
    if (!Sha256OfFile(part, digest) || digest != expected) {
        // If it stayed, the next run would take it for a download that was cut off and continue
        // behind the wrong bytes.
        QFile::remove(part);
        DVLOG(QStringLiteral("%1: bad sha256, the installer is not the one the manifest names").arg("download_file"));
        return;
    }
    const QString md5 = Md5HexOfFile(part);
    // QFile::rename does not replace an existing file, so the earlier installer has to go first.
    QFile::remove(path);
    if (md5.isEmpty() || !QFile::rename(part, path)) {
        QFile::remove(part);
        DVLOG(QStringLiteral("%1: failed, file = %2, url = %3").arg("http_download_file", path, baseUrl + setup));
        return;
    }
    RegistryFile store(dvupdate::RegistryFilePath());
    const QString key = RegistryKeyOf(s.product);
    // Written only after the file has its final name. The chain stops at the first value that
    // fails; check_exist needs all four, and compares the file with the MD5 before using it.
    const bool written = store.SetValue(key, QStringLiteral("version"), RegValue::FromString(newVersion)) &&
                         store.SetValue(key, QStringLiteral("md5"), RegValue::FromString(md5)) &&
                         store.SetValue(key, QStringLiteral("setup"), RegValue::FromString(setup)) &&
                         store.SetValue(key, QStringLiteral("time"),
                                        RegValue::FromDword(std::uint32_t(Now(s) & 0xFFFFFFFF))) &&
                         store.Flush();
    if (written)
        DVLOG(QStringLiteral("%1: finished").arg("download_file"));
    else
        DVLOG(QStringLiteral("%1: failed to create registry").arg("download_file"));
}

// The key that signs manifests: the one the brand file names, else the build's
// brand key.
QByteArray UpdateKeyRecord()
{
    const QString fromBrand = Brand().updateKey;
    // Tests for null, not for empty: a brand key that is present but empty still takes precedence
    // over the build's key.
    if (!fromBrand.isNull())
        return QByteArray::fromHex(fromBrand.toLatin1());
    return QByteArray(reinterpret_cast<const char*>(ProgramBrandKey()), qsizetype(kBrandKeyRecordSize));
}

bool IsSha256Text(const QString& text)
{
    QByteArray digest;
    return dvupdate::hex_to_sha256(text, digest);
}

// pugixml returns an empty string for a missing attribute, so callers cannot tell a missing one
// from an empty one and reject both alike.
QString Attribute(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// The body of the check thread. It has no return value: its outcome shows only in the log, the
// registry record, the download folder and readyFlag, and each problem simply ends the check.
void update_url(UpdaterState& s, const QString& url)
{
    DVLOG(QStringLiteral("%1: url = %2, curversion = %3").arg("update_url", url, s.version));
    const qsizetype slash = url.lastIndexOf(u'/');
    if (slash < 0)
        return;
    // Keeps the slash: "dir/update.xml" gives "dir/", so installers are fetched from the folder
    // the manifest came from.
    const QString base = url.left(slash + 1);

    QByteArray text;
    if (!get_http_file(s, url, text)) {
        DVLOG(QStringLiteral("%1: error").arg("update_url"));
        return;
    }
    // The text ends at its first NUL byte.
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    // Nothing of a manifest is believed before its signature verifies: it names
    // the installer that will be started.
    const QByteArray key = UpdateKeyRecord();
    QByteArray signedText;
    switch (VerifyManifest(text, reinterpret_cast<const std::uint8_t*>(key.constData()), std::size_t(key.size()),
                           signedText)) {
    case ManifestCheck::Verified:
        // From here on only the text the signature covers is parsed.
        text = signedText;
        break;
    case ManifestCheck::Unsigned:
        DVLOG(QStringLiteral("%1: refused, the manifest is not signed, url = %2").arg("update_url", url));
        return;
    case ManifestCheck::Malformed:
    case ManifestCheck::BadSignature:
        DVLOG(QStringLiteral("%1: refused, the manifest's signature does not verify, url = %2").arg("update_url", url));
        return;
    }
    pugi::xml_document document;
    if (!document.load_buffer(text.constData(), std::size_t(text.size()), pugi::parse_default)) {
        DVLOG(QStringLiteral("%1: failed to load xml").arg("update_url"));
        return;
    }
    const pugi::xml_node root = document.child("version");
    if (!root) {
        DVLOG(QStringLiteral("%1: error, wholesetup = %2, newver = %3").arg("update_url", QString(), QString()));
        return;
    }
    const QString newVersion = Attribute(root, "ver");
    const QString sha256 = Attribute(root, "sha256");
    const QString setup = Attribute(root, "setup");
    // The root's three attributes are required even when a child entry below supplies the
    // installer in the end.
    if (newVersion.isEmpty() || !IsPlainFileName(setup) || !IsSha256Text(sha256)) {
        DVLOG(QStringLiteral("%1: error, newver = %2, wholesetup = %3").arg("update_url", newVersion, setup));
        return;
    }
    // An equal version counts as up to date too, and a stored record is left alone.
    if (!dvupdate::version_less(s.version, newVersion)) {
        DVLOG(QStringLiteral("%1: need not, curversion = %2, newVer = %3").arg("update_url", s.version, newVersion));
        return;
    }

    QString updateSetup;
    QString updateSha256;
    // Child entries name installers for particular installed versions: the pattern "2.3.*" matches
    // a running 2.3.7. Entries with a bad digest or file name are passed over. The loop does not
    // stop at a match, so the last fitting entry wins.
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString pattern = Attribute(child, "ver");
        const QString childSha256 = Attribute(child, "sha256");
        const QString childSetup = Attribute(child, "setup");
        if (!pattern.isEmpty() && dvupdate::match_pattern(pattern, s.version) && IsSha256Text(childSha256) &&
            IsPlainFileName(childSetup)) {
            updateSetup = childSetup;
            updateSha256 = childSha256;
        }
    }

    // An installer is already stored. If 2.4 is waiting and the manifest names 2.4, it is released
    // through readyFlag and nothing is fetched. If the manifest names 2.5, the record of 2.4 is
    // deleted, the flag is not set and the newer installer is downloaded.
    if (!s.waitingVersion.isEmpty()) {
        if (!dvupdate::version_less(s.waitingVersion, newVersion)) {
            s.readyFlag = true;
            DVLOG(QStringLiteral("%1: need not, existversion = %2, newver = %3")
                      .arg("update_url", s.waitingVersion, newVersion));
            return;
        }
        DeleteRecord(s);
    }

    // A fitting child entry is preferred to the whole setup named by the root.
    if (!updateSetup.isEmpty()) {
        DVLOG(QStringLiteral("%1: update setup, setup = %2, newver = %3").arg("update_url", updateSetup, newVersion));
        download_file(s, updateSetup, newVersion, updateSha256, base);
    } else {
        DVLOG(QStringLiteral("%1: whole setup, setup = %2, newver = %3").arg("update_url", setup, newVersion));
        download_file(s, setup, newVersion, sha256, base);
    }
}

// A start function given with SetThreadStart decides where and when the body runs. Otherwise the
// thread is detached and nobody waits for it, so the body must own all it uses; Update's body
// holds its own shared_ptr to the state.
void StartCheckThread(const UpdaterState& s, std::function<void()> body)
{
    if (s.threadStart)
        s.threadStart(std::move(body));
    else
        std::thread(std::move(body)).detach();
}

} // namespace

Updater::Updater(const QString& productName, const QString& version) : m_state(std::make_shared<UpdaterState>())
{
    UpdaterState& s = *m_state;
    {
        std::lock_guard lock(s.logMutex);
        const QString logPath = DocumentsFolder() + u'/' + productName + QStringLiteral("/dvupdate.log");
        // The log file is never created here: file logging is on only when one already exists, and
        // opening it with "wb" empties it for the new run.
        if (QFileInfo::exists(logPath))
            s.log = std::fopen(QFile::encodeName(logPath).constData(), "wb");
    }
    s.product = productName;
    s.version = version;
    DVLOG(QStringLiteral("%1: %2, %3").arg("dvupdate_init", productName, version));
}

// Nothing is freed here: a check thread may still be using the state, which goes
// with the last of them.
Updater::~Updater() = default;

// Runs when the last shared_ptr goes, possibly on the check thread. Nobody else can be logging by
// then, so the mutex is not needed.
UpdaterState::~UpdaterState()
{
    if (log)
        std::fclose(log);
}

void Updater::Update(const QString& manifestAddress)
{
    UpdaterState& s = *m_state;
    DVLOG(QStringLiteral("%1: %2").arg("dvupdate_update", manifestAddress));
    // An empty address, or one that starts with "0", switches the check off before the stored
    // record is even looked at.
    if (manifestAddress.isEmpty() || manifestAddress.startsWith(u'0'))
        return;
    QString version;
    QString path;
    // Done on the caller's thread before the check thread starts, so waitingVersion and `ready`
    // are complete by the time that thread can set readyFlag. It hashes the stored installer, so
    // the call can take a moment.
    if (check_exist(s, version, path) == 1) {
        s.waitingVersion = version;
        CopyInto(s.ready.version, 32, version);
        CopyInto(s.ready.path, 260, path);
    }
    // libcurl is opened and set up by the check thread's first transfer.
    StartCheckThread(s, [state = m_state, url = manifestAddress] { update_url(*state, url); });
}

// A blank struct means there is nothing to offer. The flag is tested before `ready` is copied,
// since the stored version is not released until the manifest has been read.
void Updater::GetReady(UpdateReady* ready) const
{
    if (!ready)
        return;
    *ready = UpdateReady{};
    if (m_state->readyFlag)
        *ready = m_state->ready;
}

// Returns -1 when no usable installer is stored, 33 when it was opened and 2 when opening failed.
// The record is checked afresh, because the file may have changed or aged since Update.
int Updater::Execute()
{
    UpdaterState& s = *m_state;
    QString version;
    QString path;
    const int found = check_exist(s, version, path);
    if (found != 1)
        return found;
    DVLOG(QStringLiteral("%1: begin to execute, %2").arg("dvupdate_execute", path));
    // The values follow the convention of ShellExecute on Windows, where a result above 32 means
    // success.
    const int result = ShellOpen(path) ? 33 : 2;
    if (result > 32) {
        DVLOG(QStringLiteral("%1: execute ok, %2").arg("dvupdate_execute", path));
        // Deleted only after a successful start, so a failed one can be tried again.
        DeleteRecord(s);
    }
    return result;
}

// To be set before Update: the check thread reads the clock without a lock when it stamps a
// record.
void Updater::SetClock(dvupdate::Clock clock)
{
    m_state->clock = std::move(clock);
}

// Applies from the next Update on; an empty function brings back the detached thread.
void Updater::SetThreadStart(dvupdate::ThreadStart start)
{
    m_state->threadStart = std::move(start);
}

QString Updater::RegistryKey() const
{
    return RegistryKeyOf(m_state->product);
}

QString Updater::DownloadFolder() const
{
    return DownloadFolderOf(m_state->product);
}

// Must name the same file as the path built in the constructor.
QString Updater::LogFilePath() const
{
    return DocumentsFolder() + u'/' + m_state->product + QStringLiteral("/dvupdate.log");
}

bool Updater::ReadyFlag() const
{
    return m_state->readyFlag;
}

// The program never makes a download manager.
void StopDownloadManager() {}

namespace dvupdate {

QString RegistryFilePath()
{
    return ConfigHomeFolder() + QStringLiteral("/Drovetta/dvupdate.reg");
}

// Takes exactly 32 hex digits in either letter case, the high digit of each byte first: "a7" gives
// 10 * 16 + 7 = 167. On false the digest may be partly written and must not be used.
bool hex_to_md5(const QString& text, std::uint8_t digest[16])
{
    if (text.size() != 32)
        return false;
    for (int i = 0; i < 16; ++i) {
        int byte = 0;
        for (int j = 0; j < 2; ++j) {
            const char16_t c = text[2 * i + j].unicode();
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                return false;
            byte = byte * 16 + digit;
        }
        digest[i] = std::uint8_t(byte);
    }
    return true;
}

// The digits are checked one by one because fromHex would skip bad characters silently. 64 digits
// make 32 bytes; `digest` stays unchanged on false.
bool hex_to_sha256(const QString& text, QByteArray& digest)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    digest = QByteArray::fromHex(text.toLatin1());
    return true;
}

// SetCommonOptions chooses the allowed redirect protocols by this. The scheme is compared without
// regard to case.
bool IsUnprotectedAddress(const QString& url)
{
    return url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive);
}

// Reads in blocks, so a large installer is not loaded whole. A file that cannot be opened or read
// counts as a mismatch.
bool check_file_md5(const QString& path, const std::uint8_t expected[16])
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Md5Context context;
    Md5Init(&context);
    std::vector<char> block(kBlock);
    for (;;) {
        const qint64 got = file.read(block.data(), qint64(block.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        Md5Update(&context, block.data(), std::uint32_t(got));
    }
    std::uint8_t digest[16];
    Md5Final(digest, &context);
    return std::memcmp(digest, expected, 16) == 0;
}

// Compares the dotted components as numbers from the left, so 2.9 is less than 2.10. When one
// version runs out with all pairs equal, the longer is the newer: 2.4 is less than 2.4.0. Equal
// versions are not less.
bool version_less(const QString& a, const QString& b)
{
    QString left = a;
    QString right = b;
    // Cuts the first component off `text` and returns its value: "2.10" gives 2 and leaves "10",
    // which then gives 10 and leaves nothing. Reading stops at the first character that is not a
    // digit, so "4b" counts as 4 and "b" as 0.
    const auto takeComponent = [](QString& text) {
        const qsizetype dot = text.indexOf(u'.');
        const QString part = dot < 0 ? text : text.left(dot);
        text = dot < 0 ? QString() : text.mid(dot + 1);
        std::uint32_t value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + std::uint32_t(c.unicode() - u'0');
        }
        return value;
    };
    while (!left.isEmpty() && !right.isEmpty()) {
        const std::uint32_t x = takeComponent(left);
        const std::uint32_t y = takeComponent(right);
        if (x != y)
            return x < y;
    }
    return left.isEmpty() && !right.isEmpty();
}

// The whole text must match, with regard to case: '?' stands for one character and '*' for any
// run, even an empty one.
bool match_pattern(const QString& pattern, const QString& text)
{
    // Iterative wildcard match with one back-track point for the last '*'.
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype star = -1;
    qsizetype mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The star first takes nothing; `mark` remembers where in the text its run begins.
            star = p++;
            mark = t;
        } else if (star >= 0) {
            // A mismatch after a star lets it take one more character. For "2.*.1" and "2.1.1" the
            // star starts at text position 2, where '1' does not fit '.', so the run grows to
            // position 3 and ".1" then matches. Going back to the last star is enough; earlier
            // ones need no second try.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "2.4*" fits "2.4".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace dvupdate
