cmake_minimum_required(VERSION 3.20)
# Replays ${P}/${NAME}.iyr, recorded live by record.cmake (or tests/scripts/replay's), and checks that
# every state hash it prints is the one the live run printed at the same frame (${NAME}.hashes; one
# every EVERY frames, 600 unless given), that --expect-hash passes with the live end hash and, headless,
# fails with another, and that the replay wrote no stored preferences of its own.
if(NOT DEFINED EVERY)
  set(EVERY 600)
endif()
file(READ ${P}/${NAME}.hashes live)
list(GET live -1 last)
string(REGEX MATCH "[0-9a-f]+$" end_hash "${last}")
set(mode)
set(tag windowed)
if(HEADLESS)
  set(mode --headless)
  set(tag headless)
endif()
set(prefs ${P}/${NAME}.${tag}.prefs.json)
file(REMOVE ${prefs})
execute_process(COMMAND ${IY} ${mode} --prefs ${prefs} --replay ${P}/${NAME}.iyr --hash-every ${EVERY}
                        --expect-hash ${end_hash}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "state hash [^\n]*" hashes "${out}")
if(NOT rc EQUAL 0 OR NOT hashes STREQUAL live)
  message(FATAL_ERROR "the ${tag} replay of ${NAME} (status ${rc}) printed\n${hashes}\nbut the live run printed\n${live}\n${err}")
endif()
if(EXISTS ${prefs})
  message(FATAL_ERROR "the replay of ${NAME} wrote stored preferences to ${prefs}")
endif()
if(HEADLESS)
  execute_process(COMMAND ${IY} --headless --prefs ${prefs} --replay ${P}/${NAME}.iyr --expect-hash 0123456789abcdef
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out MATCHES "state hash mismatch: expected 0123456789abcdef but the run ended with ${end_hash}")
    message(FATAL_ERROR "the replay of ${NAME} with a wrong --expect-hash ended with ${rc}:\n${out}\n${err}")
  endif()
endif()
