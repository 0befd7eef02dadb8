# Header-only libraries (Boost.Beast/Asio, nlohmann-json) come from Debian's packages.
# The cross compiler must never see /usr/include (glibc headers), so it gets a folder that holds
# only links to those two libraries.
add_library(qv_deps INTERFACE)
if(WIN32)
    set(QV_XINCLUDE ${CMAKE_BINARY_DIR}/xinclude)
    file(MAKE_DIRECTORY ${QV_XINCLUDE})
    foreach(lib boost nlohmann)
        if(NOT EXISTS ${QV_XINCLUDE}/${lib})
            file(CREATE_LINK /usr/include/${lib} ${QV_XINCLUDE}/${lib} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(qv_deps SYSTEM INTERFACE ${QV_XINCLUDE})
    target_link_libraries(qv_deps INTERFACE -static)
else()
    find_package(OpenSSL REQUIRED COMPONENTS Crypto)
    find_package(Threads REQUIRED)
    find_package(nlohmann_json 3.11 REQUIRED)
    # The X11 desktop: Xlib with XTest, XInput2, XKB (in libX11), SHAPE, XFixes and RandR;
    # cairo and pango paint its windows. scripts/bootstrap installs the -dev packages. Only the
    # backend's own files see their headers (CMakeLists.txt), so the rest of the core compiles
    # as before; every program that links the core links the libraries.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(QV_X11 REQUIRED IMPORTED_TARGET x11 xtst xi xext xfixes xrandr cairo-xlib
                      pangocairo)
    target_link_libraries(qv_deps INTERFACE OpenSSL::Crypto Threads::Threads
                                            nlohmann_json::nlohmann_json ${QV_X11_LINK_LIBRARIES})
endif()
target_compile_definitions(qv_deps INTERFACE BOOST_ASIO_NO_DEPRECATED)
