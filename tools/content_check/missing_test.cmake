# content_check on a copy of the game's content with what the level rules need taken
# away: each loss must be reported, though every document left still loads cleanly.
#   cmake -DCHECKER=... -DCONTENT=... -DWORK=... -P missing_test.cmake
file(REMOVE_RECURSE ${WORK})
file(COPY ${CONTENT}/ DESTINATION ${WORK})
file(REMOVE ${WORK}/Levels/Level-4.json)
file(READ ${WORK}/Levels/Level-Bonus.json bonus)
string(REPLACE "\"name\": \"Bonus-1\"" "\"name\": \"Bonus-One\"" bonus "${bonus}")
file(WRITE ${WORK}/Levels/Level-Bonus.json "${bonus}")
file(READ ${WORK}/Levels/Level-9.json room)
string(REPLACE "\"name\": \"wall-right\"" "\"name\": \"wall-Right\"" room "${room}")
file(WRITE ${WORK}/Levels/Level-9.json "${room}")
file(WRITE ${WORK}/Scenes/build.json "{\"kind\": \"SceneList\", \"scenes\": []}\n")
execute_process(COMMAND ${CHECKER} ${WORK} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${WORK})
set(expected
  "Levels/Level-4.json: missing: the game loads it for level 4, levels from 12"
  "Levels/Level-9.json: no object 'room/wall-right', which the game looks up in it for level 9"
  "Levels/Level-Bonus.json: no object 'Bonus-1', which the game looks up in it for a bonus level"
  "Scenes/build.json:1: /scenes: 0 scenes listed, but the game opens build index 2")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "content_check did not report\n  ${line}\nit printed:\n${out}${err}")
  endif()
endforeach()
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "content_check exited with ${rc}, expected 1:\n${out}${err}")
endif()
