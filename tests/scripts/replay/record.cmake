# Plays level1_play.console live with --record and keeps the hashes the live run printed.
file(REMOVE ${P}/level1.iyr ${P}/level1.hashes ${P}/record.prefs.json)
execute_process(COMMAND ${IY} --headless --prefs ${P}/record.prefs.json --script ${S}/level1_play.console
                        --record ${P}/level1.iyr --hash-every 120
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the live run ended with ${rc}:\n${out}\n${err}")
endif()
string(REGEX MATCHALL "state hash [^\n]*" hashes "${out}")
list(LENGTH hashes n)
# 767 frames: six every 120 and the end.
if(NOT n EQUAL 7)
  message(FATAL_ERROR "expected 7 hash lines from the live run, got ${n}:\n${out}")
endif()
file(READ ${P}/level1.iyr head LIMIT 16)
if(NOT head STREQUAL "ironyard-replay\n")
  message(FATAL_ERROR "the recording does not begin with its magic line: \"${head}\"")
endif()
file(WRITE ${P}/level1.hashes "${hashes}")

# --overwrite lets a second recording take the place of the first.
function(record_over frames)
  execute_process(COMMAND ${IY} --headless --prefs ${P}/over.prefs.json --scene MainMenu --frames ${frames} ${ARGN}
                          --record ${P}/over.iyr RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  file(STRINGS ${P}/over.iyr header LIMIT_COUNT 2)
  if(NOT rc EQUAL 0 OR NOT header MATCHES "\"frames\":${frames},")
    message(FATAL_ERROR "recording ${frames} frames ${ARGN} ended with ${rc} and the header ${header}\n${err}")
  endif()
endfunction()
file(REMOVE ${P}/over.iyr)
record_over(3)
record_over(4 --overwrite)
