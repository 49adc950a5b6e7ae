#pragma once
// Pieces several benchmark programs share: sample text of any length, a
// scratch program directory and the bare libcurl request the network
// benchmarks compare against.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace liaison::bench {

// What BENCHMARK_MAIN() does, for a program that first sets something up
// as the program it measures does at its start.
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// `line` repeated and cut to exactly `size` bytes (possibly inside a
// two-byte character, as a real buffer may end).
inline std::string repeatedToSize(const std::string& line, std::size_t size)
{
    std::string out;
    out.reserve(size + line.size());
    while (out.size() < size)
        out += line;
    out.resize(size);
    return out;
}

// A fresh directory that is the current directory while it lives, as the
// program's own directory is while it runs.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
    }
    ~ScratchDirectory()
    {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(m_path, error);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

private:
    std::filesystem::path m_path;
};

// The floor for a fetch: a new handle and connection per request, HTTP/1.0,
// as the program's fetch makes them, and nothing else.
inline std::string bareFetch(const std::string& url)
{
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* target) {
            static_cast<std::string*>(target)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body;
}

} // namespace liaison::bench
