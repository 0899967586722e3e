
// The entry rules of the statement families. Until a family has its own grammar,
// its rule reads one statement up to the ';' or the end of the text and builds one
// node of the first node type the tree parser expects of it: the keyword that opens
// a schema or transaction statement, COLUMN_REFERENCE for an assignment or a CALL,
// and DATABASE_CREATE for an extension.

// The tokens left of a statement that a family rule does not read yet. A not-set
// always admits EOF, hence the test.
statement_remainder!
    : ( options { greedy = true; } : { LA(1) != antlr::Token::EOF_TYPE }? ~SEMI )*
    ;

sql_schema_definition_statement
    : ( "create"^ | "grant"^ ) statement_remainder
    ;

sql_schema_manipulation_statement
    : ( "alter"^ | "drop"^ | "revoke"^ ) statement_remainder
    ;

sql_data_change_statement
    : update_statement_searched
    | delete_statement_searched
    | insert_statement
    | z_link_records
    | z_unlink_records
    | data_change_remainder
    ;

data_change_remainder!
    : ( "set" | identifier | "x" | "new" | "old" | "call" )
      statement_remainder
      { #data_change_remainder = #[COLUMN_REFERENCE, "COLUMN_REFERENCE"]; }
    ;

sql_transaction_statement
    : ( "commit"^ | "rollback"^ ) statement_remainder
    | "set"^ "transaction" statement_remainder
    ;

zelkova_extensions!
    : ( "set" | "create" | "alter" | "drop" | "diagnose" | "repair" | "reindex" | "get" | "compact"
      | "defragment" | "convert" | "copy" | "clone" | "backup" | "use" | "show" | "print"
      )
      statement_remainder
      { #zelkova_extensions = #[DATABASE_CREATE, "DATABASE_CREATE"]; }
    ;

// SHOW as a query: for now the SHOW keyword's node over nothing, the rest of the
// query block read up to the ')' or the end of its statement.
show_statement
    : "show"^ query_block_remainder
    ;

query_block_remainder!
    : ( options { greedy = true; } : { LA(1) != antlr::Token::EOF_TYPE }? ~( SEMI | RPAREN ) )*
    ;
