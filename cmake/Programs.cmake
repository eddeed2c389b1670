# SPDX-License-Identifier: MIT
# tapesmith_add_program(<name> <object-library> [LINK_OPTIONS <option>...])
#
# Makes the program <name> twice from the same objects. The build tree's copy,
# at the top of the build folder, finds the helper programs in the build
# folder and the program headers in the source tree: it takes the folders the
# pipeline library carries by default. The installed copy, in the build
# folder's installed/, replaces them with folders relative to its own place
# under the prefix, so it names neither tree, and two builds in different
# folders install the same bytes. Only the installed copy is installed.
function(tapesmith_add_program name objects)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LINK_OPTIONS")
  add_executable(${name})
  add_executable(${name}-installed)
  set_target_properties(${name}-installed PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installed)
  # Its objects come before the pipeline library on the link line, so the
  # linker never takes the build tree's folders out of that archive.
  target_link_libraries(${name}-installed PRIVATE installed_tool_folders)
  foreach(target ${name} ${name}-installed)
    target_link_libraries(${target} PRIVATE ${objects})
    target_link_options(${target} PRIVATE ${arg_LINK_OPTIONS})
    tapesmith_attach_resources(${target} ${TAPESMITH_RESOURCE_DEFINITIONS})
    add_dependencies(${target} opsift mimeset filedlg)
  endforeach()
  install(TARGETS ${name}-installed DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
