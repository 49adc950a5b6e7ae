# The window start-up benchmark: the program against a minimal Qt window
# program, both started as processes, plus the window-created sequence
# in-process. Needs the window layer, QtTest's waits and xcb.
find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
find_package(X11 REQUIRED)

foreach(baseline minimal_window minimal_text_window)
  add_executable(bench_startup_${baseline} ${CMAKE_CURRENT_SOURCE_DIR}/startup/${baseline}.cpp)
  target_link_libraries(bench_startup_${baseline} PRIVATE Qt6::Widgets)
endforeach()

target_link_libraries(bench_${name} PRIVATE liaison_gui Qt6::Test X11::xcb)
target_compile_definitions(bench_${name} PRIVATE
  LIAISON_EXECUTABLE="$<TARGET_FILE:liaison>"
  LIAISON_MINIMAL_WINDOW="$<TARGET_FILE:bench_startup_minimal_window>"
  LIAISON_MINIMAL_TEXT_WINDOW="$<TARGET_FILE:bench_startup_minimal_text_window>")
add_dependencies(bench_${name} liaison bench_startup_minimal_window bench_startup_minimal_text_window)
