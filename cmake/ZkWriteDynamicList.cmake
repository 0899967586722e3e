# cmake -P script, run before each link of a library: writes the linker's dynamic
# list of the library's variables, the only symbols whose references the link leaves
# to the loader (every other symbol is bound to the library's own definition).
#   NM       the nm program
#   OBJECTS  a file naming the library's objects, one a line
#   ARCHIVES the static archives linked into the library, separated by "|"
#   OUTPUT   the list to write
#
# A variable stays interposable because a host that reads it directly holds a copy
# of it (a copy relocation) that the library must then use too. Vtables, VTTs,
# construction vtables and typeinfo objects and names are data as well, but nothing
# compares their addresses (typeinfo compares by name), so a host's copy of one is
# harmless and the library binds its own.
foreach(var NM OBJECTS OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ZkWriteDynamicList.cmake: ${var} is not set")
  endif()
endforeach()

file(STRINGS "${OBJECTS}" inputs)
if(ARCHIVES)
  string(REPLACE "|" ";" archives "${ARCHIVES}")
  list(APPEND inputs ${archives})
endif()
execute_process(COMMAND "${NM}" -gP --defined-only ${inputs}
  RESULT_VARIABLE result OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ZkWriteDynamicList.cmake: ${NM} failed:\n${errors}")
endif()

# nm -P: "name type value size"; objects are B, C, D, G, R, S (and V, u when weak
# or unique), functions T, W, i.
string(REGEX MATCHALL "(^|\n)[^ \n]+ [BCDGRSVu]" objects "${symbols}")
set(names)
foreach(entry IN LISTS objects)
  string(REGEX REPLACE "^\n?([^ ]+) .$" "\\1" name "${entry}")
  if(NOT name MATCHES "^_ZT[CISTV]")
    list(APPEND names "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names ";\n  " text)
file(WRITE "${OUTPUT}.new" "{\n  ${text};\n};\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
