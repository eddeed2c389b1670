# SPDX-License-Identifier: MIT
# tapesmith_attach_resources(<target> <definitions-file> [DEPENDS <file>...])
#
# After <target> is linked, attaches the resources listed in the definitions
# file to it (see tapesmith/resources/tapesmith.rdef for the format). The target is
# relinked, and so the resources attached anew, whenever the definitions file,
# a file it names or a DEPENDS file changes. Targets that generate named files
# must be made dependencies of <target> by the caller.
function(tapesmith_attach_resources target definitions)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
  get_filename_component(definitions ${definitions} ABSOLUTE)
  get_filename_component(base ${definitions} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${definitions})

  # The files the definitions name, so that editing one relinks the target.
  set(inputs ${definitions} ${arg_DEPENDS})
  file(STRINGS ${definitions} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*'[^']*'[ \t]+[-0-9]+[ \t]+\"[^\"]*\"[ \t]+(text|file)[ \t]+\"?([^\"]*[^\" \t])")
      set(path ${CMAKE_MATCH_2})
      string(REPLACE "\${BINARY_DIR}" ${CMAKE_BINARY_DIR} path ${path})
      if(NOT IS_ABSOLUTE ${path})
        set(path ${base}/${path})
      endif()
      list(APPEND inputs ${path})
    endif()
  endforeach()

  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${inputs})
  # tapesmith_resource_files makes the generated files the definitions name.
  add_dependencies(${target} attachres tapesmith_resource_files)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:attachres> -D BINARY_DIR=${CMAKE_BINARY_DIR}
      ${definitions} $<TARGET_FILE:${target}>
    COMMENT "Attaching resources to ${target}"
    VERBATIM)
endfunction()
