# The page: game.js + game.wasm + game.data (the data directory and the two fonts), with our
# own index.html and its glue. Sources that only make sense on the desktop are left out; each
# has a browser counterpart guarded by __EMSCRIPTEN__.
function(zv_web_drop target)
  get_target_property(srcs ${target} SOURCES)
  foreach(f ${ARGN})
    list(FILTER srcs EXCLUDE REGEX "/${f}$")
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${srcs})
endfunction()
zv_web_drop(zv_services remote_config_server.cpp)   # the development server is a desktop tool

file(GLOB app_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
add_executable(zavtik ${app_srcs})
target_compile_options(zavtik PRIVATE ${ZV_WARNINGS})
foreach(m ${ZV_MODULES})
  target_link_libraries(zavtik PRIVATE ${m})
endforeach()
set(fonts /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
set(ZV_WEB_LINK
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=FS,ENV
  # SDL's audio calls these from its JavaScript: resume on the first click or key, callbacks.
  # (in a file: their names start with a dollar sign, which the build's shell would eat)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data")
foreach(f ${fonts})
  list(APPEND ZV_WEB_LINK "SHELL:--preload-file ${f}@${f}")
endforeach()
target_link_options(zavtik PRIVATE ${ZV_WEB_LINK})
set_target_properties(zavtik PROPERTIES OUTPUT_NAME game SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                      LINK_DEPENDS "${CMAKE_SOURCE_DIR}/data")
foreach(f index.html shell.js session_home.txt session_play.txt session_bad.txt session_links.txt session_frame.txt)
  configure_file(${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
endforeach()
