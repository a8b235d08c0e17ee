# quendor_library(NAME SOURCES... [DEPS libs...])
#   One static library per layout folder; the folder's parent is on the include path so
#   headers are included as "LibCore/gznString.h".
function(quendor_library name)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${Q_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(Q_DEPS)
    target_link_libraries(${name} PUBLIC ${Q_DEPS})
  endif()
endfunction()

# Test code: the code under test keeps the build's flags, the tests' own sources are compiled
# without optimisation and in batches of one translation unit (most of their cost is the
# headers and the expansions of the test macros, which the optimiser only makes slower).
function(quendor_test_code target)
  target_compile_options(${target} PRIVATE -O0)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# quendor_tests(NAME SOURCES... [DEPS libs...])
#   One GoogleTest executable per library; every test becomes a CTest entry.
function(quendor_tests name)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  target_link_libraries(${name} PRIVATE ${Q_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  quendor_test_code(${name})
  target_compile_definitions(${name} PRIVATE
    QUENDOR_TESTDATA_DIR="${QUENDOR_TESTDATA_DIR}"
    QUENDOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUENDOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 600 ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${QUENDOR_TEST_PATH}")
endfunction()

# quendor_folder(NAME [SUBDIRS dirs...] [DEPS libs...] [TEST_DEPS libs...]
#                [TEST_SUPPORT files...])
#   The library of a layout folder: every .cpp in the folder itself and in the sub-folders
#   named by SUBDIRS (a large folder is split by subsystem, still one library), and, when
#   <folder>/tests (or its sub-folders named as the SUBDIRS) holds .cpp files, its test
#   executable NAME_tests. TEST_SUPPORT names files of tests/ that other test executables
#   share (fixtures, test libraries): they are built once as the library
#   NAME_testsupport, which NAME_tests and the others link.
function(quendor_folder name)
  cmake_parse_arguments(Q "" "" "SUBDIRS;DEPS;TEST_DEPS;TEST_SUPPORT" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS Q_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(NOT srcs)
    # A folder whose code has not arrived yet still gives a (header-only) target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(Q_DEPS)
      target_link_libraries(${name} INTERFACE ${Q_DEPS})
    endif()
  else()
    quendor_library(${name} SOURCES ${srcs} DEPS ${Q_DEPS})
  endif()
  # Tests follow the folder's split: tests/<sub>/ holds the tests of <sub>/.
  set(tglobs ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(sub IN LISTS Q_SUBDIRS)
    list(APPEND tglobs ${CMAKE_CURRENT_SOURCE_DIR}/tests/${sub}/*.cpp)
  endforeach()
  file(GLOB tsrcs CONFIGURE_DEPENDS ${tglobs})
  if(Q_TEST_SUPPORT)
    set(support)
    foreach(file IN LISTS Q_TEST_SUPPORT)
      list(APPEND support ${CMAKE_CURRENT_SOURCE_DIR}/tests/${file})
    endforeach()
    list(REMOVE_ITEM tsrcs ${support})
    quendor_library(${name}_testsupport SOURCES ${support} DEPS ${name} GTest::gtest)
    quendor_test_code(${name}_testsupport)
    target_compile_definitions(${name}_testsupport PRIVATE
      QUENDOR_TESTDATA_DIR="${QUENDOR_TESTDATA_DIR}"
      QUENDOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      QUENDOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
    list(APPEND Q_TEST_DEPS ${name}_testsupport)
  endif()
  if(tsrcs)
    quendor_tests(${name}_tests SOURCES ${tsrcs} DEPS ${name} ${Q_TEST_DEPS})
  endif()
endfunction()
