# Helpers shared by every folder: one library per folder, its widgets in a
# target of their own, and one gtest binary per folder labelled after it.

set(QM_PCH_HEADERS <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash>
                   <QtCore/QVariant> <QtCore/QJsonObject> <QtCore/QJsonArray>
                   <QtGui/QColor> <QtGui/QPainterPath> <vector> <memory> <functional>)

# Every target compiles with the same flags, so all libraries share one
# precompiled header and all test binaries another: one .gch each instead of
# one per target (a build directory holds several gigabytes less).
function(qm_shared_pch target)
    if(TARGET ${target})
        return()
    endif()
    add_library(${target} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui ${ARGN})
    target_precompile_headers(${target} PRIVATE ${QM_PCH_HEADERS})
endfunction()

# qm_library(NAME [SUBDIRS dirs...] DEPS...) : builds every .cpp directly in the
# folder and in the named subfolders
function(qm_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
    set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(sub IN LISTS ARG_SUBDIRS)
        list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
    endforeach()
    set(patterns)
    foreach(dir IN LISTS dirs)
        list(APPEND patterns ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
    endforeach()
    file(GLOB srcs CONFIGURE_DEPENDS ${patterns})
    list(FILTER srcs INCLUDE REGEX "\\.(cpp|ui|qrc)$")
    if(NOT srcs)
        # A folder that has no sources yet still gives its users the include path and deps.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    list(TRANSFORM dirs APPEND /*.h OUTPUT_VARIABLE header_patterns)
    file(GLOB hdrs CONFIGURE_DEPENDS ${header_patterns})
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    qm_shared_pch(qm_pch)
    target_precompile_headers(${name} REUSE_FROM qm_pch)
endfunction()

# qm_tests(LABEL [WIDGETS] [PLATFORM qpa] DEPS...) : every tests/*.cpp of the folder in one binary;
# PLATFORM replaces the plain offscreen platform (for example one with a screen configuration)
function(qm_tests label)
    if(NOT QM_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "WIDGETS" "PLATFORM" "DEPS" ${ARGN})
    if(NOT ARG_PLATFORM)
        set(ARG_PLATFORM offscreen)
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
    if(NOT srcs)
        return()
    endif()
    string(REPLACE "/" "_" tname "${label}_tests")
    add_executable(${tname} ${srcs})
    if(ARG_WIDGETS)
        target_link_libraries(${tname} PRIVATE qm_testmain_widgets)
    else()
        target_link_libraries(${tname} PRIVATE qm_testmain)
    endif()
    target_link_libraries(${tname} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_compile_definitions(${tname} PRIVATE QM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    if(NOT TARGET qm_pch_tests)
        qm_shared_pch(qm_pch_tests GTest::gtest)
        target_precompile_headers(qm_pch_tests PRIVATE <gtest/gtest.h>)
    endif()
    target_precompile_headers(${tname} REUSE_FROM qm_pch_tests)
    gtest_discover_tests(${tname}
        DISCOVERY_TIMEOUT 60
        NO_PRETTY_VALUES
        PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM}")
endfunction()

# qm_bench(NAME [GUI|WIDGETS] SOURCES DEPS) : Google Benchmark binaries, run by
# ./dev bench only. GUI (or WIDGETS, for widgets) gives the program a main that
# owns one GUI application for the whole run, offscreen by default.
function(qm_bench name)
    if(NOT QM_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "GUI;WIDGETS" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_WIDGETS)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} qm_benchmain_widgets)
    elseif(ARG_GUI)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} qm_benchmain_gui)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
