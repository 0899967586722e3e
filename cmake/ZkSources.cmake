# zk_collect_sources(VAR DIR...): every .cpp below the folders, re-globbed at
# build time so that a new source file needs no edit of a CMakeLists.
function(zk_collect_sources var)
  set(globs)
  foreach(dir IN LISTS ARGN)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${globs})
  set(${var} ${found} PARENT_SCOPE)
endfunction()
