# Build helpers shared by every folder.
#
# A folder's sources are its *.cc files; *_test.cc are its unit tests and *_main.cc
# program entries, which the folder names itself.

if(CMAKE_CROSSCOMPILING)
  # Debian ships the GoogleTest sources: build them with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

function(dsp_folder_sources out_srcs out_tests)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER srcs EXCLUDE REGEX "(_test|_main)\\.cc$")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  set(${out_srcs} "${srcs}" PARENT_SCOPE)
  set(${out_tests} "${tests}" PARENT_SCOPE)
endfunction()

# One GoogleTest binary, registered test by test with ctest.
function(dsp_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE DSP_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "DSPMEDIA_NO_RT=1;DSP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# A portable library: standard library only, built for the PC and for 32-bit ARM.
function(dsp_portable_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  dsp_folder_sources(srcs tests)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  if(tests)
    dsp_test(${name}_test SOURCES ${tests} DEPS ${name})
  endif()
endfunction()

# A service folder: its sources join the one service library `dspsvc`; its tests
# become one test binary named after the folder.
function(dsp_service_folder)
  dsp_folder_sources(srcs tests)
  set_property(GLOBAL APPEND PROPERTY DSP_SERVICE_SOURCES ${srcs})
  if(tests)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" tname "${rel}")
    set_property(GLOBAL APPEND PROPERTY DSP_SERVICE_TEST_NAMES ${tname})
    set_property(GLOBAL PROPERTY DSP_SERVICE_TESTS_${tname} ${tests})
  endif()
endfunction()

function(dsp_finish_services)
  get_property(srcs GLOBAL PROPERTY DSP_SERVICE_SOURCES)
  add_library(dspsvc STATIC ${srcs})
  target_include_directories(dspsvc PUBLIC ${PROJECT_SOURCE_DIR})
  # The decoding services link dsp_demux once they call it.
  target_link_libraries(dspsvc PUBLIC dspplat dsp_osal dsp_wire dsp_pack dsp_demux dsp_acodec dsp_meta
    Threads::Threads rt m)
  get_property(names GLOBAL PROPERTY DSP_SERVICE_TEST_NAMES)
  foreach(n ${names})
    get_property(tests GLOBAL PROPERTY DSP_SERVICE_TESTS_${n})
    dsp_test(${n}_svc_test SOURCES ${tests} DEPS dspsvc)
  endforeach()
endfunction()
