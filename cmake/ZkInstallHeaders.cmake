# Run by `cmake --install`: installs the headers ZK_PUBLIC_HEADERS (paths from the
# source root ZK_SOURCE_DIR) and every project header they include, directly or not,
# each at its own path below ZK_HEADER_DESTINATION. Project headers are the ones
# included with quotes, always by their path from the source root; an included
# header that is not in the source tree stops the installation.
set(pending ${ZK_PUBLIC_HEADERS})
set(closure)
while(pending)
  list(POP_FRONT pending header)
  list(FIND closure ${header} seen)
  if(seen GREATER -1)
    continue()
  endif()
  if(NOT EXISTS "${ZK_SOURCE_DIR}/${header}")
    message(FATAL_ERROR "an installed header includes \"${header}\", which is not in the source tree")
  endif()
  list(APPEND closure ${header})
  file(STRINGS "${ZK_SOURCE_DIR}/${header}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    list(APPEND pending ${included})
  endforeach()
endwhile()

list(SORT closure)
foreach(header IN LISTS closure)
  get_filename_component(folder ${header} DIRECTORY)
  file(INSTALL DESTINATION "${ZK_HEADER_DESTINATION}/${folder}" TYPE FILE FILES "${ZK_SOURCE_DIR}/${header}")
endforeach()
