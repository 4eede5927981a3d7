# The generated Lua bindings: tools/bindings/generate.py writes them into the
# build tree from the module descriptions; they compile into ge_lua.
find_program(GE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(_gen_dir ${PROJECT_BINARY_DIR}/generated/scripting/lua-bindings/generated)
set(_generator ${PROJECT_SOURCE_DIR}/tools/bindings/generate.py)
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
