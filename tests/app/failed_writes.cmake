# A report or a screenshot that cannot be written (a full disk) is an error: a non-zero
# exit and a message naming the file, never a silent exit 0.
if(NOT EXISTS /dev/full)
  message(STATUS "no /dev/full here; nothing to check")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
# Mesa's GL driver keeps allocations past exit that LeakSanitizer cannot attribute.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(
  COMMAND ${EXE} --headless --frames 2 --data-dir ${WORK}/data --report /dev/full
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "could not write the report /dev/full: No space left")
  message(FATAL_ERROR "report to a full disk: exit code ${rc}\n${err}")
endif()
execute_process(
  COMMAND ${EXE} --frames 2 --mute --data-dir ${WORK}/data --screenshot /dev/full
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "could not write the screenshot /dev/full")
  message(FATAL_ERROR "screenshot to a full disk: exit code ${rc}\n${err}")
endif()
