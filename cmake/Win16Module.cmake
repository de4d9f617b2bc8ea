# win16_add_module(<target> DEF <file.def> RC <file.rc> [SOURCES ...] [LIBRARIES ...])
#
# A module file of the Win16 personality: tools/rc compiles the .def and .rc into
# the module header and an export list, and only the .def's exports (and the
# header) are visible in the shared object that LoadLibrary opens.
function(win16_add_module target)
  cmake_parse_arguments(ARG "" "DEF;RC" "SOURCES;LIBRARIES" ${ARGN})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target}.generated)
  set(header ${gen}/${target}_header.cpp)
  set(exports ${gen}/${target}.exports)
  add_custom_command(
    OUTPUT ${header} ${exports}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}
    COMMAND win16rc --def ${ARG_DEF} --rc ${ARG_RC} --source ${header} --exports ${exports}
            --depfile ${gen}/${target}.d
    DEPENDS win16rc ${ARG_DEF} ${ARG_RC}
    DEPFILE ${gen}/${target}.d
    COMMENT "Compiling the resources of ${target}"
  )
  add_library(${target} MODULE ${header} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE win16 ${ARG_LIBRARIES})
  set_target_properties(${target} PROPERTIES PREFIX "" LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports} ${QM5_NO_UNDEFINED})
endfunction()
