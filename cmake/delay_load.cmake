# Delay-loaded imports of the Windows executables.
#
# Windows resolves a program's load-time imports before its first instruction runs, and for a
# library outside KnownDLLs it looks in the program's own folder first: a file of that name
# beside a downloaded installer would be loaded in its place. Bound through a delay-load
# library instead, such an import is resolved at its first call, by LoadLibrary, after the
# process has restricted the search to the system folder (SetDefaultDllDirectories in the
# win32 backend), so only the system's copy is ever found.
#
# MinGW-w64 ships ordinary import libraries only. The delay-load library is made here at build
# time: the export names are read from the toolchain's import library (cmake/import_def.cmake)
# and dlltool --output-delaylib builds the library from them. MinGW's runtime has the helper
# (__delayLoadHelper2) the delayed calls go through.

set(QV_IMPORT_DEF_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/import_def.cmake)

# The toolchain's import library lib<name>.a, in `out`.
function(qv_import_library out name)
    find_library(QV_IMPORT_LIBRARY_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
    set(${out} ${QV_IMPORT_LIBRARY_${name}} PARENT_SCOPE)
endfunction()

# Defines qv_delayed_<name>, a library to link instead of <name>: the same exports of `dll`,
# each resolved at its first call. Defined once per build tree, whoever asks first.
function(qv_delay_load name dll)
    if(TARGET qv_delayed_${name})
        return()
    endif()
    if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM)
        message(FATAL_ERROR "delay-load libraries need the toolchain's dlltool and nm")
    endif()
    qv_import_library(import_library ${name})
    set(folder ${CMAKE_BINARY_DIR}/delay-load)
    set(def ${folder}/${name}.def)
    set(library ${folder}/lib${name}_delayed.a)
    add_custom_command(
        OUTPUT ${library}
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=${import_library} -DDLL=${dll}
                -DOUTPUT=${def} -P ${QV_IMPORT_DEF_SCRIPT}
        COMMAND ${CMAKE_DLLTOOL} --dllname ${dll} --input-def ${def} --output-delaylib ${library}
        DEPENDS ${import_library} ${QV_IMPORT_DEF_SCRIPT}
        COMMENT "Delay-load library for ${dll}"
        VERBATIM)
    add_custom_target(qv_delay_load_${name} DEPENDS ${library})
    add_library(qv_delayed_${name} STATIC IMPORTED GLOBAL)
    set_target_properties(qv_delayed_${name} PROPERTIES IMPORTED_LOCATION ${library})
    add_dependencies(qv_delayed_${name} qv_delay_load_${name})
endfunction()

# The libraries of the Windows executables outside KnownDLLs, delay-loaded; the KnownDLLs ones
# (kernel32, user32, gdi32, advapi32, shell32, ole32, ws2_32, msvcrt) always come from the
# system's own section and stay ordinary imports.
qv_delay_load(iphlpapi IPHLPAPI.DLL)
qv_delay_load(bcrypt bcrypt.dll)
qv_delay_load(mswsock MSWSOCK.dll)
set(QV_DELAYED_SYSTEM_LIBRARIES qv_delayed_iphlpapi qv_delayed_bcrypt qv_delayed_mswsock)
