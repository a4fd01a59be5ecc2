# rux_add_test(<name> LABEL <layer> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>]
#              [EXTRA_LABELS <labels...>])
# One GoogleTest executable; each test case runs as its own CTest test (its own process), and the
# test support library's main gives every process its own machine folder, ODBC files and runtime
# folder, and the offscreen Qt platform. A test that runs its suites on each database system
# (INSTANTIATE_DATABASE_TEST_SUITE_P of support/ProjectDatabase.h) also gets the label `database`
# (ctest -L database); EXTRA_LABELS are given to every test besides LABEL.
include(GoogleTest)

# How many times longer than on a machine at rest a test may take in this build: its waits for a
# window or a file (RUX_TEST_TIME_SCALE in its environment) and its process tests' time limits.
# The sanitized debug build's programs start and draw several times slower (a Setup process test
# took 32 times as long there on a loaded machine).
if(RUX_SANITIZE)
  set(RUX_TEST_TIME_SCALE 6 CACHE STRING "How many times longer the tests' waits and process tests' limits are")
else()
  set(RUX_TEST_TIME_SCALE 1 CACHE STRING "How many times longer the tests' waits and process tests' limits are")
endif()
# A process test's time limit: this many times its measured time, plus a minute; room for a machine
# that other work loads (at a load of six times its processors the longest ran 1.8 times as long
# as at three).
set(RUX_PROCESS_TEST_ROOM 4)

function(rux_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;EXTRA_LABELS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "rux_add_test(${name}): LABEL is required")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The sanitized debug build runs the heavier cases (a megabyte of expanded text, thousands of
  # files) many times slower: one of 17 s in the ci build took 428 s there on a loaded machine.
  if(RUX_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 10")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE rux_test_support rux_test_database ${T_LIBS})
  # Read when configuring: a test that starts to use the database gets its label at the next one.
  set(labels ${T_LABEL} ${T_EXTRA_LABELS})
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(source ${source} ABSOLUTE)
    file(STRINGS ${source} instances REGEX "^INSTANTIATE_DATABASE_TEST_SUITE_P\\(")
    if(instances)
      list(APPEND labels database)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES labels)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS ${T_LABEL}
      TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RUX_BUILD_DIR=${CMAKE_BINARY_DIR};RUX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  list(LENGTH labels label_count)
  if(label_count GREATER 1)
    # A second label cannot pass through the discovery's properties (lists lose their separator);
    # a script read after the discovered tests gives it to each of them.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${script}
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# rux_add_test_folder(LABEL <layer> LIBS <targets...>): one test executable per Test*.cpp of the
# calling folder, named after it.
function(rux_add_test_folder)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "LIBS;EXTRA_LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Test*.cpp)
  foreach(source IN LISTS tests)
    get_filename_component(stem ${source} NAME_WE)
    string(TOLOWER "${T_LABEL}_${stem}" exe)
    set(timeout_args)
    if(T_TIMEOUT)
      set(timeout_args TIMEOUT ${T_TIMEOUT})
    endif()
    rux_add_test(${exe} LABEL ${T_LABEL} SOURCES ${source} LIBS ${T_LIBS} ${timeout_args}
                 EXTRA_LABELS ${T_EXTRA_LABELS})
  endforeach()
endfunction()

# Process tests: a program run as its own process under an X server of its own (Xvfb, openbox),
# worked by real input. Each tells CTest what it takes, so that `ctest -j <processors>` never starts
# more than the machine carries:
#   SECONDS <s>          its time as measured in the test command on eight processors (60 unless
#                        given); its TIMEOUT is RUX_PROCESS_TEST_ROOM times that plus a minute,
#   TIMEOUT <s>          or a limit of its own; either is multiplied by RUX_TEST_TIME_SCALE,
#   PROCESSORS <n>       the processors it keeps busy at once (1 unless given: the test, its X
#                        server, window manager and program mostly wait for one another),
#   RESOURCE_LOCK <r...> what no other test may use at the same time (a fixed display number or
#                        port; each test's X server picks a free display itself),
#   LABELS <l...>        its labels.
# rux_process_test_properties(<tests...> [SECONDS s] [TIMEOUT s] [PROCESSORS n] [RESOURCE_LOCK r...]
#                             [LABELS l...]) gives them to tests made by add_test.
function(rux_process_test_limit out)
  cmake_parse_arguments(P "" "SECONDS;TIMEOUT" "" ${ARGN})
  if(P_TIMEOUT)
    set(limit ${P_TIMEOUT})
  else()
    if(NOT P_SECONDS)
      set(P_SECONDS 60)
    endif()
    math(EXPR limit "${P_SECONDS} * ${RUX_PROCESS_TEST_ROOM} + 60")
  endif()
  math(EXPR limit "${limit} * ${RUX_TEST_TIME_SCALE}")
  set(${out} ${limit} PARENT_SCOPE)
endfunction()

function(rux_process_test_properties)
  cmake_parse_arguments(P "" "SECONDS;TIMEOUT;PROCESSORS" "RESOURCE_LOCK;LABELS" ${ARGN})
  rux_process_test_limit(limit SECONDS "${P_SECONDS}" TIMEOUT "${P_TIMEOUT}")
  if(NOT P_PROCESSORS)
    set(P_PROCESSORS 1)
  endif()
  set(tests ${P_UNPARSED_ARGUMENTS})
  set_tests_properties(${tests} PROPERTIES TIMEOUT ${limit} PROCESSORS ${P_PROCESSORS}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RUX_BUILD_DIR=${CMAKE_BINARY_DIR};RUX_SOURCE_DIR=${CMAKE_SOURCE_DIR};RUX_TEST_TIME_SCALE=${RUX_TEST_TIME_SCALE}")
  if(P_RESOURCE_LOCK)
    set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK "${P_RESOURCE_LOCK}")
  endif()
  if(P_LABELS)
    set_tests_properties(${tests} PROPERTIES LABELS "${P_LABELS}")
  endif()
endfunction()

# rux_add_process_test(<name> <exe> <source> [EACH_CASE] [LABELS l...] [DEPENDS targets...]
#                      [LIBS targets...] [SECONDS s] [TIMEOUT s] [PROCESSORS n] [RESOURCE_LOCK r...]):
# one executable, one CTest test (labels "authoring;e2e" unless given), its screenshots under
# test-artefacts. With EACH_CASE every GoogleTest case is a CTest test of its own (named
# <suite>.<case>), so that the cases run side by side; SECONDS is then the longest case's.
function(rux_add_process_test name exe source)
  cmake_parse_arguments(P "EACH_CASE" "SECONDS;TIMEOUT;PROCESSORS" "LABELS;DEPENDS;LIBS;RESOURCE_LOCK" ${ARGN})
  if(NOT P_LABELS)
    set(P_LABELS authoring e2e)
  endif()
  add_executable(${exe} ${source})
  target_link_libraries(${exe} PRIVATE rux_test_support rux_setup_answerer rux_runtime rux_platform ${P_LIBS})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(P_DEPENDS)
    add_dependencies(${exe} ${P_DEPENDS})
  endif()
  if(P_EACH_CASE)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60)
    rux_process_test_cases(${exe} SECONDS "${P_SECONDS}" TIMEOUT "${P_TIMEOUT}" PROCESSORS "${P_PROCESSORS}"
                           RESOURCE_LOCK ${P_RESOURCE_LOCK} LABELS ${P_LABELS})
    return()
  endif()
  add_test(NAME ${name} COMMAND ${exe})
  rux_process_test_properties(${name} SECONDS "${P_SECONDS}" TIMEOUT "${P_TIMEOUT}" PROCESSORS "${P_PROCESSORS}"
                              RESOURCE_LOCK ${P_RESOURCE_LOCK} LABELS ${P_LABELS})
