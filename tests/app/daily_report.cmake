# bonecrux --clock across days with one data directory: the exit report's panels list
# shows the daily bonus from the second load on, at every load of a day until its gift is
# claimed, and the rating prompt when its count comes due on a load without it; the coin
# balance is reported.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
function(run clock expected)
  execute_process(
    COMMAND ${EXE} --headless --frames 3 --data-dir ${WORK}/data --report ${WORK}/r.json
            --clock ${clock} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${clock}: exit code ${rc}\n${out}\n${err}")
  endif()
  file(READ ${WORK}/r.json report)
  string(JSON n LENGTH "${report}" game panels)
  set(panels "")
  if(n GREATER 0)
    string(JSON panels GET "${report}" game panels 0)
  endif()
  string(JSON coins GET "${report}" game coins)
  string(JSON dayCount GET "${report}" prefs dayCount value)
  if(n GREATER 1 OR NOT panels STREQUAL "${expected}" OR NOT coins EQUAL 0)
    message(FATAL_ERROR "${clock}: panels ${panels}, coins ${coins}, wanted ${expected}")
  endif()
  set(dayCount ${dayCount} PARENT_SCOPE)
endfunction()
run(2026-03-01T09:00:00 "")
if(NOT dayCount EQUAL 0)
  message(FATAL_ERROR "install day counted as day ${dayCount}")
endif()
run(2026-03-01T10:00:00 DailyBonusPanel)
# Not claimed: offered again; claimed (day 1 marked), not again that day.
run(2026-03-01T11:00:00 DailyBonusPanel)
run(2026-03-01T11:30:00 "" --pref dailyBonus=int:1)
run(2026-03-03T09:30:00 DailyBonusPanel)
if(NOT dayCount EQUAL 3)
  message(FATAL_ERROR "two days later counted as day ${dayCount}")
endif()
run(2026-03-03T10:00:00 RatingPanel --pref sessionCount=int:4 --pref dailyBonus=int:3)
