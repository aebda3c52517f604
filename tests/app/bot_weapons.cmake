# bonecrux --bot 15 --bot-weapons on fresh data: the bot buys a gun, a melee weapon and a
# thrown one in turn, as its coins allow, and wins at least one level with each kind (the
# flame thrower, from level 20 and dearer, has a run of its own: bot_flame_thrower.cmake).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${EXE} --bot 15 --bot-weapons --data-dir ${WORK}/data --mute
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 200)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
if(NOT out MATCHES "bot: done: 15 of 15 normal levels won")
  message(FATAL_ERROR "no closing summary\n${out}")
endif()
foreach(kind IN ITEMS "gun;Pistol|Shotgun|Machine Gun|Minigun" "melee;Bat|Axe|Hammer|Katana"
                      "thrown;Knives|Grenade|Nuke|Molotov")
  list(GET kind 0 name)
  list(GET kind 1 weapons)
  if(NOT out MATCHES "won [^\n]* with (${weapons})[ \n]")
    message(FATAL_ERROR "no level won with a ${name}\n${out}")
  endif()
endforeach()
