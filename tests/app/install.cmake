# cmake --install into a fresh prefix, then the installed game alone: its files are in
# the XDG layout, the desktop entry and the metainfo validate (when the validators are
# installed), and it finds its content through XDG_DATA_DIRS, or beside its bin/ with
# none, and plays a level headless (the bot wins level 1); with its content gone it
# names where it looked.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(share ${prefix}/share)
set(expected bin/bonecrux share/bonecrux/content/Scenes/build.json
    share/bonecrux/content/Sounds share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml)
foreach(n 16 24 32 48 64 128 256 512)
  list(APPEND expected share/icons/hicolor/${n}x${n}/apps/${APP_ID}.png)
endforeach()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the install has no ${f}")
  endif()
endforeach()
file(GLOB_RECURSE scripts ${share}/bonecrux/content/*.py)
if(scripts)
  message(FATAL_ERROR "the content generators were installed as content: ${scripts}")
endif()
# A 512 icon is a real 512 x 512 PNG: its header says so.
file(READ ${share}/icons/hicolor/512x512/apps/${APP_ID}.png head LIMIT 24 HEX)
if(NOT head MATCHES "^89504e470d0a1a0a0000000d4948445200000200" OR NOT head MATCHES "00000200$")
  message(FATAL_ERROR "the 512 icon is not a 512 x 512 PNG: ${head}")
endif()

if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${share}/applications/${APP_ID}.desktop
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate (${rc}):\n${out}\n${err}")
  endif()
endif()
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic
                          ${share}/metainfo/${APP_ID}.metainfo.xml
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate (${rc}):\n${out}\n${err}")
  endif()
endif()

# The installed game, run from elsewhere, with its data directories set as a desktop
# session would set them (the source tree is not among them).
function(play name dataDirs expectRoot)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=BONECRUX_CONTENT XDG_DATA_HOME=${WORK}/home
            XDG_DATA_DIRS=${dataDirs}
            ${prefix}/bin/bonecrux --bot 1 --data-dir ${WORK}/data-${name}
            --report ${WORK}/${name}.json
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the installed game exited ${rc}:\n${out}\n${err}")
  endif()
  file(READ ${WORK}/${name}.json report)
  string(JSON root GET "${report}" content)
  string(JSON level GET "${report}" prefs level value)
  file(REAL_PATH "${root}" root)
  file(REAL_PATH "${expectRoot}" expectRoot)
  if(NOT root STREQUAL expectRoot OR NOT level EQUAL 2)
    message(FATAL_ERROR "${name}: content from '${root}' (expected '${expectRoot}'), level "
                        "${level} after the bot's win (expected 2):\n${out}")
  endif()
endfunction()
play(xdg "${WORK}/nothing-here:${share}" ${share}/bonecrux/content)
play(beside "${WORK}/nothing-here" ${share}/bonecrux/content)

file(RENAME ${share}/bonecrux ${share}/bonecrux-gone)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=BONECRUX_CONTENT XDG_DATA_HOME=${WORK}/home
          XDG_DATA_DIRS=${WORK}/nothing-here
          ${prefix}/bin/bonecrux --headless --frames 1 --data-dir ${WORK}/data-gone
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "content was not found; looked in:\n  ${WORK}/home/bonecrux/content")
  message(FATAL_ERROR "with no content the game exited ${rc}:\n${out}\n${err}")
endif()
