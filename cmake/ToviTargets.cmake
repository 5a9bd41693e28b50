# Warnings are errors for the project's own code only.
function(tovi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# tovi_add_test(NAME name SOURCES a.cpp ... [LIBS lib ...] [TIMEOUT s])
# Builds a Qt Test executable and registers it with CTest, offscreen.
function(tovi_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE tovi_test_support tovi_client Qt6::Test ${T_LIBS})
  tovi_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;TOVI_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(TOVI_SANITIZE)
    set(supp ${CMAKE_SOURCE_DIR}/tests/sanitizers)
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${supp}/ubsan.supp"
      "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0")
  endif()
endfunction()

# tovi_module(NAME name SOURCES ... LIBS ...): one of the app's own Qt
# plugins (modules/), held to the client's rules and put beside the app's
# executable, where the app looks first.
function(tovi_module)
  cmake_parse_arguments(M "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${M_NAME} MODULE ${M_SOURCES})
  target_include_directories(${M_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${M_NAME} PRIVATE Qt6::Core ${M_LIBS})
  target_compile_definitions(${M_NAME} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
  target_compile_options(${M_NAME} PRIVATE -Wshadow)
  set_target_properties(${M_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  tovi_warnings(${M_NAME})
endfunction()
