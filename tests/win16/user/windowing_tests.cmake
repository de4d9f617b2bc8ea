qm5_add_test(win16_window_tests
  ${CMAKE_CURRENT_LIST_DIR}/rects_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/placement_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/painting_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
)
target_include_directories(win16_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/win16)
target_link_libraries(win16_window_tests PRIVATE win16)
