# The studio flatbuffers schema (frameworks/engine/studio-base/CsbDocument.fbs):
# flatc writes its C++ header at build time into the build tree, where the
# studio base library and everything above it include it as
# "studio-base/CsbDocument_generated.h".
find_program(GE_FLATC flatc REQUIRED)
set(GE_STUDIO_SCHEMA ${PROJECT_SOURCE_DIR}/frameworks/engine/studio-base/CsbDocument.fbs)
set(GE_STUDIO_GENERATED_ROOT ${PROJECT_BINARY_DIR}/generated-studio)
set(_out ${GE_STUDIO_GENERATED_ROOT}/studio-base)
add_custom_command(OUTPUT ${_out}/CsbDocument_generated.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}
  # The schema keeps the field names of the format (camelCase): no warnings.
  COMMAND ${GE_FLATC} --cpp --no-warnings -o ${_out} ${GE_STUDIO_SCHEMA}
  DEPENDS ${GE_STUDIO_SCHEMA}
  COMMENT "flatc: studio document schema"
  VERBATIM)
add_custom_target(ge_studio_schema DEPENDS ${_out}/CsbDocument_generated.h)
add_dependencies(ge_studio_base ge_studio_schema)
target_include_directories(ge_studio_base PUBLIC ${GE_STUDIO_GENERATED_ROOT})
