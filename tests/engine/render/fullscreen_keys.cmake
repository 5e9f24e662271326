# The game in a window under an X server (one with no window manager, on a landscape screen),
# driven by a script whose keys toggle fullscreen four times: it must run to its end, and the
# screen must take the display's size and the window's own in turn (the `screen` lines of the
# session's recording). Run by the ctest entries XWindow.ScriptedFullscreenKeys*:
#   cmake -DGAME=zavtik -DSCRIPT=fullscreen_keys.script -DWORK=scratch-folder [-DGLES=ON] -P fullscreen_keys.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
set(args --size 1080x1920 --script ${SCRIPT} --record ${WORK}/session.txt --data-dir ${WORK}/data)
if(GLES)
  list(APPEND args --gles)
endif()
execute_process(COMMAND ${GAME} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game ended with ${rc}:\n${out}")
endif()
file(STRINGS ${WORK}/session.txt lines REGEX "^[0-9]+ screen ")
set(sizes)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9]+ screen " "" size "${line}")
  list(APPEND sizes "${size}")
endforeach()
set(expected "1080 1920;1920 1080;1080 1920;1920 1080;1080 1920")
if(NOT sizes STREQUAL expected)
  message(FATAL_ERROR "the screen's sizes were '${sizes}', not '${expected}':\n${out}")
endif()
