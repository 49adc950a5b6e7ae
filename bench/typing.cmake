# Typing against a translation service of a chosen latency, on the real
# window: the stress tests' harness around the program and the relay
# simulator, xcb for the window's map notices and XTest for timed keys.
# Run by hand, never by CTest.
find_package(X11 REQUIRED)
pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb-xtest)

target_link_libraries(bench_${name} PRIVATE liaison_stress_harness X11::xcb PkgConfig::XCB_XTEST)
