# The engine's libraries and the test executables.
# The engine's static libraries, one per layer, as cmake/GeLayers.txt lists
# them. Each library compiles every .cpp of its folders (no library's folder
# lies inside another's), links PUBLIC the
# libraries it builds on, and sees only the headers of itself and of the
# layers below it: its include root is a folder in the build tree mirroring
# exactly those folders file by file, and its sources are compiled from
# that mirror, so an upward include does not compile, also not through "..".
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

# The sources and headers under `dir`, relative to it. A new file there
# configures again (and is mirrored); each folder is globbed once.
function(_ge_folder_files dir out)
  string(MAKE_C_IDENTIFIER "ge_files_${dir}" _key)
  get_property(_known GLOBAL PROPERTY ${_key} SET)
  if(NOT _known)
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${dir}
      ${dir}/*.h ${dir}/*.hpp ${dir}/*.inl ${dir}/*.cpp ${dir}/*.c)
    set_property(GLOBAL PROPERTY ${_key} "${_files}")
  endif()
  get_property(_files GLOBAL PROPERTY ${_key})
  set(${out} "${_files}" PARENT_SCOPE)
endfunction()

# The include root of a target at layer `name`: a folder of the build tree
# that mirrors, file by file, the folders of `name` and of the layers below
# it (real folders holding links to the files, not links to folders), so
# that a path climbing with ".." stays inside the mirror and finds nothing
# of a higher layer: neither "core/../scene/Node.h" nor, from a source file,
# "../scene/Node.h" (sources are compiled from the mirror too). Sets `out`
# to the root.
function(ge_layer_include_dirs name out)
  ge_layer_closure(${name} _allowed)
  set(_stage ${PROJECT_BINARY_DIR}/include-roots/${name})
  file(REMOVE_RECURSE ${_stage})
  file(MAKE_DIRECTORY ${_stage})
  set(_sources "")
  foreach(_library IN LISTS _allowed)
    foreach(_entry IN LISTS GE_LAYER_${_library}_FOLDERS)
      string(REPLACE "|" ";" _parts "${_entry}")
      list(GET _parts 1 _folder)
      _ge_layer_folder("${_entry}" _dir)
      if(_folder STREQUAL ".")
        set(_mirror ${_stage})
      else()
        set(_mirror ${_stage}/${_folder})
      endif()
      _ge_folder_files(${_dir} _files)
      foreach(_file IN LISTS _files)
        get_filename_component(_parent ${_mirror}/${_file} DIRECTORY)
        file(MAKE_DIRECTORY ${_parent})
        if(NOT EXISTS ${_mirror}/${_file})
          file(CREATE_LINK ${_dir}/${_file} ${_mirror}/${_file} SYMBOLIC)
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${_stage}" PARENT_SCOPE)
endfunction()

# The mirrored path (in the include root `stage`) of each source of `name`.
function(_ge_layer_mirrored_sources name stage sources out)
  set(_mapped "")
  foreach(_source IN LISTS sources)
    set(_found FALSE)
    foreach(_entry IN LISTS GE_LAYER_${name}_FOLDERS)
      string(REPLACE "|" ";" _parts "${_entry}")
      list(GET _parts 1 _folder)
      _ge_layer_folder("${_entry}" _dir)
      string(FIND "${_source}" "${_dir}/" _at)
      if(_at EQUAL 0 AND NOT _found)
        file(RELATIVE_PATH _relative ${_dir} ${_source})
        if(_folder STREQUAL ".")
          list(APPEND _mapped ${stage}/${_relative})
        else()
          list(APPEND _mapped ${stage}/${_folder}/${_relative})
        endif()
        set(_found TRUE)
      endif()
    endforeach()
    if(NOT _found)
      message(FATAL_ERROR "${_source} lies in no folder of ${name}")
    endif()
  endforeach()
  set(${out} "${_mapped}" PARENT_SCOPE)
endfunction()

# Batches: each library compiles its C++ sources a few at a time, each batch
# one generated file that includes them (the first build parses the shared
# headers once per batch instead of once per file). The files name the
# sources relative to the library's include root, so they read the same in
# every clone and ccache hits across clones; CMake's own unity builds name
# them by absolute path. tools/plan_batches.py groups the sources: files that
# could change each other's meaning in one translation unit (a shared
# internal name, a macro or a `using` left at file scope) go into different
# batches (docs/architecture.md). An edit recompiles its whole batch, after
# the planner checks the grouping still holds; -DGE_BATCH_SOURCES=OFF builds
# file by file.
option(GE_BATCH_SOURCES "Compile the libraries' sources in batches of a few files" ON)
set(GE_BATCH_SIZE 8 CACHE STRING "Sources per batch")
find_program(GE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
get_filename_component(GE_BATCH_PLANNER ${CMAKE_CURRENT_LIST_DIR}/../tools/plan_batches.py ABSOLUTE)

function(_ge_batched_sources name stage sources out)
  set(_dir ${PROJECT_BINARY_DIR}/batches/${name})
  if(NOT GE_BATCH_SOURCES)
    file(REMOVE_RECURSE ${_dir})
    set(${out} "${sources}" PARENT_SCOPE)
    return()
  endif()
  set(_kept "")
  set(_relative "")
  foreach(_source IN LISTS sources)
    if(_source MATCHES "\\.cpp$")
      file(RELATIVE_PATH _path ${stage} ${_source})
      list(APPEND _relative ${_path})
    else()
      list(APPEND _kept ${_source})
    endif()
  endforeach()
  set(_planner ${GE_PYTHON3} ${GE_BATCH_PLANNER} --name ${name} --size ${GE_BATCH_SIZE}
    --out ${_dir} --root ${stage})
  # A check that finds the grouping stale touches this file: the next build
  # configures again and regroups.
  file(MAKE_DIRECTORY ${_dir})
  if(NOT EXISTS ${_dir}/replan)
    file(TOUCH ${_dir}/replan)
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${_dir}/replan ${GE_BATCH_PLANNER})
  execute_process(COMMAND ${_planner} write ${_relative}
    OUTPUT_VARIABLE _batches RESULT_VARIABLE _planned OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _planned EQUAL 0)
    message(FATAL_ERROR "tools/plan_batches.py could not group ${name}'s sources")
  endif()
  string(REPLACE "\n" ";" _batches "${_batches}")
  # GCC takes an included source for a header and warns when its class holds
  # a type of the file's anonymous namespace; a source is in one batch only.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${_batches} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  # Before the batches compile, the planner checks its grouping against the
  # sources as they are now (an edit may have added a shared name).
  set(_stamp ${_dir}/checked.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${_planner} check --stamp ${_stamp} ${_relative}
    DEPENDS ${sources} ${GE_BATCH_PLANNER}
    COMMENT "Checking the batches of ${name}"
    VERBATIM)
  add_custom_target(${name}_batch_check DEPENDS ${_stamp})
  set(${out} ${_batches} ${_kept} PARENT_SCOPE)
endfunction()

# Every library of the map whose name starts with "ge_" (executables are
# made in their own folders and only checked against the map).
function(ge_layered_libraries)
  ge_read_layers()
  set(GE_LAYER_LIBRARIES "${GE_LAYER_LIBRARIES}" PARENT_SCOPE)
  # No library's folder lies inside another library's folder: the folders
  # show the layers (tools/check_layers.py refuses it too).
  set(_all_folders "")
  foreach(_name IN LISTS GE_LAYER_LIBRARIES)
    foreach(_entry IN LISTS GE_LAYER_${_name}_FOLDERS)
      _ge_layer_folder("${_entry}" _dir)
      list(APPEND _all_folders "${_dir}|${_name}")
    endforeach()
  endforeach()
  foreach(_outer IN LISTS _all_folders)
    string(REPLACE "|" ";" _outer ${_outer})
    list(GET _outer 0 _outer_dir)
    list(GET _outer 1 _outer_name)
    foreach(_inner IN LISTS _all_folders)
      string(REPLACE "|" ";" _inner ${_inner})
      list(GET _inner 0 _inner_dir)
      list(GET _inner 1 _inner_name)
      string(FIND "${_inner_dir}" "${_outer_dir}/" _at)
      if(_at EQUAL 0 AND NOT _inner_name STREQUAL _outer_name)
        message(FATAL_ERROR "GeLayers.txt: ${_inner_name}'s folder ${_inner_dir} lies inside ${_outer_name}'s folder")
      endif()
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
      list(APPEND _sources ${_found})
    endforeach()
    if(NOT _sources)
      message(FATAL_ERROR "GeLayers.txt names ${_name}, whose folders hold no source")
    endif()
    ge_layer_include_dirs(${_name} _includes)
    _ge_layer_mirrored_sources(${_name} ${_includes} "${_sources}" _sources)
    _ge_batched_sources(${_name} ${_includes} "${_sources}" _sources)
    add_library(${_name} STATIC ${_sources})
    if(TARGET ${_name}_batch_check)
      add_dependencies(${_name} ${_name}_batch_check)
    endif()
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
  target_link_libraries(${_exe} PRIVATE ge_engine ge_test_support ge_test_gl_counter GTest::gtest GTest::gmock ge_test_main)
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
