# The generated Lua bindings: tools/bindings/generate.py writes them into the
# build tree from the module descriptions; they compile into ge_lua.
find_program(GE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(_gen_dir ${PROJECT_BINARY_DIR}/generated/scripting/lua-bindings/generated)
set(_generator_dir ${PROJECT_SOURCE_DIR}/tools/bindings)
set(_generator ${_generator_dir}/generate.py)
foreach(_module ge)
  set(_description ${PROJECT_SOURCE_DIR}/tools/bindings/${_module}.yaml)
  set(_outputs ${_gen_dir}/lua_${_module}_auto.h ${_gen_dir}/lua_${_module}_auto.cpp)
  add_custom_command(
    OUTPUT ${_outputs}
    COMMAND ${GE_PYTHON3} ${_generator} ${_description} ${PROJECT_BINARY_DIR}/generated
    DEPENDS ${_generator} ${_description}
    COMMENT "Generating the Lua bindings of module ${_module}"
    VERBATIM)
  target_sources(ge_lua PRIVATE ${_outputs})
endforeach()

# The generator on tiny descriptions: its output, its refusals, and the build
# failing on a `pending` flag whose member the engine now has.
add_test(NAME bindings.generator
  COMMAND ${GE_PYTHON3} ${_generator_dir}/test_generate.py ${CMAKE_CXX_COMPILER})
set_tests_properties(bindings.generator PROPERTIES LABELS lua)
