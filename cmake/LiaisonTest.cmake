# liaison_add_test(<name> SOURCES <file>... [LIBS <target>...]
#                  [DEFINES <define>...] [DEPENDS <target>...]
#                  [LABEL <label>] [DISCOVERY_TIMEOUT <seconds>]
#                  [PROPERTIES <ctest property> <value>...])
#
# One GoogleTest program, registered test by test with CTest. The program's
# own main() comes from SOURCES or from GTest::gtest_main in LIBS. DEPENDS
# names targets the program starts at run time (the executable, a library it
# loads), so they are built before it. LABEL and PROPERTIES apply to every
# test the program holds. Every test program names the build's phone-number
# module in LIAISON_PHONE_MODULE unless the environment names one
# (tests/support/build_phone_module.cpp): it would not find it beside itself.
function(liaison_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "DISCOVERY_TIMEOUT;LABEL" "SOURCES;LIBS;DEFINES;DEPENDS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "liaison_add_test(${name}): SOURCES and known keywords only")
  endif()

  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} liaison_test_phone_module)
  if(arg_DEFINES)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINES})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  # Phone numbers are judged by the module the program finds beside itself;
  # a test program is told where this build's is.
  add_dependencies(${name} liaison_phone)

  # Five seconds is GoogleTest's own default for listing a program's tests.
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 5)
  endif()
  set(properties ${arg_PROPERTIES})
  if(arg_LABEL)
    list(APPEND properties LABELS ${arg_LABEL})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT}
                       PROPERTIES ${properties})
endfunction()
