target_sources(win16 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/windows.cpp
)
