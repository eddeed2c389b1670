# SPDX-License-Identifier: MIT
# The X headers are on every compile's path (they are the system's), so the
# compiler cannot refuse them above the X11 backend: this reads every source
# of the kits and of the application instead, and names each one outside
# platform/x11/ that includes an X header.
#   cmake -DSOURCE_DIR=<the source tree> -P XHeaders.cmake
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h
  ${SOURCE_DIR}/tapesmith/*.cpp ${SOURCE_DIR}/tapesmith/*.h)
set(offenders "")
foreach(source IN LISTS sources)
  if(source MATCHES "^platform/x11/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes
    REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](X11/|xcb/|cairo-xlib)")
  if(includes)
    list(APPEND offenders "${source}: ${includes}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "X headers included outside platform/x11/:\n  ${listed}")
endif()
message(STATUS "no X header outside platform/x11/")
