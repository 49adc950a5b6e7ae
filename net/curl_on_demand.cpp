// The part of libcurl's API the program calls, loaded on the first call
// instead of at start-up: libcurl with its TLS, Kerberos and LDAP libraries
// takes about 20 ms to load and relocate, and the first frame needs none of
// it. Thread-safe; when libcurl cannot be loaded every call fails as libcurl
// itself fails (null handle, error code), so a fetch gives an empty result.
//
// The definitions are hidden: in a program that also links libcurl itself
// (a benchmark's bare client), libcurl's own calls still reach libcurl.

#define CURL_DISABLE_TYPECHECK // curl_easy_setopt is a checking macro otherwise
#include <curl/curl.h>

#include <cstdarg>

#include <dlfcn.h>

namespace {

void* curlLibrary()
{
    static void* const handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// The function of that name in libcurl, looked up once; null when missing.
template <typename Fn> Fn* real(const char* name)
{
    void* library = curlLibrary();
    return library ? reinterpret_cast<Fn*>(dlsym(library, name)) : nullptr;
}

#define LIAISON_CURL_REAL(name) static auto* const fn = real<decltype(::name)>(#name)

// curl_url_get takes a const handle in newer libcurl (8.14 in Debian 13), a
// plain one before: the definition takes whichever the header declares.
template <typename Fn> struct FirstParameter;
template <typename R, typename First, typename... Rest> struct FirstParameter<R(First, Rest...)> {
    using Type = First;
};
using UrlGetHandle = FirstParameter<decltype(::curl_url_get)>::Type;

} // namespace

#define LIAISON_HIDDEN __attribute__((visibility("hidden")))

// The signatures are libcurl's own, enum before "..." included; libcurl's
// definitions start their argument lists from that enum the same way.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

LIAISON_HIDDEN CURLcode curl_global_init(long flags)
{
    LIAISON_CURL_REAL(curl_global_init);
    return fn ? fn(flags) : CURLE_FAILED_INIT;
}

LIAISON_HIDDEN CURL* curl_easy_init(void)
{
    LIAISON_CURL_REAL(curl_easy_init);
    return fn ? fn() : nullptr;
}

// The one argument's type follows from the option's number range.
LIAISON_HIDDEN CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    LIAISON_CURL_REAL(curl_easy_setopt);
    if (!fn)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = fn(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = fn(curl, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = fn(curl, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = fn(curl, option, va_arg(args, curl_off_t));
    else
        result = fn(curl, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// Every kind of information is returned through a pointer.
LIAISON_HIDDEN CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    LIAISON_CURL_REAL(curl_easy_getinfo);
    if (!fn)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode result = fn(curl, info, va_arg(args, void*));
    va_end(args);
    return result;
}

LIAISON_HIDDEN void curl_easy_cleanup(CURL* curl)
{
    LIAISON_CURL_REAL(curl_easy_cleanup);
    if (fn)
        fn(curl);
}

LIAISON_HIDDEN curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    LIAISON_CURL_REAL(curl_slist_append);
    return fn ? fn(list, text) : nullptr;
}

LIAISON_HIDDEN void curl_slist_free_all(curl_slist* list)
{
    LIAISON_CURL_REAL(curl_slist_free_all);
    if (fn)
        fn(list);
}

LIAISON_HIDDEN void curl_free(void* p)
{
    LIAISON_CURL_REAL(curl_free);
    if (fn)
        fn(p);
}

LIAISON_HIDDEN CURLU* curl_url(void)
{
    LIAISON_CURL_REAL(curl_url);
    return fn ? fn() : nullptr;
}

LIAISON_HIDDEN void curl_url_cleanup(CURLU* url)
{
    LIAISON_CURL_REAL(curl_url_cleanup);
    if (fn)
        fn(url);
}

LIAISON_HIDDEN CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags)
{
    LIAISON_CURL_REAL(curl_url_set);
    return fn ? fn(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

LIAISON_HIDDEN CURLUcode curl_url_get(UrlGetHandle url, CURLUPart part, char** content, unsigned int flags)
{
    LIAISON_CURL_REAL(curl_url_get);
    return fn ? fn(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

LIAISON_HIDDEN CURLM* curl_multi_init(void)
{
    LIAISON_CURL_REAL(curl_multi_init);
    return fn ? fn() : nullptr;
}

LIAISON_HIDDEN CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl)
{
    LIAISON_CURL_REAL(curl_multi_add_handle);
    return fn ? fn(multi, curl) : CURLM_INTERNAL_ERROR;
}

LIAISON_HIDDEN CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl)
{
    LIAISON_CURL_REAL(curl_multi_remove_handle);
    return fn ? fn(multi, curl) : CURLM_INTERNAL_ERROR;
}

LIAISON_HIDDEN CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    LIAISON_CURL_REAL(curl_multi_perform);
    return fn ? fn(multi, running) : CURLM_INTERNAL_ERROR;
}

LIAISON_HIDDEN CURLMcode curl_multi_poll(
    CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs, int* numfds)
{
    LIAISON_CURL_REAL(curl_multi_poll);
    return fn ? fn(multi, extra, count, timeoutMs, numfds) : CURLM_INTERNAL_ERROR;
}

LIAISON_HIDDEN CURLMcode curl_multi_wakeup(CURLM* multi)
{
    LIAISON_CURL_REAL(curl_multi_wakeup);
    return fn ? fn(multi) : CURLM_INTERNAL_ERROR;
}

LIAISON_HIDDEN CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    LIAISON_CURL_REAL(curl_multi_info_read);
    return fn ? fn(multi, left) : nullptr;
}

LIAISON_HIDDEN CURLMcode curl_multi_cleanup(CURLM* multi)
{
    LIAISON_CURL_REAL(curl_multi_cleanup);
    return fn ? fn(multi) : CURLM_INTERNAL_ERROR;
}

} // extern "C"
