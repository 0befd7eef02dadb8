# The version resource and the application manifest of an executable (cmake/version.rc): its version is read from the one
# place the code keeps it (src/agentversion/versions.h), so that Explorer's Details tab never
# disagrees with /api/boot. Writes ${CMAKE_CURRENT_BINARY_DIR}/version_resource.h for the .rc
# file and re-runs the configure step whenever versions.h changes.
function(qv_version_resource root name description)
    set(source ${root}/src/agentversion/versions.h)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} line REGEX "kAgentVersion = \"[^\"]+\"")
    if(NOT line MATCHES "kAgentVersion = \"(([0-9]+)\\.([0-9]+)\\.([0-9]+)[^\"]*)\"")
        message(FATAL_ERROR "no version of the form N.N.N in ${source}")
    endif()
    set(QV_VERSION_TEXT ${CMAKE_MATCH_1})
    set(QV_VERSION_NUMBERS "${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4},0")
    # The application manifest goes in by its full path: the resource compiler looks for file
    # names in its include folders, not beside the .rc file.
    set(QV_MANIFEST_FILE ${root}/cmake/app.manifest)
    set_property(SOURCE ${root}/cmake/version.rc APPEND PROPERTY OBJECT_DEPENDS ${QV_MANIFEST_FILE})
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/version_resource.h CONTENT
         "#define QV_VERSION_TEXT \"@QV_VERSION_TEXT@\"\n#define QV_VERSION_NUMBERS @QV_VERSION_NUMBERS@\n#define QV_FILE_NAME \"@name@\"\n#define QV_FILE_ORIGINAL \"@name@.exe\"\n#define QV_FILE_DESCRIPTION \"@description@\"\n#define QV_MANIFEST_FILE \"@QV_MANIFEST_FILE@\"\n")
endfunction()
