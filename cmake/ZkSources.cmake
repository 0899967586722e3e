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

# zk_source_definitions(TARGET SOURCES... DEFINITIONS defs...): definitions that hold
# absolute paths of this checkout go on the few sources that read them, never on a
# whole target, so that the compiler cache keeps every other object of a clone in
# another folder.
function(zk_source_definitions target)
  cmake_parse_arguments(arg "" "" "SOURCES;DEFINITIONS" ${ARGN})
  list(TRANSFORM arg_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  set_property(SOURCE ${arg_SOURCES} TARGET_DIRECTORY ${target} APPEND PROPERTY
    COMPILE_DEFINITIONS ${arg_DEFINITIONS})
endfunction()
