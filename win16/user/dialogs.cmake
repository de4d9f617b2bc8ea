target_sources(win16_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialog_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modal_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_look.cpp
  ${CMAKE_CURRENT_LIST_DIR}/default_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_navigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/static_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation.cpp
)
