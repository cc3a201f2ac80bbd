// libcurl, loaded the first time a board is used rather than linked: its TLS,
// Kerberos and LDAP libraries come to about 5 MB of memory in every process
// that maps them, and a player with no board never needs them.
#pragma once

#include <curl/curl.h>

// The calls the board client makes, each bound to the loaded library.
struct CurlLibrary {
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyPerform)(CURL*);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  const char* (*easyStrerror)(CURLcode);
  void (*easyCleanup)(CURL*);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
};

// Loads and starts libcurl once (on the main thread, before other threads);
// later calls return the same. nullptr when it is not installed or lacks a call.
const CurlLibrary* LoadCurl();
