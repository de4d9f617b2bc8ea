pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm5_add_test(win16_window_tests
  ${CMAKE_CURRENT_LIST_DIR}/rects_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/placement_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/painting_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_look_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
)
target_include_directories(win16_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/win16)
# The look tests count GDI objects through the GDI's own table, which sits on pixman.
target_link_libraries(win16_window_tests PRIVATE win16 qm5common PkgConfig::PIXMAN)
