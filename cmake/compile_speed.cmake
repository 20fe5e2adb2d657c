# Shorter builds without changing what is built: compiling goes through ccache when it is
# installed, linking through lld when the compiler can use it, and with GCC the Qt Widgets headers
# most sources include are parsed once per build tree into one precompiled header that every
# target on Qt Widgets reuses.

option(CLUSTROVA_CCACHE "Compile through ccache when it is installed" ON)
option(CLUSTROVA_LLD "Link with lld when it is installed" ON)
option(CLUSTROVA_PCH "Share one precompiled header among the targets on Qt Widgets" ON)

# A launcher given on the command line is kept as it is.
if(CLUSTROVA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
    find_program(CLUSTROVA_CCACHE_PROGRAM ccache)
    mark_as_advanced(CLUSTROVA_CCACHE_PROGRAM)
    if(CLUSTROVA_CCACHE_PROGRAM)
        # ccache caches a compile that uses a precompiled header only when it may ignore what it
        # cannot see through one (__TIME__, #defines before it) and the header's fresh time stamp:
        # the header is always written by the same build, moments before its users compile.
        set(clustrova_launcher env
            CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
        # ccache fails every compile when it cannot write its cache (a read-only or missing home,
        # as on some build machines); the cache then lives in the build tree instead.
        execute_process(COMMAND ${CLUSTROVA_CCACHE_PROGRAM} --get-config cache_dir
            OUTPUT_VARIABLE cache_dir OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE cache_dir_result ERROR_QUIET)
        if(NOT cache_dir_result EQUAL 0 OR cache_dir STREQUAL "")
            set(cache_dir_writable 1)
        else()
            execute_process(COMMAND sh -c "mkdir -p \"$1\" && test -w \"$1\"" sh "${cache_dir}"
                RESULT_VARIABLE cache_dir_writable OUTPUT_QUIET ERROR_QUIET)
        endif()
        if(NOT cache_dir_writable EQUAL 0)
            message(STATUS "ccache cannot write ${cache_dir}: caching in ${CMAKE_BINARY_DIR}/ccache")
            list(APPEND clustrova_launcher CCACHE_DIR=${CMAKE_BINARY_DIR}/ccache)
        endif()
        list(APPEND clustrova_launcher ${CLUSTROVA_CCACHE_PROGRAM})
        set(CMAKE_C_COMPILER_LAUNCHER ${clustrova_launcher})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${clustrova_launcher})
    endif()
endif()

# lld links a test program, with its debug information, in a quarter of the time ld takes. A
# linker chosen in the linker flags is kept.
if(CLUSTROVA_LLD AND NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-fuse-ld=")
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld CLUSTROVA_HAVE_LLD)
    if(CLUSTROVA_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# Whether `target` links Qt6::Widgets, directly or through the project's own libraries.
function(clustrova_links_widgets target result)
    set(found FALSE)
    set(pending ${target})
    set(seen "")
    while(pending AND NOT found)
        list(POP_FRONT pending current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(imported ${current} IMPORTED)
        if(imported)
            continue()
        endif()
        get_property(direct TARGET ${current} PROPERTY LINK_LIBRARIES)
        get_property(interface TARGET ${current} PROPERTY INTERFACE_LINK_LIBRARIES)
        foreach(library IN LISTS direct interface)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
            if(library MATCHES "^Qt6?::Widgets$")
                set(found TRUE)
            elseif(TARGET ${library})
                list(APPEND pending ${library})
            endif()
        endforeach()
    endwhile()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# Every target of `directory` and the folders below it.
function(clustrova_targets_below directory result)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        clustrova_targets_below(${subdirectory} below)
        list(APPEND targets ${below})
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Runs once every folder has made its targets. A precompiled header is only valid for sources
# compiled with the same options and Qt module macros, so it is shared only with targets on Qt
# Widgets that add no compile options of their own (the engine's loop flags, the fuzzers').
function(clustrova_share_precompiled_header)
    # CMake writes the header only for a target with a C++ source of its own.
    file(CONFIGURE OUTPUT clustrova_pch.cpp CONTENT "// Holds the precompiled header only.\n")
    add_library(clustrova_pch STATIC ${CMAKE_CURRENT_BINARY_DIR}/clustrova_pch.cpp)
    set_target_properties(clustrova_pch PROPERTIES AUTOMOC OFF)
    target_link_libraries(clustrova_pch PRIVATE Qt6::Widgets)
    target_precompile_headers(clustrova_pch PRIVATE
        <algorithm> <array> <cmath> <cstdint> <functional> <limits> <memory> <optional>
        <stdexcept> <string> <utility> <vector>
        <QApplication> <QByteArray> <QCoreApplication> <QDir> <QFile> <QFont> <QImage>
        <QKeyEvent> <QLabel> <QMouseEvent> <QPainter> <QPointer> <QString> <QTemporaryDir>
        <QWidget>)
    get_property(pch_options TARGET clustrova_pch PROPERTY COMPILE_OPTIONS)
    # clang writes the time stamps of the headers into the header it precompiles and refuses it
    # when they differ, as they do for a header ccache brings back from an earlier build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(clustrova_pch PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()

    clustrova_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" OR target STREQUAL "clustrova_pch")
            continue()
        endif()
        get_property(options TARGET ${target} PROPERTY COMPILE_OPTIONS)
        get_property(own_headers TARGET ${target} PROPERTY PRECOMPILE_HEADERS)
        get_property(reused TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM)
        clustrova_links_widgets(${target} widgets)
        if(widgets AND options STREQUAL pch_options AND NOT own_headers AND NOT reused)
            target_precompile_headers(${target} REUSE_FROM clustrova_pch)
        endif()
    endforeach()
endfunction()

if(CLUSTROVA_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL clustrova_share_precompiled_header)
endif()
