# Install step: the DLLs that the program and its Qt plugins load, found by
# reading their import tables (file(GET_RUNTIME_DEPENDENCIES)), each installed
# beside the program. Set by the caller:
#   ZF_DLL_PROGRAM       the program
#   ZF_DLL_PLUGINS       the Qt plugins it loads
#   ZF_PLUGINS_INSTALLED the same, as installed (relative to the prefix)
#   ZF_DLL_DIRS          folders to take DLLs from, in order
#   ZF_DLL_SYSTEM_DIRS   folders of the system's DLLs: found there, they stay behind
#   ZF_DLL_LINKS         a scratch folder (see below)
#   ZF_OBJDUMP           MinGW's objdump (else Visual Studio's dumpbin reads them)
#   ZF_STRIP             MinGW's strip, for an install with --strip

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
if(ZF_OBJDUMP)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${ZF_OBJDUMP}")
endif()

# The lookup lower-cases DLL names, as Windows compares them without case, so
# on a case-sensitive file system Qt6Core.dll is found only under the name
# qt6core.dll: each folder gets a twin of lower-case links.
if(CMAKE_HOST_WIN32)
    set(_search ${ZF_DLL_DIRS} ${ZF_DLL_SYSTEM_DIRS})
    set(_system ${ZF_DLL_SYSTEM_DIRS})
else()
    set(_search)
    set(_system)
    file(REMOVE_RECURSE "${ZF_DLL_LINKS}")
    set(_index 0)
    foreach(_dir IN LISTS ZF_DLL_DIRS ZF_DLL_SYSTEM_DIRS)
        math(EXPR _index "${_index} + 1")
        set(_twin "${ZF_DLL_LINKS}/${_index}")
        file(MAKE_DIRECTORY "${_twin}")
        file(GLOB _dlls "${_dir}/*.[dD][lL][lL]")
        foreach(_dll IN LISTS _dlls)
            get_filename_component(_name "${_dll}" NAME)
            string(TOLOWER "${_name}" _name)
            if(NOT EXISTS "${_twin}/${_name}")
                file(CREATE_LINK "${_dll}" "${_twin}/${_name}" SYMBOLIC)
            endif()
        endforeach()
        list(APPEND _search "${_twin}")
        if(_dir IN_LIST ZF_DLL_SYSTEM_DIRS)
            list(APPEND _system "${_twin}")
        endif()
    endforeach()
endif()

file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${ZF_DLL_PROGRAM}
    MODULES ${ZF_DLL_PLUGINS}
    DIRECTORIES ${_search}
    # Windows' API sets and its own folder.
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "[/\\\\][Ss][Yy][Ss][Tt][Ee][Mm]32[/\\\\]"
    RESOLVED_DEPENDENCIES_VAR _resolved
    UNRESOLVED_DEPENDENCIES_VAR _unresolved)
if(_unresolved)
    message(FATAL_ERROR "DLLs that the program loads, found in none of ${ZF_DLL_DIRS}: ${_unresolved}")
endif()

set(_installed ${ZF_PLUGINS_INSTALLED})
foreach(_dll IN LISTS _resolved)
    get_filename_component(_dir "${_dll}" DIRECTORY)
    if(_dir IN_LIST _system)
        continue()
    endif()
    file(REAL_PATH "${_dll}" _file)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE SHARED_LIBRARY FILES "${_file}")
    get_filename_component(_name "${_file}" NAME)
    list(APPEND _installed "${_name}")
endforeach()

# Qt's and MinGW's DLLs carry symbol tables; the shipped ones need none.
if(CMAKE_INSTALL_DO_STRIP AND ZF_STRIP)
    foreach(_file IN LISTS _installed)
        execute_process(COMMAND "${ZF_STRIP}" --strip-unneeded "${CMAKE_INSTALL_PREFIX}/${_file}"
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()
cmake_policy(POP)
