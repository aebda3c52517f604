# bonecrux --bot 8 --bot-weapons from level 20 (where the flame thrower comes) with coins
# to spare: the bot buys each kind in turn, the flame thrower among them, holds it on the
# body and wins a level with it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${EXE} --bot 8 --bot-weapons --level 20 --pref _coins=int:3000
          "--pref" "_unlocked_Weapon=string:,0,1,2,3,4,5,6,7,8,9,10,11,12"
          --data-dir ${WORK}/data --mute
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
if(NOT out MATCHES "bot: done: 8 of 8 normal levels won")
  message(FATAL_ERROR "no closing summary\n${out}")
endif()
if(NOT out MATCHES "won [^\n]* with Flame Thrower[ \n]")
  message(FATAL_ERROR "no level won with the flame thrower\n${out}")
endif()
