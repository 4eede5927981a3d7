# The engine's libraries and the test executables.
# The engine's static libraries, one per layer, as cmake/GeLayers.txt lists
# them. Each library compiles every .cpp of its folders (a folder inside
# another library's folder belongs to the inner library), links PUBLIC the
# libraries it builds on, and sees only the headers of itself and of the
# layers below it: its include root is a folder in the build tree holding
# links to exactly those folders, so an upward include does not compile.
# Libraries are linked in layer order, without a rescanned group.
set(GE_LAYERS_FILE ${PROJECT_SOURCE_DIR}/cmake/GeLayers.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GE_LAYERS_FILE})

# Reads the map into GE_LAYER_LIBRARIES (in file order) and, per library,
# GE_LAYER_<name>_FOLDERS ("root|folder" entries) and GE_LAYER_<name>_DEPS.
function(ge_read_layers)
  file(STRINGS ${GE_LAYERS_FILE} _lines)
  set(_libraries "")
  foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "" OR _line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
    list(LENGTH _fields _count)
    if(_count LESS 3)
      message(FATAL_ERROR "GeLayers.txt: expected 'library root folder [libraries...]': ${_line}")
    endif()
    list(POP_FRONT _fields _name _root _folder)
    if(NOT _name IN_LIST _libraries)
      list(APPEND _libraries ${_name})
    endif()
    list(APPEND _folders_${_name} "${_root}|${_folder}")
    list(APPEND _deps_${_name} ${_fields})
  endforeach()
  foreach(_name IN LISTS _libraries)
    set(GE_LAYER_${_name}_FOLDERS "${_folders_${_name}}" PARENT_SCOPE)
    list(REMOVE_DUPLICATES _deps_${_name})
    set(GE_LAYER_${_name}_DEPS "${_deps_${_name}}" PARENT_SCOPE)
  endforeach()
  set(GE_LAYER_LIBRARIES "${_libraries}" PARENT_SCOPE)
endfunction()

# The absolute folder of a "root|folder" entry.
function(_ge_layer_folder entry out)
  string(REPLACE "|" ";" _parts "${entry}")
  list(GET _parts 0 _root)
  list(GET _parts 1 _folder)
  if(_folder STREQUAL ".")
    set(${out} ${PROJECT_SOURCE_DIR}/${_root} PARENT_SCOPE)
  else()
    set(${out} ${PROJECT_SOURCE_DIR}/${_root}/${_folder} PARENT_SCOPE)
  endif()
endfunction()

# `name` and every library it builds on, transitively.
function(ge_layer_closure name out)
  set(_seen "")
  set(_todo ${name})
  while(_todo)
    list(POP_FRONT _todo _next)
    if(_next IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_next})
    list(APPEND _todo ${GE_LAYER_${_next}_DEPS})
  endwhile()
  set(${out} "${_seen}" PARENT_SCOPE)
endfunction()

