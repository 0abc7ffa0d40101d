# Project flags and the two helpers every folder uses.

function(vesk_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=cp1251>)
endfunction()

# vesk_library(<name> [FLAT] [LINKS <targets...>]): a static library of every source in this folder and
# its subfolders; FLAT takes this folder's own sources only (its subfolders are libraries of their own).
function(vesk_library name)
  cmake_parse_arguments(ARG "FLAT" "" "LINKS" ${ARGN})
  if(ARG_FLAT)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  vesk_flags(${name})
endfunction()

# vesk_test(<name> [LINKS <targets...>] [MAIN <target>] [LABELS <labels...>]): one GoogleTest
# executable of every *.cpp in this folder, registered with ctest. Label threaded tests "tsan": CI runs
# those once more under ThreadSanitizer.
function(vesk_test name)
  cmake_parse_arguments(ARG "" "MAIN" "LINKS;LABELS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN vesk_testmain)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} ${ARG_MAIN} GTest::gtest GTest::gmock)
  vesk_flags(${name})
  if(VESK_TSAN)
    # Under ThreadSanitizer only the threaded tests run, each binary as one test.
    if("tsan" IN_LIST ARG_LABELS)
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC" LABELS tsan)
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC" LABELS "${ARG_LABELS}")
  endif()
endfunction()
