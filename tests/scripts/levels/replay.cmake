cmake_minimum_required(VERSION 3.20)
# Replays ${NAME}.iyr, recorded by record.cmake, and checks that every state hash it prints is the
# one the live run printed at the same frame.
file(READ ${P}/${NAME}.hashes live)
list(GET live -1 last)
string(REGEX MATCH "[0-9a-f]+$" end_hash "${last}")
set(mode)
set(tag windowed)
if(HEADLESS)
  set(mode --headless)
  set(tag headless)
endif()
execute_process(COMMAND ${IY} ${mode} --prefs ${P}/${NAME}.${tag}.prefs.json --replay ${P}/${NAME}.iyr
                        --hash-every 600 --expect-hash ${end_hash}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "state hash [^\n]*" hashes "${out}")
if(NOT rc EQUAL 0 OR NOT hashes STREQUAL live)
  message(FATAL_ERROR "the ${tag} replay of ${NAME} (status ${rc}) printed\n${hashes}\nbut the live run printed\n${live}\n${err}")
endif()
