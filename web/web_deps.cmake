# The browser build's libraries as targets with the names the desktop build's packages give.
# Static WebAssembly builds of SDL2, Bullet and SQLite come from scripts/web-deps.sh's cache;
# glm, nlohmann-json and stb are header-only (stb's implementations are compiled in
# src/engine/render/stb_web.cpp, since the desktop build links the system's libstb).
if(DEFINED ENV{ZAVTIK_WEB_CACHE})
  set(ZV_WEB_CACHE_DEFAULT "$ENV{ZAVTIK_WEB_CACHE}")
else()
  set(ZV_WEB_CACHE_DEFAULT "$ENV{HOME}/.cache/zavtik-web")
endif()
set(ZV_WEB_PREFIX "${ZV_WEB_CACHE_DEFAULT}/prefix" CACHE PATH "Where scripts/web-deps.sh installed the libraries")
foreach(f include/SDL2/SDL.h include/bullet/btBulletDynamicsCommon.h include/sqlite3.h lib/libSDL2.a lib/libsqlite3.a)
  if(NOT EXISTS "${ZV_WEB_PREFIX}/${f}")
    message(FATAL_ERROR "${ZV_WEB_PREFIX}/${f} is missing: run scripts/web-deps.sh first (make web does)")
  endif()
endforeach()

# The system's header-only packages, seen through a directory of links so that the rest of
# /usr/include (the host's C library) never reaches the WebAssembly compiler.
set(ZV_WEB_HEADERS "${CMAKE_BINARY_DIR}/system-headers")
file(MAKE_DIRECTORY "${ZV_WEB_HEADERS}")
foreach(d glm nlohmann stb)
  if(NOT EXISTS "/usr/include/${d}")
    message(FATAL_ERROR "/usr/include/${d} is missing: install libglm-dev, nlohmann-json3-dev and libstb-dev")
  endif()
  if(NOT EXISTS "${ZV_WEB_HEADERS}/${d}")
    file(CREATE_LINK "/usr/include/${d}" "${ZV_WEB_HEADERS}/${d}" SYMBOLIC)
  endif()
endforeach()

# Exceptions on, as wasm exceptions: the engine catches at every callback boundary.
add_compile_options(-fwasm-exceptions)
# web/compat/coroutine: the experimental names are what this compiler has.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

add_library(Threads::Threads INTERFACE IMPORTED)   # single-threaded: nothing to link
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE "${ZV_WEB_HEADERS}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${ZV_WEB_HEADERS}")
add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE "${ZV_WEB_PREFIX}/include")
target_link_libraries(SQLite::SQLite3 INTERFACE "${ZV_WEB_PREFIX}/lib/libsqlite3.a")
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${ZV_WEB_PREFIX}/include/SDL2")
target_link_libraries(PkgConfig::SDL2 INTERFACE "${ZV_WEB_PREFIX}/lib/libSDL2.a")
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)    # GLES 3 straight from emscripten
target_include_directories(PkgConfig::EPOXY INTERFACE "${CMAKE_SOURCE_DIR}/web/include")
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)  # the browser's fetch stands in for it
add_library(zv_bullet INTERFACE)
target_include_directories(zv_bullet SYSTEM INTERFACE "${ZV_WEB_PREFIX}/include/bullet")
target_link_libraries(zv_bullet INTERFACE "${ZV_WEB_PREFIX}/lib/libBulletDynamics.a"
                      "${ZV_WEB_PREFIX}/lib/libBulletCollision.a" "${ZV_WEB_PREFIX}/lib/libLinearMath.a")
add_library(zv_stb INTERFACE)
target_include_directories(zv_stb SYSTEM INTERFACE "${ZV_WEB_HEADERS}/stb")

# Standard headers the emscripten 3.1.6 library lacks (web/compat).
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/web/compat")
