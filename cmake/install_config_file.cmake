# Run at install time, from qm5_install_config: installs QM5_CONFIG_FILE into
# ETC/QM5_CONFIG_FOLDER, ETC being the configuration folder of the prefix
# installed to: /etc for /usr, DIR/etc for DIR/usr, PREFIX/etc otherwise.
cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
cmake_path(GET prefix FILENAME name)
if(name STREQUAL "usr")
  cmake_path(GET prefix PARENT_PATH etc)
  cmake_path(APPEND etc etc)
else()
  cmake_path(APPEND prefix etc OUTPUT_VARIABLE etc)
endif()
# file(INSTALL) adds DESTDIR itself, as cpack's staging needs.
file(INSTALL "${QM5_CONFIG_FILE}" DESTINATION "${etc}/${QM5_CONFIG_FOLDER}" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
