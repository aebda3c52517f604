# Every bad input on the command line ends with exit status 2 and a message naming it,
# before anything is written: an input script that does not read (too long, a bad line,
# missing), a clock or a level the game could not read back, and a report or screenshot
# aimed at the data directory. The saved progress (level 9) is left as it was.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(data ${WORK}/data)
set(run ${EXE} --headless --frames 1 --data-dir ${data})
execute_process(COMMAND ${run} --level 9 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the first run failed: exit code ${rc}")
endif()
file(READ ${data}/progress.db saved HEX)
file(WRITE ${WORK}/bad.script "10 down 540 1590\n11 up 540\n")
# OPTIONS (','-separated)|what the message must say
set(cases
  "--input-script,/dev/zero|/dev/zero: an input script holds at most 64 MiB"
  "--input-script,${WORK}/bad.script|${WORK}/bad.script:2: expected 'up X Y'"
  "--input-script,${WORK}/missing.script|${WORK}/missing.script: cannot open the input script"
  "--clock,0001-01-01T00:00:00|--clock expects a local date-time YYYY-MM-DDTHH:MM:SS from year 1970 to 9999"
  "--clock,1969-12-31T23:59:59|--clock expects"
  "--level,2147483647|--level expects a whole number from 1 to 1000000"
  "--level,1000001|--level expects a whole number from 1 to 1000000"
  "--report,${data}/progress.db|--report ${data}/progress.db lies in the data directory"
  "--report,${data}/../data/progress.db-journal|lies in the data directory"
  "--report,${data}|lies in the data directory"
  "--frames,1,--screenshot,${data}/progress.db|--screenshot ${data}/progress.db lies in the data directory")
foreach(c IN LISTS cases)
  string(FIND "${c}" "|" bar)
  string(SUBSTRING "${c}" 0 ${bar} options)
  string(REPLACE "," ";" options "${options}")
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${c}" ${after} -1 mentions)
  set(line ${run} --pref probe=int:5 ${options})
  if(options MATCHES "--screenshot")
    # A screenshot needs a window: refused before one opens.
    set(line ${EXE} --data-dir ${data} --pref probe=int:5 ${options})
  endif()
  execute_process(COMMAND ${line} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${mentions}" at)
  if(NOT rc EQUAL 2 OR at EQUAL -1)
    message(FATAL_ERROR "${options}: exit code ${rc}, wanted 2 and '${mentions}'\n${err}")
  endif()
endforeach()
file(READ ${data}/progress.db after HEX)
if(NOT after STREQUAL saved)
  message(FATAL_ERROR "a refused line changed the saved progress")
endif()
# The edges are taken: the last level the game reads, the first and last years.
foreach(options "--level;1000000" "--clock;1970-01-01T00:00:00" "--clock;9999-12-30T12:00:00")
  execute_process(COMMAND ${run} ${options} --report ${WORK}/r.json RESULT_VARIABLE rc
                  OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${options}: exit code ${rc}\n${err}")
  endif()
endforeach()
