# Link-time optimisation of the shipped Windows executables (the agent and the remover).
#
# MinGW-w64's GCC 12 is unreliable at the partitioned link-time step: with the default
# partitioning (and with -flto-partition=one) the step fails on this code, either with an
# internal compiler error in binds_to_current_def_p or with "two or more sections for
# .gnu.lto_..." when reading its own intermediate objects back. -flto-partition=none optimises
# the whole program in one process and writes no intermediate objects, and gives the same bytes
# on every run. It uses one core for the link; the compile steps stay parallel.
#
# CMake's own switch (INTERPROCEDURAL_OPTIMIZATION) is used, so that static libraries are
# archived with the GCC wrappers of ar and ranlib, which index the symbols of such objects.

# Compiles a target's own sources for link-time optimisation. FAT also keeps ordinary machine
# code in each object, so that programs linked without -flto (the unit tests) can use them as
# they are.
function(qv_lto_compile target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "FAT" "" "")
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    if(arg_FAT)
        target_compile_options(${target} PRIVATE -ffat-lto-objects)
    endif()
endfunction()

# Links an executable with the whole-program step in one partition.
function(qv_lto_link target)
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    target_link_options(${target} PRIVATE -flto-partition=none)
endfunction()
