# A number that does not fit its option stops the game with exit status 2 and a message
# naming the option, before anything is written: progress saved earlier (level 9) and
# the good overrides on the same line are left as they were.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(run ${EXE} --headless --frames 1 --data-dir ${WORK}/data)
execute_process(COMMAND ${run} --pref level=int:9 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the first run failed: exit code ${rc}")
endif()
# OPTION|VALUE|what the message must say
set(cases
  "--pref|x=float:1e39|--pref x: expected a finite float"
  "--pref|x=float:1e400|--pref x: expected a finite float"
  "--pref|x=float:1e-50|--pref x: expected a finite float"
  "--pref|x=float:nan|--pref x: expected a finite float"
  "--pref|x=float:-inf|--pref x: expected a finite float"
  "--pref|x=int:4294967303|--pref x: expected an int"
  "--level|2147483648|--level expects a whole number"
  "--frames|1e9|--frames expects a whole number"
  "--seed|99999999999|--seed expects a whole number"
  "--size|100000x100000|--size expects WxH")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 option)
  list(GET parts 1 value)
  list(GET parts 2 mentions)
  execute_process(COMMAND ${run} --pref level=int:1 --pref probe=int:5 ${option} ${value}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "bonecrux: ${mentions}")
    message(FATAL_ERROR "${option} ${value}: exit code ${rc}, wanted 2 and '${mentions}'\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${run} --report ${WORK}/r.json RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
file(READ ${WORK}/r.json report)
string(JSON level GET "${report}" prefs level value)
string(JSON probe ERROR_VARIABLE absent GET "${report}" prefs probe)
if(NOT rc EQUAL 0 OR NOT level EQUAL 9 OR NOT absent)
  message(FATAL_ERROR "a refused line changed saved progress:\n${report}")
endif()
