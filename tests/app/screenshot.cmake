# A windowed run renders frames and writes a non-blank PNG. Uses SDL's offscreen
# driver unless the caller chose one (Xvfb runs set SDL_VIDEODRIVER=x11).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(NOT DEFINED ENV{SDL_VIDEODRIVER})
  set(ENV{SDL_VIDEODRIVER} offscreen)
endif()
set(ENV{SDL_AUDIODRIVER} dummy)
# Mesa's GL driver keeps allocations past exit that LeakSanitizer cannot attribute;
# memory errors are still caught in sanitizer builds.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(
  COMMAND ${EXE} --frames 30 --screenshot ${WORK}/s.png --data-dir ${WORK}/data --mute
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ${CHECK} ${WORK}/s.png RESULT_VARIABLE ok OUTPUT_VARIABLE msg)
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "screenshot check failed: ${msg}")
endif()
message(STATUS "${msg}")
