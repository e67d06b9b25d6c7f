# Every library sees only itself and the layers below it: instead of the repository's root, each one
# exports an include root of its own, made here in the build tree, that holds nothing but symbolic
# links to its own folders. A library that links another gets that one's root with it, and so every
# root below it, but no root above: an include that runs up a layer names a file that is not there.
# The includes keep their full names ("engine/stats/prob.h") in every root.
#
#   meandiff_include_root(TARGET PATH...)   PATHs are folders or files relative to the repository
#
# A library exports its root to whoever links it; an executable keeps it for itself.
function(meandiff_include_root target)
    set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
    foreach(path IN LISTS ARGN)
        get_filename_component(parent ${root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${root})
    elseif(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
