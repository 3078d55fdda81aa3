// libcurl, opened the first time a request needs it. The program does not link it: loading it
// with the TLS, Kerberos, LDAP and SSH libraries it pulls in, and its global set-up reading the
// TLS configuration, would cost every start, and most runs (the headless ones) make no request.
// The types and constants still come from curl's own headers.
#pragma once
#include <curl/curl.h>

#include <string>

namespace platform {

// The curl functions the web client calls, with curl's own prototypes.
struct CurlLibrary {
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_strerror) multi_strerror = nullptr;
};

// The libcurl the desktop build was made against.
inline constexpr const char* kCurlLibraryFile = "libcurl.so.4";

// Opens `file` once per process and runs curl_global_init on it before anything else can use it;
// later calls, from any thread, get the same table, or the same error: nullptr with
// "libcurl.so.4 could not be loaded: <why>" (or the missing function, or the failed set-up).
const CurlLibrary* load_curl_library(const std::string& file, std::string& error);

}  // namespace platform
