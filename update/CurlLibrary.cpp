#include "update/CurlLibrary.h"

#include "platform/LazyLibrary.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCurl, "norvane.curl", QtWarningMsg)

namespace {

// libcurl's ABI has been 4 since 2006; the bare libcurl.so is only there with the
// development package.
const char* g_fileName = "libcurl.so.4";

bool BindAll(platform::LazyLibrary& library, CurlLibrary& t)
{
    return library.Bind(t.easy_init, "curl_easy_init") && library.Bind(t.easy_setopt, "curl_easy_setopt") &&
           library.Bind(t.easy_perform, "curl_easy_perform") && library.Bind(t.easy_getinfo, "curl_easy_getinfo") &&
           library.Bind(t.easy_cleanup, "curl_easy_cleanup") &&
           library.Bind(t.easy_strerror, "curl_easy_strerror") &&
           library.Bind(t.slist_append, "curl_slist_append") &&
           library.Bind(t.slist_free_all, "curl_slist_free_all") && library.Bind(t.global_init, "curl_global_init");
}

const CurlLibrary* LoadOnce()
{
    // Process-wide like the shared library itself: loaded and set up once, no state a
    // user sees.
    static platform::LazyLibrary library{g_fileName};
    static CurlLibrary table;
    if (!BindAll(library, table)) {
        qCWarning(lcCurl).noquote() << "libcurl is not available:" << QString::fromStdString(library.Error());
        return nullptr;
    }
    // Set up once for the whole process before any handle is made, as libcurl asks.
    table.global_init(CURL_GLOBAL_ALL);
    return &table;
}

} // namespace

const CurlLibrary* Curl()
{
    static const CurlLibrary* const loaded = LoadOnce();
    return loaded;
}

void SetCurlFileNameForTesting(const char* fileName) { g_fileName = fileName; }
