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
# The desktop window (platform-linux DesktopWindow): GLFW over X11, EGL; its
# headers only, the library is loaded when a window is asked for.
pkg_check_modules(GLFW3 REQUIRED glfw3)

# Everything engine code may include from the system.
add_library(ge_system_deps INTERFACE)
target_link_libraries(ge_system_deps INTERFACE
  Threads::Threads ZLIB::ZLIB PNG::PNG PkgConfig::EGL PkgConfig::GLESV2
  PkgConfig::XXHASH ${CMAKE_DL_LIBS})
target_link_libraries(ge_system_deps INTERFACE PkgConfig::MINIZIP)

# Image decoders and encoders (renderer/Image).
# libtiff is not linked: it is opened on the first TIFF image
# (renderer/TiffLibrary.cpp), so only its headers.
find_package(JPEG REQUIRED)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
# An animated WebP's first frame comes from libwebp's animation decoder.
pkg_check_modules(WEBPDEMUX REQUIRED IMPORTED_TARGET libwebpdemux)
target_include_directories(ge_system_deps SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::TIFF,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(ge_system_deps INTERFACE JPEG::JPEG PkgConfig::WEBP PkgConfig::WEBPDEMUX)
# Animated GIFs of the SDK screens (platform/views/GifView).
find_package(GIF REQUIRED)
target_link_libraries(ge_system_deps INTERFACE GIF::GIF)

# Lua: Debian's static tolua++ resolves its Lua calls against LuaJIT (never
# liblua5.1). The LuaSocket and md5 C modules name no Lua library of their
# own, so they bind to LuaJIT's symbols in the same process.
find_library(TOLUAPP_LIBRARY NAMES libtolua++5.1.a tolua++5.1 PATHS /usr/lib REQUIRED)
find_library(LUA_SOCKET_CORE NAMES liblua5.1-socket.so.2 REQUIRED)
find_library(LUA_MIME_CORE NAMES liblua5.1-mime.so.2 REQUIRED)
find_library(LUA_MD5_CORE NAMES liblua5.1-md5.so.0 REQUIRED)
target_link_libraries(ge_system_deps INTERFACE
  ${TOLUAPP_LIBRARY} ${LUA_SOCKET_CORE} ${LUA_MIME_CORE} ${LUA_MD5_CORE} PkgConfig::LUAJIT)

# HTTP transfers (platform's URL session, the web view's page loads) and
# the digests and ciphers of the SDKs. libcurl is not linked: it is opened on
# first use (platform/foundation/CurlLibrary.cpp), so only its headers.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_include_directories(ge_system_deps SYSTEM INTERFACE
  $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(ge_system_deps INTERFACE OpenSSL::Crypto ${CMAKE_DL_LIBS})

# XML documents: property lists (core), later tile maps and armatures.
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
target_link_libraries(ge_system_deps INTERFACE PkgConfig::TINYXML2)

# Name patterns of scripts (scene Node::enumerateChildren): RE2 matches in
# time and stack bounded by the name and pattern, whatever they are.
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
target_link_libraries(ge_system_deps INTERFACE PkgConfig::RE2)

# Number formatting with patterns (the resource pavilion's prices).
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
target_link_libraries(ge_system_deps INTERFACE PkgConfig::ICU)

# OBJ models (3d ObjLoader).
pkg_check_modules(TINYOBJLOADER REQUIRED IMPORTED_TARGET tinyobjloader)
target_link_libraries(ge_system_deps INTERFACE PkgConfig::TINYOBJLOADER)

# System-font text (platform-linux Device): FreeType glyphs, fontconfig lookup.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(ge_system_deps INTERFACE PkgConfig::FREETYPE PkgConfig::FONTCONFIG)

# Audio: OpenAL Soft plays and mixes, libsndfile reads the audio file formats.
# Neither is linked: both are opened on the first sound
# (audio/AudioLibraries.cpp), so only their headers.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_include_directories(ge_system_deps SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::OPENAL,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:PkgConfig::SNDFILE,INTERFACE_INCLUDE_DIRECTORIES>)

# Network (network/): HTTP and downloads over libcurl (above), WebSocket over
# libwebsockets, TLS through OpenSSL.
pkg_check_modules(WEBSOCKETS REQUIRED IMPORTED_TARGET libwebsockets)
target_link_libraries(ge_system_deps INTERFACE PkgConfig::WEBSOCKETS OpenSSL::SSL)

# 2D rigid-body physics (physics/): Chipmunk 7.
find_library(CHIPMUNK_LIBRARY NAMES chipmunk REQUIRED)
find_path(CHIPMUNK_INCLUDE_DIR chipmunk/chipmunk.h REQUIRED)
target_link_libraries(ge_system_deps INTERFACE ${CHIPMUNK_LIBRARY} m)

# The video player's decoding (platform-linux MoviePlayer): FFmpeg, opened with
# dlopen on the first video (its codec libraries are a hundred), so only its
# headers are used at build time.
pkg_check_modules(LIBAV REQUIRED libavformat libavcodec libswscale libavutil)
target_include_directories(ge_system_deps SYSTEM INTERFACE ${LIBAV_INCLUDE_DIRS})
