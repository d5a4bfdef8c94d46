# Tests that open a real window run under a virtual display with the software GL driver and no sound
# card. One function adds them so every windowed test gets the same display, driver and leak rule.
#
#   ironyard_windowed_test(NAME name COMMAND exe args...
#                          [WORKING_DIRECTORY dir] [TIMEOUT s] [ENVIRONMENT VAR=value...]
#                          [FIXTURES_SETUP f...] [FIXTURES_REQUIRED f...] [DEPENDS t...])
#
# Without xvfb-run the test is left out with one configure message; IRONYARD_XVFB_RUN is then empty,
# so callers can leave out the checkers that read the test's pictures as well.

find_program(IRONYARD_XVFB_RUN xvfb-run)
set(IRONYARD_XVFB_ARGS -a -s "-screen 0 1280x720x24")
# The software GL driver is unloaded at exit with a few of its allocations still held, and a leak
# report cannot name a library that is gone: under the sanitizers windowed tests check memory
# errors but not leaks.
set(IRONYARD_WINDOWED_ENV LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy)
if(IRONYARD_SANITIZE)
  list(APPEND IRONYARD_WINDOWED_ENV LSAN_OPTIONS=detect_leaks=0)
endif()
if(NOT IRONYARD_XVFB_RUN)
  message(STATUS "xvfb-run not found: the windowed tests are left out (scripts/setup.sh installs it)")
endif()

function(ironyard_windowed_test)
  cmake_parse_arguments(PARSE_ARGV 0 W "" "NAME;WORKING_DIRECTORY;TIMEOUT"
                        "COMMAND;ENVIRONMENT;FIXTURES_SETUP;FIXTURES_REQUIRED;DEPENDS")
  if(NOT W_NAME OR NOT W_COMMAND)
    message(FATAL_ERROR "ironyard_windowed_test needs NAME and COMMAND")
  endif()
  if(NOT IRONYARD_XVFB_RUN)
    return()
  endif()
  if(NOT W_WORKING_DIRECTORY)
    set(W_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${W_NAME})
  endif()
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 300)
  endif()
  file(MAKE_DIRECTORY ${W_WORKING_DIRECTORY})
  add_test(NAME ${W_NAME} COMMAND ${IRONYARD_XVFB_RUN} ${IRONYARD_XVFB_ARGS} ${W_COMMAND}
           WORKING_DIRECTORY ${W_WORKING_DIRECTORY})
  set_property(TEST ${W_NAME} PROPERTY ENVIRONMENT ${IRONYARD_WINDOWED_ENV} ${W_ENVIRONMENT})
  set_property(TEST ${W_NAME} PROPERTY TIMEOUT ${W_TIMEOUT})
  foreach(p FIXTURES_SETUP FIXTURES_REQUIRED DEPENDS)
    if(W_${p})
      set_property(TEST ${W_NAME} PROPERTY ${p} ${W_${p}})
    endif()
  endforeach()
endfunction()
