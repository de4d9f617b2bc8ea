# The loader's tests load a small module of their own, built like the real one.
win16_add_module(TestMod
  DEF ${CMAKE_CURRENT_SOURCE_DIR}/testmod/TestMod.def
  RC ${CMAKE_CURRENT_SOURCE_DIR}/testmod/TestMod.rc
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/testmod/testmod.cpp)
set_target_properties(TestMod PROPERTIES SUFFIX ".mod"
  LIBRARY_OUTPUT_DIRECTORY ${QM5_OUTPUT_DIR}/test-modules)

qm5_add_test(win16_module_tests modules_test.cpp module_image_test.cpp resources_test.cpp)
target_link_libraries(win16_module_tests PRIVATE win16)
# The module file checks are the kernel's own, apart from its exports.
target_include_directories(win16_module_tests PRIVATE ${CMAKE_SOURCE_DIR}/win16)
target_compile_definitions(win16_module_tests PRIVATE
  TEST_MODULE_PATH="${QM5_OUTPUT_DIR}/test-modules/TestMod.mod")
add_dependencies(win16_module_tests TestMod)
