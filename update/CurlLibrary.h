#pragma once
// libcurl, opened on the first transfer rather than by the loader at start-up:
// linked directly, it and its chain (TLS, SSH, LDAP, ...) are mapped and relocated
// before the program's first line, for a download most sessions never make.
//
// The table holds the functions the updater and the image download call, bound to
// libcurl's exported names. curl.h still gives the types and constants.

#include <curl/curl.h>

struct CurlLibrary
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    // Variadic: pass each option's value in the type libcurl documents for it (long,
    // pointer, curl_off_t); nothing checks it here.
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// libcurl's table, with the library set up for the rest of the process (once,
// whichever thread asks first); null when libcurl cannot be loaded or lacks one of
// the functions, in which case every transfer fails as one that could not start.
const CurlLibrary* Curl();

// The file name to open in place of libcurl's, for tests of a system without it;
// only before the first Curl().
void SetCurlFileNameForTesting(const char* fileName);
