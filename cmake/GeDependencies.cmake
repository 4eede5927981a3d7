# System libraries the engine links, all from Debian packages (scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)

# Everything engine code may include from the system.
add_library(ge_system_deps INTERFACE)
target_link_libraries(ge_system_deps INTERFACE
  Threads::Threads ZLIB::ZLIB PNG::PNG PkgConfig::EGL PkgConfig::GLESV2
  PkgConfig::XXHASH ${CMAKE_DL_LIBS})
target_link_libraries(ge_system_deps INTERFACE PkgConfig::MINIZIP)

# Image decoders and encoders (renderer/Image).
find_package(JPEG REQUIRED)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
target_link_libraries(ge_system_deps INTERFACE JPEG::JPEG PkgConfig::TIFF PkgConfig::WEBP)
