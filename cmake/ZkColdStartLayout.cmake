# Lays out side by side, at the head of the code of libzbase and libzcore, the
# functions that opening a closed database and answering its first look-up run
# (cmake/cold-start-functions.txt, written by scripts/cold-start-functions). Spread
# over the whole library, the round's 1,200 functions touch as many cache lines and
# pages of code as they have functions, and a host pays those misses at every open;
# side by side they share them.
#
# Each function gets a section of its own (-ffunction-sections), and a linker script
# made here in the build tree names the listed sections, in the list's order, as one
# output section placed before the libraries' other code (INSERT BEFORE .text keeps
# the linker's own script for everything else). A linker that does not take the
# script leaves the layout as it was.
#
# valgrind maps symbols only inside the section named .text: its tools (callgrind,
# memcheck) name none of the functions laid out here. A build to profile with them
# turns the layout off (-DZK_COLD_START_LAYOUT=OFF), as scripts/cold-start-functions
# does.
include(CheckLinkerFlag)

option(ZK_COLD_START_LAYOUT "Lay out the cold start's functions side by side in the libraries" ON)

set(ZK_COLD_START_FUNCTIONS ${CMAKE_SOURCE_DIR}/cmake/cold-start-functions.txt)
set(ZK_COLD_START_SCRIPT ${CMAKE_BINARY_DIR}/cold-start-layout.ld)

function(zk_write_cold_start_script)
  file(STRINGS ${ZK_COLD_START_FUNCTIONS} names REGEX "^[^#]")
  set(text "SECTIONS\n{\n  .text.cold_start :\n  {\n")
  foreach(name IN LISTS names)
    string(APPEND text "    *(.text.${name})\n")
  endforeach()
  string(APPEND text "  }\n}\nINSERT BEFORE .text;\n")
  file(CONFIGURE OUTPUT ${ZK_COLD_START_SCRIPT} CONTENT "${text}")
endfunction()

if(ZK_COLD_START_LAYOUT AND EXISTS ${ZK_COLD_START_FUNCTIONS})
  # A new list writes the script again at the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZK_COLD_START_FUNCTIONS})
  zk_write_cold_start_script()
  check_linker_flag(CXX "LINKER:-T,${ZK_COLD_START_SCRIPT}" ZK_LINKER_TAKES_COLD_START_LAYOUT)
  if(ZK_LINKER_TAKES_COLD_START_LAYOUT)
    foreach(library zbase zcore)
      target_compile_options(${library} PRIVATE -ffunction-sections)
      target_link_options(${library} PRIVATE "LINKER:-T,${ZK_COLD_START_SCRIPT}")
      set_property(TARGET ${library} APPEND PROPERTY LINK_DEPENDS ${ZK_COLD_START_SCRIPT})
    endforeach()
    # The engine's converters come from an archive of their own, laid out with it.
    target_compile_options(zk_icu_converters PRIVATE -ffunction-sections)
  endif()
endif()
