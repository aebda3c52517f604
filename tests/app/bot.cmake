# bonecrux --bot N headless: the bot plays from the saved level (FROM) until N normal
# levels are won, prints a line per level and a summary, and the saved "level" ends at
# FROM + N. KINDS lists, comma-separated and in order, the levels it must win ("6 bonus").
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${EXE} --bot ${WINS} --level ${FROM} --data-dir ${WORK}/data --report ${WORK}/r.json
          --mute
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
string(REGEX MATCHALL "level +[0-9]+ +[a-z-]+ +won" wins "${out}")
set(seen "")
foreach(w IN LISTS wins)
  string(REGEX REPLACE "level +([0-9]+) +([a-z-]+) +won" "\\1 \\2" w "${w}")
  list(APPEND seen "${w}")
endforeach()
string(REPLACE "," ";" kinds "${KINDS}")
if(NOT seen STREQUAL kinds)
  message(FATAL_ERROR "won levels '${seen}', wanted '${KINDS}'\n${out}")
endif()
if(NOT out MATCHES "bot: done: ${WINS} of ${WINS} normal levels won")
  message(FATAL_ERROR "no closing summary\n${out}")
endif()
file(READ ${WORK}/r.json report)
string(JSON level GET "${report}" prefs level value)
math(EXPR want "${FROM} + ${WINS}")
if(NOT level EQUAL want)
  message(FATAL_ERROR "saved level ${level}, wanted ${want}\n${out}")
endif()
