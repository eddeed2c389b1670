# SPDX-License-Identifier: MIT
# tapesmith_add_program(<name> <object-library>)
#
# Makes the program <name>, which runs the build pipeline: it carries the
# application's resources and is built after the helper programs it starts.
# Installed in bin/, as it lies in the build tree's bin/.
function(tapesmith_add_program name objects)
  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${objects})
  tapesmith_attach_resources(${name} ${TAPESMITH_RESOURCE_DEFINITIONS})
  add_dependencies(${name} pipeline_tools)
  install(TARGETS ${name} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# tapesmith_add_helper(<name> <source>...)
#
# Makes the helper program <name> (opsift, mimeset, filedlg) in the build
# tree's libexec/tapesmith/, where the programs look for it, and installs it
# in the same folder under the prefix. pipeline_tools brings every helper, the
# programs a program that runs the pipeline starts (the program headers beside
# them are copied when the build is configured).
add_custom_target(pipeline_tools)
function(tapesmith_add_helper name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAPESMITH_HELPER_OUTPUT_DIRECTORY})
  add_dependencies(pipeline_tools ${name})
  install(TARGETS ${name} DESTINATION ${TAPESMITH_INSTALL_HELPERDIR})
endfunction()
