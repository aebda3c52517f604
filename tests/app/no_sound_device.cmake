# Without a sound device the game says so in one line and plays on silently: the sound
# library's own account of its failed search stays off the terminal. The device is made
# to fail by naming one that does not exist.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(NOT DEFINED ENV{SDL_VIDEODRIVER})
  set(ENV{SDL_VIDEODRIVER} offscreen)
endif()
set(ENV{SDL_AUDIODRIVER} alsa)
set(ENV{AUDIODEV} bonecrux_no_such_device)
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(
  COMMAND ${EXE} --frames 3 --data-dir ${WORK}/data
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "Audio: " ours "${err}")
string(REGEX MATCHALL "ALSA lib" theirs "${err}")
list(LENGTH ours n)
list(LENGTH theirs m)
if(NOT rc EQUAL 0 OR NOT n EQUAL 1 OR NOT m EQUAL 0 OR NOT err MATCHES "Audio: no sound device")
  message(FATAL_ERROR "exit code ${rc}, ${n} lines of ours and ${m} of the sound library about "
                      "the device, wanted 0, 1 and 0:\n${err}")
endif()
