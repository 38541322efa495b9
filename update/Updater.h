#pragma once
// The updater. At every start it checks the maker's update manifest on a thread of
// its own, believes it only when its signature verifies (ManifestSignature.h),
// downloads the installer the manifest names into the user's data folder,
// verifies it by the manifest's SHA-256 and records it. From the next start on, a verified installer
// newer than the running program is offered by the about box, whose "Software
// upgrade" button starts it. It shows nothing: what it does goes to its log,
// "dvupdate.log" in the product's folder under Documents, when the user has made
// that file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The offer the about box shows.
struct UpdateReady
{
    char16_t version[32]; // at most 31 characters, NUL-terminated
    char16_t path[260];   // the waiting installer's full path, NUL-terminated
};
static_assert(sizeof(UpdateReady::version) == 32 * sizeof(char16_t));
static_assert(sizeof(UpdateReady::path) == 260 * sizeof(char16_t));

// Cancels the downloads of the download manager and stops it, when there is one.
void StopDownloadManager();

// The pieces the check is made of, for tests.
namespace dvupdate {

// Seconds since 1 January 1970 UTC.
using Clock = std::function<std::int64_t()>;
// Runs the check's body, by default on a detached thread.
using ThreadStart = std::function<void(std::function<void()>)>;

// The record's store.
QString RegistryFilePath();

bool version_less(const QString& a, const QString& b);
bool match_pattern(const QString& pattern, const QString& text);
bool hex_to_md5(const QString& text, std::uint8_t digest[16]);
// 64 hexadecimal digits to the 32 bytes of a SHA-256; false on any other text.
bool hex_to_sha256(const QString& text, QByteArray& digest);
// True for a plain http address, whose answers anyone on the way may change (the
// manifest's signature still holds; the about box says the address is unprotected).
bool IsUnprotectedAddress(const QString& url);
bool check_file_md5(const QString& path, const std::uint8_t expected[16]);

} // namespace dvupdate

struct UpdaterState;

// The updater of one run, which the application makes at start-up. The check
// thread it starts shares its state and is never waited for.
class Updater
{
public:
    // Keeps the product name and version for the check and opens the log when its
    // file exists (emptied at each start).
    Updater(const QString& productName, const QString& version);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Validates a waiting installer, then starts the check against the manifest
    // address; nothing for a null address or one that begins with '0'.
    void Update(const QString& manifestAddress);
    // The offer, zeroed unless the manifest has confirmed the waiting installer.
    void GetReady(UpdateReady* ready) const;
    // Starts the waiting installer: above 32 when it started, 2 when the opener
    // refused it, -1 when there is none.
    int Execute();

    void SetClock(dvupdate::Clock clock);               // null: the system clock
    void SetThreadStart(dvupdate::ThreadStart start);   // null: a detached thread
    // The record's key, the download folder and the log of this product.
    QString RegistryKey() const;
    QString DownloadFolder() const;
    QString LogFilePath() const;
    bool ReadyFlag() const;

private:
    std::shared_ptr<UpdaterState> m_state;
};
