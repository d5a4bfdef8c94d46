# The layer rule, kept by the compiler rather than by good manners.
#
# No target sees the source root. Each library publishes its headers through an include folder of its
# own under the build tree, holding links to just the headers it chose to publish; its private headers
# sit in a second folder that only the library itself is given. A file can therefore include a header
# only when its target links the library that publishes it: an engine module that reached for game
# code, a game subsystem that reached for one it does not declare, or anyone who reached for a module's
# private header fails to compile, naming the header.
#
#   ironyard_library(<target> DIR <folder under the source root>
#                    SOURCES <file>...            (.cpp files in DIR)
#                    [PRIVATE_HEADERS <file>...]  (headers in DIR that only the library may include)
#                    [DEPENDS <target>...]        (libraries whose headers this one may include)
#                    [PRIVATE_DEPENDS <target>...])
#
# Every header in DIR (not below it) other than the private ones is public. A header added later is
# picked up at the next build, which reconfigures when DIR's list of headers changes.

set(IRONYARD_STAGE_DIR "${CMAKE_BINARY_DIR}/layers")

function(ironyard_stage_headers stage_root dir)
  foreach(h ${ARGN})
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${dir}/${h}" "${stage_root}/${dir}/${h}" SYMBOLIC)
  endforeach()
endfunction()

function(ironyard_library target)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "DIR" "SOURCES;PRIVATE_HEADERS;DEPENDS;PRIVATE_DEPENDS")
  if(NOT L_DIR)
    message(FATAL_ERROR "ironyard_library(${target}): DIR is required")
  endif()
  set(src "${CMAKE_SOURCE_DIR}/${L_DIR}")
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${src}" "${src}/*.h")
  foreach(h ${L_PRIVATE_HEADERS})
    if(NOT h IN_LIST headers)
      message(FATAL_ERROR "ironyard_library(${target}): private header ${L_DIR}/${h} does not exist")
    endif()
  endforeach()
  set(public_headers ${headers})
  if(L_PRIVATE_HEADERS)
    list(REMOVE_ITEM public_headers ${L_PRIVATE_HEADERS})
  endif()

  set(pub "${IRONYARD_STAGE_DIR}/public/${target}")
  set(priv "${IRONYARD_STAGE_DIR}/private/${target}")
  file(REMOVE_RECURSE "${pub}" "${priv}")
  file(MAKE_DIRECTORY "${pub}/${L_DIR}" "${priv}/${L_DIR}")
  ironyard_stage_headers("${pub}" "${L_DIR}" ${public_headers})
  ironyard_stage_headers("${priv}" "${L_DIR}" ${L_PRIVATE_HEADERS})

  list(TRANSFORM L_SOURCES PREPEND "${src}/")
  if(L_SOURCES)
    add_library(${target} STATIC ${L_SOURCES})
    target_include_directories(${target} PUBLIC "${pub}" PRIVATE "${priv}")
    target_link_libraries(${target} PUBLIC ${L_DEPENDS} PRIVATE ${L_PRIVATE_DEPENDS} ironyard_warnings)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${pub}")
    target_link_libraries(${target} INTERFACE ${L_DEPENDS})
  endif()
endfunction()