endfunction()

# rux_process_test_cases(<target> [SECONDS s] [TIMEOUT s] [PROCESSORS n] [RESOURCE_LOCK r...]
#                        [LABELS l...]): the same for every case of a GoogleTest executable of
# rux_add_test, each its own CTest test; SECONDS is its longest case's.
function(rux_process_test_cases target)
  cmake_parse_arguments(P "" "SECONDS;TIMEOUT;PROCESSORS" "RESOURCE_LOCK;LABELS" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  rux_process_test_limit(limit SECONDS "${P_SECONDS}" TIMEOUT "${P_TIMEOUT}")
  if(NOT P_PROCESSORS)
    set(P_PROCESSORS 1)
  endif()
  # Read after the discovered tests, as the labels of rux_add_test are.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_process.cmake)
  # The discovery's properties keep only the first entry of a list: the environment is given here.
  set(text "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES TIMEOUT ${limit} PROCESSORS ${P_PROCESSORS}")
  string(APPEND text " ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;RUX_BUILD_DIR=${CMAKE_BINARY_DIR};RUX_SOURCE_DIR=${CMAKE_SOURCE_DIR};RUX_TEST_TIME_SCALE=${RUX_TEST_TIME_SCALE}\"")
  if(P_RESOURCE_LOCK)
    string(APPEND text " RESOURCE_LOCK \"${P_RESOURCE_LOCK}\"")
  endif()
  if(P_LABELS)
    string(APPEND text " LABELS \"${P_LABELS}\"")
  endif()
  string(APPEND text ")\nendif()\n")
  file(WRITE ${script} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
