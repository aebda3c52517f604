# content_check on copies of the game's content with one transform of a room broken at a
# time: a wall scaled by 0, by 3e38 or by -1e20, a wall moved past the room, and a
# scale past a float in a template the rooms nest. Each must be reported with its place.
#   cmake -DCHECKER=... -DCONTENT=... -DWORK=... -P transforms_test.cmake
set(cases
  "Levels/Level-9.json|\"scale\": [1, 21.75, 4.6]|\"scale\": [0, 21.75, 4.6]|/children/0/children/0/children/0/scale: scale 0: a zero scale"
  "Levels/Level-9.json|\"scale\": [1, 21.75, 4.6]|\"scale\": [3e38, 21.75, 4.6]|/children/0/children/0/children/0/scale: scale 3e+38: beyond the room"
  "Levels/Level-9.json|\"scale\": [1, 21.75, 4.6]|\"scale\": [1, -1e20, 4.6]|/children/0/children/0/children/0/scale: scale -1e+20: beyond the room"
  "Levels/Level-9.json|\"position\": [4.5, 0, 0]|\"position\": [4500, 0, 0]|/children/0/children/1/position: position 4500: beyond the room"
  "Obstacles/Layouts/Level-9.json|0.6,|1e39,|scale: scale 1e+39: not a finite float")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 from)
  list(GET parts 2 to)
  list(GET parts 3 expected)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${CONTENT}/ DESTINATION ${WORK})
  file(READ ${WORK}/${file} text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} has no '${from}' to break")
  endif()
  # The first occurrence only.
  string(SUBSTRING "${text}" 0 ${at} head)
  string(LENGTH "${from}" n)
  math(EXPR tail "${at} + ${n}")
  string(SUBSTRING "${text}" ${tail} -1 rest)
  file(WRITE ${WORK}/${file} "${head}${to}${rest}")
  execute_process(COMMAND ${CHECKER} ${WORK} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  string(FIND "${out}" "${file}:" named)
  string(FIND "${out}" "${expected}" found)
  if(named EQUAL -1 OR found EQUAL -1 OR NOT rc EQUAL 1)
    message(FATAL_ERROR "'${to}' in ${file}: expected '${expected}' and exit 1, got ${rc}:\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
