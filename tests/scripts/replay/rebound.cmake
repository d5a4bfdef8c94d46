# A run recorded with the player's own bindings replays with them, on a machine (here: a
# preferences folder) whose player has none.
file(REMOVE_RECURSE ${P}/rebound ${P}/elsewhere)
file(WRITE ${P}/rebound/bindings.json "{\"format\": 1, \"axes\": {\"Vertical\": [{\"negative\": \"key:w\", \"positive\": \"key:s\"}]}}\n")
execute_process(COMMAND ${IY} --headless --prefs ${P}/rebound/prefs.json --script ${S}/rebound_walk.console
                        --record ${P}/rebound/walk.iyr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "state hash at the end [^\n]*: ([0-9a-f]+)" found "${out}")
if(NOT rc EQUAL 0 OR NOT found)
  message(FATAL_ERROR "the live run ended with ${rc}:\n${out}\n${err}")
endif()
set(live ${CMAKE_MATCH_1})
execute_process(COMMAND ${IY} --headless --prefs ${P}/elsewhere/prefs.json --replay ${P}/rebound/walk.iyr --expect-hash ${live}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the replay without the player's bindings beside it ended with ${rc}:\n${out}\n${err}")
endif()
