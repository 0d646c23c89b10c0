# Shared helpers for the project's targets.

set(TAVRIN_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QVariant> <QtCore/QList>
    <QtCore/QHash> <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QJsonArray>
    <QtCore/QDateTime> <QtCore/QTimer> <QtCore/QFile> <QtCore/QDir> <functional> <memory>
    <optional> <vector> <string>)
set(TAVRIN_PCH_GUI_HEADERS <QtGui/QColor> <QtGui/QPainter> <QtGui/QImage> <QtWidgets/QWidget>)

# Every library shares one of two precompiled headers: a header per target would cost ~200 MB
# of disk each, and CI machines can be small.
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/tavrin_pch.cpp" CONTENT "// Holds the shared precompiled header.\n")
add_library(tavrin_pch_core STATIC "${PROJECT_BINARY_DIR}/tavrin_pch.cpp")
target_link_libraries(tavrin_pch_core PUBLIC Qt6::Core)
target_precompile_headers(tavrin_pch_core PRIVATE ${TAVRIN_PCH_HEADERS})
add_library(tavrin_pch_gui STATIC "${PROJECT_BINARY_DIR}/tavrin_pch.cpp")
target_link_libraries(tavrin_pch_gui PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
target_precompile_headers(tavrin_pch_gui PRIVATE ${TAVRIN_PCH_HEADERS} ${TAVRIN_PCH_GUI_HEADERS})

# Qt's test library, without the per-folder QT_TESTCASE_* definitions that would stop test
# programs from sharing one precompiled header.
add_library(tavrin_qt_test INTERFACE)
get_target_property(tavrin_qt_test_includes Qt6::Test INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(tavrin_qt_test INTERFACE ${tavrin_qt_test_includes})
target_link_libraries(tavrin_qt_test INTERFACE "$<TARGET_FILE:Qt6::Test>" Qt6::Core)
target_compile_definitions(tavrin_qt_test INTERFACE QT_TESTLIB_LIB
    QT_TESTCASE_BUILDDIR="${PROJECT_BINARY_DIR}" QT_TESTCASE_SOURCEDIR="${PROJECT_SOURCE_DIR}")

# Adds every direct sub-folder of the current source folder that has a CMakeLists.txt.
function(tavrin_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# tavrin_library(NAME [GUI] [STATIC] [NOT_SHIPPED] SOURCES ... [LIBS ...])
# A library whose headers are included as "<folder>/<Header>.h" from the repository root: static,
# or shared where TAVRIN_SHARED_LIBS is on (the test tree), unless STATIC is given. The tavrin
# program links every library but those marked NOT_SHIPPED (galleries, test helpers).
function(tavrin_library name)
    cmake_parse_arguments(ARG "GUI;STATIC;NOT_SHIPPED" "" "SOURCES;LIBS" ${ARGN})
    if(TAVRIN_SHARED_LIBS AND NOT ARG_STATIC)
        add_library(${name} SHARED ${ARG_SOURCES})
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_LIBS})
    if(ARG_GUI)
        # Widgets also for GUI libraries that do not need it: the shared header is valid only
        # where the same QT_*_LIB macros are defined.
        target_link_libraries(${name} PUBLIC Qt6::Gui Qt6::Widgets)
        target_precompile_headers(${name} REUSE_FROM tavrin_pch_gui)
    else()
        target_precompile_headers(${name} REUSE_FROM tavrin_pch_core)
    endif()
    if(NOT ARG_NOT_SHIPPED)
        set_property(GLOBAL APPEND PROPERTY TAVRIN_LIBRARIES ${name})
    endif()
endfunction()

# tavrin_test(NAME SOURCES ... [LIBS ...] [GUI] [OFFSCREEN] [SERIAL] [TIMEOUT s] [LABELS ...])
# A GoogleTest program; GUI gives it a QApplication, OFFSCREEN forces the offscreen platform,
# SERIAL keeps it from running beside tests that share the desktop (keyboard, clipboard, sound).
function(tavrin_test name)
    cmake_parse_arguments(ARG "GUI;OFFSCREEN;SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_OFFSCREEN)
        # The main picks the offscreen platform itself, so test discovery works without a display.
        target_link_libraries(${name} PRIVATE tavrin_test_main_offscreen)
    elseif(ARG_GUI)
        target_link_libraries(${name} PRIVATE tavrin_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE tavrin_test_main_core)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock tavrin_qt_test)
    target_precompile_headers(${name} REUSE_FROM tavrin_test_main_core)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # One environment entry only: a list here would be split into separate property arguments.
    set(props ENVIRONMENT "TAVRIN_TEST=1" TIMEOUT ${ARG_TIMEOUT})
    if(ARG_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    if(ARG_LABELS)
        list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# tavrin_bench(NAME SOURCES ... [LIBS ...] [SMOKE_ARGS ...] [GUI])
# A benchmark program; the test suite runs it once with SMOKE_ARGS so it never rots.
function(tavrin_bench name)
    cmake_parse_arguments(ARG "GUI;SERIAL" "" "SOURCES;LIBS;SMOKE_ARGS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tavrin_bench_support benchmark::benchmark Qt6::Core)
    # Not build/bench/: that is where CMake puts the bench/<name> folders themselves.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/benchmarks")
    set_property(GLOBAL APPEND PROPERTY TAVRIN_BENCHMARKS ${name})
    if(TAVRIN_BUILD_TESTS)
        add_test(NAME bench_smoke.${name} COMMAND ${name} ${ARG_SMOKE_ARGS})
        set_tests_properties(bench_smoke.${name} PROPERTIES LABELS bench-smoke TIMEOUT 600
            ENVIRONMENT "TAVRIN_TEST=1;TAVRIN_BENCH_SMOKE=1")
        if(ARG_SERIAL)
            set_tests_properties(bench_smoke.${name} PROPERTIES RUN_SERIAL TRUE)
        endif()
    endif()
endfunction()

# tavrin_folder_library(<target> [LIBS ...])
# A static library of every .cpp under the current folder (new files are picked up at build time).
# Links are plain target names, so a renamed or missing target fails at configure time.
function(tavrin_folder_library name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    file(GLOB_RECURSE resources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
    if(NOT sources)
        # Nothing here yet: an empty interface target keeps dependants linking.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
        return()
    endif()
    tavrin_library(${name} GUI SOURCES ${sources} ${resources}
        LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Concurrent QCoro6::Core QCoro6::Network
             tavrin_platform_core ${ARG_LIBS})
endfunction()
