# The generated part of the SQL front end: the flex scanner and the two ANTLR 2
# recognisers, produced in the build tree from engine/sql/grammar.
#
#   ZSQLDefsTokenTypes.txt  the token vocabulary (0-459) that ZSQL_Parser imports
#   ZSQL_Parser.g + parser/*.g          -> ZSQL_Parser.{hpp,cpp}, ZSQLTokenTypes.{hpp,txt}
#   ZSQL_TreeParser.g + treeparser/*.g  -> ZSQL_TreeParser.{hpp,cpp}, ZSQL_TreeParserTokenTypes.{hpp,txt}
#   ZSQL_Scanner.l                      -> ZSQL_Scanner.cpp
#
# Generated files land in <build>/generated/engine/sql/grammar and are included as
# "engine/sql/grammar/ZSQL_Parser.hpp" through the <build>/generated include folder.
find_package(FLEX 2.6 REQUIRED)
find_program(ZK_ANTLR2 NAMES runantlr antlr REQUIRED)
find_path(ZK_ANTLR2_INCLUDE_DIR antlr/LLkParser.hpp REQUIRED)
# Position-independent build of the runtime, for a shared library.
find_library(ZK_ANTLR2_LIBRARY NAMES antlr-pic REQUIRED)

# zk_add_sql_grammar(TARGET): adds the generated sources to TARGET and links the
# ANTLR 2 runtime into it whole, so that users of TARGET share its one copy.
function(zk_add_sql_grammar target)
  set(src ${CMAKE_SOURCE_DIR}/engine/sql/grammar)
  set(gen_root ${CMAKE_BINARY_DIR}/generated)
  set(gen ${gen_root}/engine/sql/grammar)
  file(MAKE_DIRECTORY ${gen})

  file(GLOB parser_rules CONFIGURE_DEPENDS ${src}/parser/*.g)
  file(GLOB tree_rules CONFIGURE_DEPENDS ${src}/treeparser/*.g)
  list(SORT parser_rules)
  list(SORT tree_rules)
  set(parser_sources ${src}/ZSQL_Parser.g ${parser_rules})
  set(tree_sources ${src}/ZSQL_TreeParser.g ${tree_rules})
  string(JOIN "|" parser_list ${parser_sources})
  string(JOIN "|" tree_list ${tree_sources})

  set(parser_outputs ${gen}/ZSQL_Parser.cpp ${gen}/ZSQL_Parser.hpp ${gen}/ZSQLTokenTypes.hpp ${gen}/ZSQLTokenTypes.txt)
  set(tree_outputs ${gen}/ZSQL_TreeParser.cpp ${gen}/ZSQL_TreeParser.hpp ${gen}/ZSQL_TreeParserTokenTypes.hpp
                   ${gen}/ZSQL_TreeParserTokenTypes.txt)
  string(JOIN "|" parser_output_list ${parser_outputs})
  string(JOIN "|" tree_output_list ${tree_outputs})

  add_custom_command(
    OUTPUT ${parser_outputs}
    COMMAND ${CMAKE_COMMAND} -DANTLR=${ZK_ANTLR2} -DGRAMMAR=ZSQL_Parser -DOUT_DIR=${gen}
            -DSOURCES=${parser_list} -DVOCAB=${src}/ZSQLDefsTokenTypes.txt -DOUTPUTS=${parser_output_list}
            -P ${CMAKE_SOURCE_DIR}/cmake/ZkRunAntlr.cmake
    DEPENDS ${parser_sources} ${src}/ZSQLDefsTokenTypes.txt ${CMAKE_SOURCE_DIR}/cmake/ZkRunAntlr.cmake
    COMMENT "Generating the SQL parser"
    VERBATIM)
  add_custom_command(
    OUTPUT ${tree_outputs}
    COMMAND ${CMAKE_COMMAND} -DANTLR=${ZK_ANTLR2} -DGRAMMAR=ZSQL_TreeParser -DOUT_DIR=${gen}
            -DSOURCES=${tree_list} -DOUTPUTS=${tree_output_list} -P ${CMAKE_SOURCE_DIR}/cmake/ZkRunAntlr.cmake
    DEPENDS ${tree_sources} ${gen}/ZSQLTokenTypes.txt ${CMAKE_SOURCE_DIR}/cmake/ZkRunAntlr.cmake
    COMMENT "Generating the SQL tree parser"
    VERBATIM)
  flex_target(ZSQL_Scanner ${src}/ZSQL_Scanner.l ${gen}/ZSQL_Scanner.cpp)

  set(generated ${gen}/ZSQL_Parser.cpp ${gen}/ZSQL_TreeParser.cpp ${FLEX_ZSQL_Scanner_OUTPUTS})
  # The scanner includes the parser's token types.
  set_source_files_properties(${FLEX_ZSQL_Scanner_OUTPUTS} PROPERTIES OBJECT_DEPENDS ${gen}/ZSQLTokenTypes.hpp)
  # GCC's use-after-free analysis misreads the runtime's reference counting
  # (ASTRefCount) once it is inlined into the generated walks.
  set_source_files_properties(${gen}/ZSQL_Parser.cpp ${gen}/ZSQL_TreeParser.cpp PROPERTIES
                              COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-use-after-free>")
  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${gen_root}> $<BUILD_INTERFACE:${ZK_ANTLR2_INCLUDE_DIR}>)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${ZK_ANTLR2_LIBRARY}>")
endfunction()
