# The simulator to poll, and libcurl for the bare baseline client.
target_link_libraries(bench_${name} PRIVATE liaison_relay_sim CURL::libcurl)
