#include "submit/curl_library.h"

#include <dlfcn.h>

namespace {

template <typename Call>
bool Bind(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

const CurlLibrary* Open() {
  // The library's ABI name, the one the -dev package's link would have recorded.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static CurlLibrary curl;
  CURLcode (*globalInit)(long) = nullptr;
  const bool bound = Bind(library, "curl_global_init", globalInit) &&
                     Bind(library, "curl_easy_init", curl.easyInit) &&
                     Bind(library, "curl_easy_setopt", curl.easySetopt) &&
                     Bind(library, "curl_easy_perform", curl.easyPerform) &&
                     Bind(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                     Bind(library, "curl_easy_strerror", curl.easyStrerror) &&
                     Bind(library, "curl_easy_cleanup", curl.easyCleanup) &&
                     Bind(library, "curl_slist_append", curl.slistAppend) &&
                     Bind(library, "curl_slist_free_all", curl.slistFreeAll);
  if (!bound || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    dlclose(library);
    return nullptr;
  }
  // Kept loaded for the process's life: threads may still be in its calls
  // when the program ends.
  return &curl;
}

}  // namespace

const CurlLibrary* LoadCurl() {
  static const CurlLibrary* const curl = Open();
  return curl;
}
