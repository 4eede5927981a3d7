# The generated Lua bindings: tools/bindings/generate.py writes them into the
# build tree from the module descriptions; they compile into ge_lua.
find_program(GE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(_gen_dir ${PROJECT_BINARY_DIR}/generated/scripting/lua-bindings/generated)
set(_generator_dir ${PROJECT_SOURCE_DIR}/tools/bindings)
set(_generator ${_generator_dir}/generate.py)
# One description, one generator run writing every registration unit; the
# list of files it writes is read from the description at configure time.
set(_description ${PROJECT_SOURCE_DIR}/tools/bindings/ge.yaml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_description} ${_generator})
execute_process(
  COMMAND ${GE_PYTHON3} ${_generator} --outputs ${_description}
  OUTPUT_VARIABLE _names
  RESULT_VARIABLE _listed
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _listed EQUAL 0)
  message(FATAL_ERROR "tools/bindings/generate.py cannot read ${_description}")
endif()
string(REPLACE "\n" ";" _names "${_names}")
list(TRANSFORM _names PREPEND ${_gen_dir}/ OUTPUT_VARIABLE _outputs)
add_custom_command(
  OUTPUT ${_outputs}
  COMMAND ${GE_PYTHON3} ${_generator} ${_description} ${PROJECT_BINARY_DIR}/generated
  DEPENDS ${_generator} ${_description}
  COMMENT "Generating the Lua bindings"
  VERBATIM)
target_sources(ge_lua PRIVATE ${_outputs})
# The generated headers alone, for what reads the engine's sources before
# ge_lua compiles (tools/ast-facts).
add_custom_target(ge_lua_generated DEPENDS ${_outputs})

# The generator on tiny descriptions: its output, its refusals, and the build
# failing on a `pending` flag whose member the engine now has.
add_test(NAME bindings.generator
  COMMAND ${GE_PYTHON3} ${_generator_dir}/test_generate.py ${CMAKE_CXX_COMPILER})
set_tests_properties(bindings.generator PROPERTIES LABELS lua)
