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
    target_link_libraries(qv_deps INTERFACE OpenSSL::Crypto Threads::Threads
                                            nlohmann_json::nlohmann_json)
endif()
target_compile_definitions(qv_deps INTERFACE BOOST_ASIO_NO_DEPRECATED)
