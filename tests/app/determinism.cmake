# The same seed and input script give the same game, frame for frame: two headless runs
# of a fling end with identical game state, and the fling really moved the ragdoll.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(run 1 2)
  execute_process(
    COMMAND ${EXE} --headless --frames 240 --seed 5 --input-script ${SCRIPT}
            --data-dir ${WORK}/data${run} --report ${WORK}/r${run}.json
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run}: exit code ${rc}")
  endif()
  file(READ ${WORK}/r${run}.json report)
  string(JSON game${run} GET "${report}" game)
endforeach()
if(NOT game1 STREQUAL game2)
  message(FATAL_ERROR "two identical runs differ:\n${game1}\n---\n${game2}")
endif()
# The fling made the ragdoll limp and carried it away from the middle (on level 1 it
# usually also wins the level, which ends the run).
string(JSON state GET "${game1}" puppetState)
string(JSON x GET "${game1}" spine 0)
if(NOT state EQUAL 1 OR x LESS 1)
  message(FATAL_ERROR "the scripted fling did not happen:\n${game1}")
endif()
