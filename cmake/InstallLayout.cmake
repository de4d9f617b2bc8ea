# The installed layout, the same below any prefix: the Debian package is an
# install with the prefix /usr, a local one (make install PREFIX=DIR) has DIR.
#
#   bin/qm5host
#   lib/<multiarch>/qm5capture/          the platform library and its back ends, in a
#                                        folder of their own that the dynamic linker
#                                        searches only for our binaries (their RUNPATH)
#   lib/<multiarch>/qm5capture/plugins/  the acquisition modules
#   lib/<multiarch>/sane/                the SANE backend, where libsane's dll backend looks
#   lib/gimp/2.0/plug-ins/qm5capture/    the GIMP plug-in, where GIMP looks below its own
#                                        prefix (gimp/CMakeLists.txt), in a package of its own
#   share/man/man1/, share/doc/qm5capture/
#   ETC/qm5capture/qm5.ini, ETC/sane.d/dll.d/qm5
#
# ETC is decided when installing, by the rule the installed programs follow to
# find it again (hostapp/session/installation.cpp): /etc for the prefix /usr, DIR/etc for
# a prefix DIR/usr (a package unpacked into DIR), PREFIX/etc for any other.

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(QM5_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(QM5_INSTALL_LIBDIR lib)
endif()
set(QM5_INSTALL_BINDIR bin)
set(QM5_INSTALL_PRIVATE_DIR ${QM5_INSTALL_LIBDIR}/qm5capture)
set(QM5_INSTALL_PLUGIN_DIR ${QM5_INSTALL_PRIVATE_DIR}/plugins)
set(QM5_INSTALL_SANE_DIR ${QM5_INSTALL_LIBDIR}/sane)
set(QM5_INSTALL_MANDIR share/man)
set(QM5_INSTALL_DOCDIR share/doc/qm5capture)

# qm5_install_rpath(<target> <folder>)
# A binary installed in <folder> finds the private folder through a RUNPATH
# relative to its own file, so that nothing of the build and no absolute path
# is kept in it. The private libraries need one only to link each other: a
# library's RUNPATH serves its own dependencies alone.
#
# A further private library is one line:
#   install(TARGETS <target> LIBRARY DESTINATION ${QM5_INSTALL_PRIVATE_DIR} COMPONENT qm5capture)
function(qm5_install_rpath target folder)
  cmake_path(RELATIVE_PATH QM5_INSTALL_PRIVATE_DIR BASE_DIRECTORY ${folder} OUTPUT_VARIABLE to_private)
  string(REGEX REPLACE "/$" "" to_private "${to_private}")
  if(to_private STREQUAL "" OR to_private STREQUAL ".")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "\$ORIGIN")
  else()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "\$ORIGIN/${to_private}")
  endif()
endfunction()

# qm5_install_config(<file> <folder>)
# Installs <file> into <folder> below ETC. The prefix is known only when
# installing (cmake --install --prefix, cpack), so the folder is worked out then.
# The files are listed in the global property QM5_CONFIG_FILES (as <folder>/<name>),
# for the package to declare them conffiles.
function(qm5_install_config file folder)
  cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  cmake_path(GET file FILENAME name)
  set_property(GLOBAL APPEND PROPERTY QM5_CONFIG_FILES ${folder}/${name})
  install(CODE "
    set(QM5_CONFIG_FILE \"${file}\")
    set(QM5_CONFIG_FOLDER \"${folder}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install_config_file.cmake\")"
    COMPONENT qm5capture)
endfunction()

# qm5_gzip(<target> <file>): <file>.gz made at every build, without a time stamp
# (gzip -n), so that the same sources give the same package; Debian wants manual
# pages and changelogs compressed.
function(qm5_gzip target file)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${file}
    COMMENT "Compressing ${file}")
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
endfunction()

# qm5_private_plugin(<target> <owner>)
# <target> is a MODULE library that <owner> opens at run time from its own
# folder: it is built whenever <owner> is, exports only what it marks, and is
# installed into the private folder beside the platform library.
function(qm5_private_plugin target owner)
  target_link_options(${target} PRIVATE ${QM5_NO_UNDEFINED})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_dependencies(${owner} ${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${QM5_INSTALL_PRIVATE_DIR} COMPONENT qm5capture)
endfunction()
