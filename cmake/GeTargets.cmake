# One static library per engine folder. Sources are every .cpp beside the
# headers; the libraries may call each other, so executables link them as one
# rescanned group through the ge_engine target.
set(GE_ENGINE_LIBRARIES "" CACHE INTERNAL "")

function(ge_engine_library name dir)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT _sources)
    return()
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC
    ${PROJECT_SOURCE_DIR}/frameworks/engine
    ${PROJECT_SOURCE_DIR}/frameworks/runtime-src/Classes
    ${PROJECT_SOURCE_DIR}/platform
    ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ge_system_deps ${ARGN})
  set(GE_ENGINE_LIBRARIES ${GE_ENGINE_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# A test executable per subsystem: every .cpp in tests/<dir>.
function(ge_test_suite dir)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  set(_exe test_${dir})
  string(REPLACE "-" "_" _exe ${_exe})
  add_executable(${_exe} ${_sources})
  target_link_libraries(${_exe} PRIVATE ge_engine ge_test_support ge_test_gl_counter GTest::gtest GTest::gmock GTest::gtest_main)
  # GE_TEST_FIXTURES and GE_SOURCE_DIR come from TestPaths.h, so that the
  # compile lines hold no absolute path and ccache hits across clones.
  target_compile_options(${_exe} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/TestPaths.h)
  gtest_discover_tests(${_exe} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${dir})
  # Folders named *-threads hold the threaded tests, also labelled "threads"
  # for the ThreadSanitizer run. The discovery passes no list-valued
  # properties, so a file read after the discovered tests sets both labels.
  if(dir MATCHES "-threads$")
    set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${_exe}_labels.cmake)
    file(WRITE ${_labels_file}
      "if(DEFINED ${_exe}_TESTS)\n"
      "  set_tests_properties(\${${_exe}_TESTS} PROPERTIES LABELS \"${dir};threads\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
  endif()
endfunction()
