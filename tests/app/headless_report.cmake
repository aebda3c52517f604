# bonecrux --headless --frames 60 --report r.json exits 0 and writes a report with the
# preference store (including a --pref override) and the log.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${EXE} --headless --frames 60 --data-dir ${WORK}/data --report ${WORK}/r.json
          --pref probe=int:42 --pref name=string:hello --seed 7
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
file(READ ${WORK}/r.json report)
string(JSON frames GET "${report}" frames)
string(JSON probe GET "${report}" prefs probe value)
string(JSON probeType GET "${report}" prefs probe type)
string(JSON name GET "${report}" prefs name value)
string(JSON logType TYPE "${report}" log)
string(JSON gameType TYPE "${report}" game)
# The version a bug report quotes, and the libraries' (a headless run has no OpenGL).
string(JSON version GET "${report}" version)
string(JSON sdl GET "${report}" libraries SDL2)
string(JSON bullet GET "${report}" libraries "Bullet Physics")
if(NOT version STREQUAL VERSION OR NOT sdl MATCHES "^2\\.[0-9]+\\.[0-9]+$"
   OR NOT bullet MATCHES "^3\\.[0-9]+$")
  message(FATAL_ERROR "the report's version '${version}' (expected '${VERSION}') or library "
                      "versions (SDL2 '${sdl}', Bullet '${bullet}') are wrong:\n${report}")
endif()
if(NOT frames EQUAL 60 OR NOT probe EQUAL 42 OR NOT probeType STREQUAL "int"
   OR NOT name STREQUAL "hello" OR NOT logType STREQUAL "ARRAY" OR NOT gameType STREQUAL "OBJECT")
  message(FATAL_ERROR "unexpected report:\n${report}")
endif()
# The override was written to the saved store: a second run without it still sees it.
execute_process(COMMAND ${EXE} --headless --frames 1 --data-dir ${WORK}/data --report ${WORK}/r2.json
                RESULT_VARIABLE rc2)
file(READ ${WORK}/r2.json report2)
string(JSON probe2 GET "${report2}" prefs probe value)
if(NOT rc2 EQUAL 0 OR NOT probe2 EQUAL 42)
  message(FATAL_ERROR "saved progress lost between runs:\n${report2}")
endif()
