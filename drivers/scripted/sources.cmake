# Sources of the scripted test driver, added to qm5drivers.
target_sources(qm5drivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scripted_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_copy.cpp
)
