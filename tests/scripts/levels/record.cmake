cmake_minimum_required(VERSION 3.20)
# Plays ${NAME}.console live with --record, keeps the hashes it printed for the replays and checks
# the end hash against the pinned one (with -DPIN=ON it writes the pin instead).
set(script ${S}/${NAME}.console)
set(pin ${S}/${NAME}.hash)

# A playthrough plays as a player does: the keys, buttons, sticks, pointer and clicks, the walker
# (which only moves the stick) and the level chosen as the level select does. Nothing it does may
# reach into the game the way `set` or `call` would.
set(allowed prefs.clear prefs.set load frames wait key button axis pointer mouse click gui.click walkto
            expect print capture)
file(STRINGS ${script} lines)
set(n 0)
foreach(line IN LISTS lines)
  math(EXPR n "${n} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REGEX MATCH "^[^ \t]+" command "${line}")
  if(NOT command IN_LIST allowed)
    message(FATAL_ERROR "${script}:${n}: \"${command}\" is not something a player can do; a playthrough uses ${allowed}")
  endif()
endforeach()

file(REMOVE ${P}/${NAME}.iyr ${P}/${NAME}.hashes ${P}/${NAME}.record.prefs.json)
# Played on a small screen: the windowed replay draws at the size it was recorded at, and software
# GL pays per pixel. A playthrough that points at pixels (a lock close-up) names the screen its
# coordinates are for in a line "# screen: WxH".
set(screen 640x360)
foreach(line IN LISTS lines)
  if(line MATCHES "^# screen: ([0-9]+x[0-9]+)")
    set(screen ${CMAKE_MATCH_1})
  endif()
endforeach()
execute_process(COMMAND ${IY} --headless --window ${screen} --prefs ${P}/${NAME}.record.prefs.json --script ${script}
                        --record ${P}/${NAME}.iyr --hash-every 600
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the live run of ${NAME} ended with ${rc}:\n${out}\n${err}")
endif()
string(REGEX MATCHALL "state hash [^\n]*" hashes "${out}")
list(GET hashes -1 last)
string(REGEX MATCH "[0-9a-f]+$" end_hash "${last}")
if(PIN)
  file(WRITE ${pin} "${end_hash}\n")
  message(STATUS "${NAME}: pinned ${end_hash}")
elseif(NOT EXISTS ${pin})
  message(FATAL_ERROR "${NAME} ended in state ${end_hash} but has no pinned hash: run scripts/pin-playthroughs.sh ${NAME}")
else()
  file(STRINGS ${pin} pinned LIMIT_COUNT 1)
  string(STRIP "${pinned}" pinned)
  if(NOT end_hash STREQUAL pinned)
    message(FATAL_ERROR "${NAME} ended in state ${end_hash}, but ${pin} pins ${pinned}: the play went "
                        "differently. If the change is meant, run scripts/pin-playthroughs.sh ${NAME}.\n${out}")
  endif()
endif()
file(WRITE ${P}/${NAME}.hashes "${hashes}")
