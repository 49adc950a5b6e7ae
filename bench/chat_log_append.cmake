# Appending to the window's chat log box: needs the window layer.
if(NOT TARGET liaison_gui)
  return()
endif()
target_link_libraries(bench_${name} PRIVATE liaison_gui)
