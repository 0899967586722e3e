# cmake -P script: generates one ANTLR 2 recogniser into OUT_DIR.
#   ANTLR    the generator (runantlr)
#   GRAMMAR  the class name; OUT_DIR/<GRAMMAR>.g is written and generated from
#   SOURCES  the grammar file and its rule files, separated by "|", in that order
#   VOCAB    optional token-definitions file to place beside the grammar
#   OUTPUTS  the files the build expects, separated by "|"; touched afterwards, since
#            the generator leaves a file it would write unchanged as it was
# The main file and the rule files are joined into one grammar, since ANTLR 2 reads
# one file per grammar. The generated getTokenName answers null for a negative type
# as well as for one beyond the table, and the generated token sets are TokenSets.
foreach(var ANTLR GRAMMAR SOURCES OUT_DIR OUTPUTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ZkRunAntlr.cmake: ${var} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" sources "${SOURCES}")
set(text "")
foreach(source IN LISTS sources)
  file(READ "${source}" part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE "${OUT_DIR}/${GRAMMAR}.g" "${text}")
if(DEFINED VOCAB)
  file(COPY "${VOCAB}" DESTINATION "${OUT_DIR}")
endif()

execute_process(COMMAND "${ANTLR}" "${GRAMMAR}.g"
  WORKING_DIRECTORY "${OUT_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REGEX REPLACE "ANTLR Parser Generator[^\n]*\n?" "" errors "${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ANTLR failed on ${OUT_DIR}/${GRAMMAR}.g:\n${errors}")
endif()
if(NOT errors STREQUAL "")
  message(WARNING "ANTLR on ${OUT_DIR}/${GRAMMAR}.g:\n${errors}")
endif()

set(header "${OUT_DIR}/${GRAMMAR}.hpp")
file(READ "${header}" code)
set(unguarded "if( type > getNumTokens() ) return 0;")
string(FIND "${code}" "${unguarded}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "ZkRunAntlr.cmake: getTokenName of ${header} has an unexpected form")
endif()
string(REPLACE "${unguarded}" "if( type < 0 || type > getNumTokens() ) return 0;" code "${code}")
# The generated token sets are the runtime's BitSet, each built bit by bit from its
# word array when the library is loaded; a TokenSet (which the grammar's header
# includes) reads the same array and needs no building.
string(REPLACE "static const antlr::BitSet _tokenSet_" "static const TokenSet _tokenSet_" code "${code}")
file(WRITE "${header}" "${code}")
set(source "${OUT_DIR}/${GRAMMAR}.cpp")
file(READ "${source}" code)
string(REGEX REPLACE "\nconst antlr::BitSet ${GRAMMAR}::_tokenSet_" "\nconst TokenSet ${GRAMMAR}::_tokenSet_" code "${code}")
if(code MATCHES "antlr::BitSet ${GRAMMAR}::_tokenSet_")
  message(FATAL_ERROR "ZkRunAntlr.cmake: a token set of ${source} has an unexpected form")
endif()
file(WRITE "${source}" "${code}")

string(REPLACE "|" ";" outputs "${OUTPUTS}")
file(TOUCH ${outputs})
