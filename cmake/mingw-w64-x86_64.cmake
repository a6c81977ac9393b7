# Toolchain for the Windows program: 64-bit MinGW-w64 with posix threads.
#
# On Linux it cross-builds with Debian's MinGW-w64 and runs tests and other
# built programs under Wine. On Windows it builds natively with the MinGW of a
# Qt installation (gcc and g++ on PATH).
#
# Qt for MinGW comes from, in this order:
#   ZF_QT_DIR (cache or environment variable): a Qt folder, e.g. C:/Qt/6.4.2/mingw_64;
#   ZF_QT_ARCHIVE (cache or environment variable): a .tar.xz of such a folder,
#     unpacked once into qt-mingw/ of the build folder.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

if(CMAKE_HOST_WIN32)
    set(CMAKE_C_COMPILER gcc)
    set(CMAKE_CXX_COMPILER g++)
    set(CMAKE_RC_COMPILER windres)
else()
    set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
    set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
    set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
    set(ZF_MINGW_ROOT /usr/x86_64-w64-mingw32)
endif()

# try_compile() projects only need the compilers.
get_property(_zf_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(_zf_in_try_compile)
    return()
endif()

if(NOT ZF_QT_DIR AND DEFINED ENV{ZF_QT_DIR})
    set(ZF_QT_DIR "$ENV{ZF_QT_DIR}")
endif()
if(NOT ZF_QT_ARCHIVE AND DEFINED ENV{ZF_QT_ARCHIVE})
    set(ZF_QT_ARCHIVE "$ENV{ZF_QT_ARCHIVE}")
endif()
set(ZF_QT_ARCHIVE "${ZF_QT_ARCHIVE}" CACHE FILEPATH "Archive of Qt for MinGW, used when ZF_QT_DIR is not set")

if(NOT ZF_QT_DIR)
    if(NOT ZF_QT_ARCHIVE OR NOT EXISTS "${ZF_QT_ARCHIVE}")
        message(FATAL_ERROR "Qt for MinGW not found: set ZF_QT_DIR to a Qt folder (the one holding bin/ and lib/) "
                            "or ZF_QT_ARCHIVE to an archive of one (now: '${ZF_QT_ARCHIVE}').")
    endif()
    # The archive holds one top folder; a changed archive is unpacked afresh.
    set(_zf_unpacked "${CMAKE_BINARY_DIR}/qt-mingw")
    file(SHA256 "${ZF_QT_ARCHIVE}" _zf_archive_hash)
    set(_zf_stamp "")
    if(EXISTS "${_zf_unpacked}/.archive-sha256")
        file(READ "${_zf_unpacked}/.archive-sha256" _zf_stamp)
    endif()
    if(NOT _zf_stamp STREQUAL _zf_archive_hash)
        message(STATUS "Unpacking ${ZF_QT_ARCHIVE} into ${_zf_unpacked}")
        file(REMOVE_RECURSE "${_zf_unpacked}")
        file(ARCHIVE_EXTRACT INPUT "${ZF_QT_ARCHIVE}" DESTINATION "${_zf_unpacked}")
        file(WRITE "${_zf_unpacked}/.archive-sha256" "${_zf_archive_hash}")
    endif()
    file(GLOB _zf_qt_config "${_zf_unpacked}/*/lib/cmake/Qt6/Qt6Config.cmake")
    list(LENGTH _zf_qt_config _zf_found)
    if(NOT _zf_found EQUAL 1)
        message(FATAL_ERROR "${ZF_QT_ARCHIVE} does not hold one Qt folder with lib/cmake/Qt6.")
    endif()
    get_filename_component(_zf_qt_dir "${_zf_qt_config}/../../../.." ABSOLUTE)
    set(ZF_QT_DIR "${_zf_qt_dir}")
endif()
set(ZF_QT_DIR "${ZF_QT_DIR}" CACHE PATH "Qt for MinGW (the folder holding bin/ and lib/cmake/Qt6)" FORCE)

# Packages are looked up in the MinGW root and in Qt's folder, never on the host.
list(APPEND CMAKE_PREFIX_PATH "${ZF_QT_DIR}")
set(CMAKE_FIND_ROOT_PATH ${ZF_MINGW_ROOT} "${ZF_QT_DIR}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A cross-built Qt takes moc, rcc and uic from the host's Qt of the same version.
if(NOT CMAKE_HOST_WIN32)
    set(QT_HOST_PATH /usr CACHE PATH "Host Qt for moc, rcc and uic")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake files of the host Qt")
endif()
