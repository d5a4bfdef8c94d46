# Replays level1.iyr and checks that every hash it prints is the live run's, that --expect-hash
# passes with the live end hash and fails with another, and that the replay wrote no stored
# preferences of its own.
file(READ ${P}/level1.hashes live)
list(GET live -1 last)
string(REGEX MATCH "[0-9a-f]+$" end_hash "${last}")
set(mode)
set(tag windowed)
if(HEADLESS)
  set(mode --headless)
  set(tag headless)
endif()
file(REMOVE ${P}/${tag}.prefs.json)
execute_process(COMMAND ${IY} ${mode} --prefs ${P}/${tag}.prefs.json --replay ${P}/level1.iyr --hash-every 120
                        --expect-hash ${end_hash}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "state hash [^\n]*" hashes "${out}")
if(NOT rc EQUAL 0 OR NOT hashes STREQUAL live)
  message(FATAL_ERROR "the ${tag} replay (status ${rc}) printed\n${hashes}\nbut the live run printed\n${live}\n${err}")
endif()
if(EXISTS ${P}/${tag}.prefs.json)
  message(FATAL_ERROR "the replay wrote stored preferences to ${P}/${tag}.prefs.json")
endif()
if(HEADLESS)
  execute_process(COMMAND ${IY} --headless --prefs ${P}/${tag}.prefs.json --replay ${P}/level1.iyr
                          --expect-hash 0123456789abcdef
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out MATCHES "state hash mismatch: expected 0123456789abcdef but the run ended with ${end_hash}")
    message(FATAL_ERROR "a wrong --expect-hash ended with ${rc}:\n${out}\n${err}")
  endif()
endif()