# The include directories of a target at layer `name`: the folders that are
# their own root, and a staged root of links to the prefixed folders.
function(ge_layer_include_dirs name out)
  ge_layer_closure(${name} _allowed)
  set(_stage ${PROJECT_BINARY_DIR}/include-roots/${name})
  file(REMOVE_RECURSE ${_stage})
  set(_dirs ${_stage})
  set(_prefixed "")
  foreach(_library IN LISTS _allowed)
    foreach(_entry IN LISTS GE_LAYER_${_library}_FOLDERS)
      string(REPLACE "|" ";" _parts "${_entry}")
      list(GET _parts 0 _root)
      list(GET _parts 1 _folder)
      if(_folder STREQUAL ".")
        list(APPEND _dirs ${PROJECT_SOURCE_DIR}/${_root})
      else()
        string(REGEX MATCHALL "/" _slashes "${_folder}")
        list(LENGTH _slashes _depth)
        list(APPEND _prefixed "${_depth}|${_folder}|${PROJECT_SOURCE_DIR}/${_root}/${_folder}")
      endif()
    endforeach()
  endforeach()
  # Shallower folders first; a folder inside a linked one is already there.
  list(SORT _prefixed)
  set(_linked "")
  foreach(_entry IN LISTS _prefixed)
    string(REPLACE "|" ";" _parts "${_entry}")
    list(GET _parts 1 _folder)
    list(GET _parts 2 _target)
    set(_inside FALSE)
    foreach(_done IN LISTS _linked)
      if(_folder MATCHES "^${_done}/")
        set(_inside TRUE)
      endif()
    endforeach()
    if(_inside)
      continue()
    endif()
    get_filename_component(_parent ${_stage}/${_folder} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(CREATE_LINK ${_target} ${_stage}/${_folder} SYMBOLIC)
    list(APPEND _linked ${_folder})
  endforeach()
  list(REMOVE_DUPLICATES _dirs)
  set(${out} "${_dirs}" PARENT_SCOPE)
endfunction()

# Every library of the map whose name starts with "ge_" (executables are
# made in their own folders and only checked against the map).
function(ge_layered_libraries)
  ge_read_layers()
  set(GE_LAYER_LIBRARIES "${GE_LAYER_LIBRARIES}" PARENT_SCOPE)
  # Every library's folders, to give nested folders to the inner library.
  set(_all_folders "")
  foreach(_name IN LISTS GE_LAYER_LIBRARIES)
    foreach(_entry IN LISTS GE_LAYER_${_name}_FOLDERS)
      _ge_layer_folder("${_entry}" _dir)
      list(APPEND _all_folders ${_dir})
    endforeach()
  endforeach()
  foreach(_name IN LISTS GE_LAYER_LIBRARIES)
    set(GE_LAYER_${_name}_FOLDERS "${GE_LAYER_${_name}_FOLDERS}" PARENT_SCOPE)
    set(GE_LAYER_${_name}_DEPS "${GE_LAYER_${_name}_DEPS}" PARENT_SCOPE)
    if(NOT _name MATCHES "^ge_")
      continue()
    endif()
    set(_sources "")
    foreach(_entry IN LISTS GE_LAYER_${_name}_FOLDERS)
      _ge_layer_folder("${_entry}" _dir)
      file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.c)
      foreach(_other IN LISTS _all_folders)
        string(FIND "${_other}" "${_dir}/" _at)
        if(_at EQUAL 0)
          list(FILTER _found EXCLUDE REGEX "^${_other}/")
        endif()
      endforeach()
      list(APPEND _sources ${_found})
    endforeach()
    if(NOT _sources)
      message(FATAL_ERROR "GeLayers.txt names ${_name}, whose folders hold no source")
    endif()
    add_library(${_name} STATIC ${_sources})
    ge_layer_include_dirs(${_name} _includes)
    target_include_directories(${_name} PRIVATE ${_includes})
    target_link_libraries(${_name} PUBLIC ge_system_deps ${GE_LAYER_${_name}_DEPS})
  endforeach()
endfunction()

# One small executable per library that links the whole library and only the
# libraries below it: it does not link if any object of the library calls
# into a higher layer.
function(ge_layer_link_checks)
  set(_main ${PROJECT_BINARY_DIR}/layer-link-check.cpp)
  # Written only when it changes, so that configuring again relinks nothing.
  file(CONFIGURE OUTPUT ${_main} CONTENT "int main() { return 0; }\n")
  foreach(_name IN LISTS GE_LAYER_LIBRARIES)
    if(NOT _name MATCHES "^ge_")
      continue()
    endif()
    add_executable(link_check_${_name} ${_main})
    target_link_libraries(link_check_${_name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_name}>")
    set_target_properties(link_check_${_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/link-checks)
  endforeach()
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
  # Every test has a time limit: a hung test fails instead of holding the run.
  gtest_discover_tests(${_exe} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${dir} TIMEOUT 300)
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
