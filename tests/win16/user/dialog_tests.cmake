# The dialog tests run the module's own templates, so they need the module file.
qm5_add_test(win16_dialog_tests
  ${CMAKE_CURRENT_LIST_DIR}/dialog_template_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modal_loop_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_control_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/static_control_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp
)
target_link_libraries(win16_dialog_tests PRIVATE win16)
target_include_directories(win16_dialog_tests PRIVATE ${CMAKE_SOURCE_DIR}/win16)
add_dependencies(win16_dialog_tests QM5Capt)
