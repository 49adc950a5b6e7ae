# A cpp-httplib loopback translator, and libcurl for the bare baseline client.
pkg_check_modules(BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(bench_${name} PRIVATE PkgConfig::BENCH_HTTPLIB CURL::libcurl)
