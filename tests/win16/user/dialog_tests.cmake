qm5_add_test(win16_dialog_tests
  ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp
)
target_link_libraries(win16_dialog_tests PRIVATE win16)
