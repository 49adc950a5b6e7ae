# Appending to the window's chat log box.
target_link_libraries(bench_${name} PRIVATE liaison_gui)
