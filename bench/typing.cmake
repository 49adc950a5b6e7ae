# Typing against a translation service of a chosen latency, on the real
# window: the stress tests' harness around the program and the relay
# simulator, xcb for the window's map notices and XTest for timed keys.
# Run by hand, never by CTest.
find_package(X11 REQUIRED)
pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb-xtest)

target_sources(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/stress/stress_harness.cpp)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/stress)
target_link_libraries(bench_${name} PRIVATE liaison_test_support liaison_relay_sim X11::xcb PkgConfig::XCB_XTEST)
target_compile_definitions(bench_${name} PRIVATE
  LIAISON_EXECUTABLE="$<TARGET_FILE:liaison>"
  LIAISON_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets")
add_dependencies(bench_${name} liaison)
