
// The entry rules of the statement families. Until a family has its own grammar,
// its rule reads one statement up to the ';' or the end of the text and builds one
// node of the first node type the tree parser expects of it: the keyword that opens
// a schema statement, and COLUMN_REFERENCE for an assignment or a CALL. The
// transaction, extension and SHOW rules have files of their own.

// The tokens left of a statement that a family rule does not read yet. A not-set
// always admits EOF, hence the test.
statement_remainder!
    : ( options { greedy = true; } : { LA(1) != antlr::Token::EOF_TYPE }? ~SEMI )*
    ;

// The CREATE statements by their first tokens; a head that fits none of them (CREATE
// GLOBAL TABLE, CREATE OR REPLACE TABLE) is no viable alternative at CREATE.
sql_schema_definition_statement
    : ( table_definition_head ) => table_definition
    | ( "create" ( "or" "replace" )? "binary" ) => z_create_binary_link
    | ( "create" ( "unique" | "index" ) ) => create_index
    | ( "create" ( "or" "replace" )? "view" ) => view_definition
    | ( "create" "role" ) => create_user_statement
    | ( "create" ( "or" "replace" )? ( "trigger" | "procedure" | "function" ) ) =>
      create_statement_remainder
    | privilege_def
    ;

// CREATE [[GLOBAL | LOCAL] TEMPORARY] [RAM | SYSTEM] TABLE, tried ahead.
table_definition_head
    : "create" ( ( "global" | "local" ) "temporary" | "temporary" )? ( "ram" | "system" )? "table"
    ;

// Routines and triggers: for now one node of the type their tree walk expects first,
// over nothing.
create_statement_remainder!
    {
        int type = CREATE_TRIGGER;
        const char* text = "CREATE_TRIGGER";
    }
    : "create"
      ( "or" "replace" )?
      ( "trigger"
      | "procedure" { type = CREATE_PROCEDURE; text = "CREATE_PROCEDURE"; }
      | "function" { type = CREATE_FUNC; text = "CREATE_FUNC"; }
      )
      statement_remainder
      { #create_statement_remainder = #[type, text]; }
    ;

// The ALTER, DROP and REVOKE statements by their first two tokens; any other pair
// (ALTER INDEX, DROP SCHEMA) is no viable alternative at the first.
sql_schema_manipulation_statement
    : ( "alter" "table" ) => alter_table_statement
    | ( "drop" "table" ) => drop_table_statement
    | ( "drop" "view" ) => drop_view_statement
    | ( "drop" "link" ) => z_drop_link
    | ( "drop" "index" ) => drop_index
    | ( "alter" "trigger" | "drop" ( "trigger" | "procedure" | "function" ) ) => drop_statement_remainder
    | ( "drop" "role" ) => delete_user_statement
    | privilege_revoke
    ;

// ALTER TRIGGER, DROP TRIGGER and DROP PROCEDURE or FUNCTION: for now one node of the
// type their tree walk expects first, over nothing.
drop_statement_remainder!
    {
        int type = ALTER_TRIGGER;
        const char* text = "ALTER_TRIGGER";
    }
    : ( "alter" "trigger"
      | "drop"
        ( "trigger" { type = DROP_TRIGGER; text = "DROP_TRIGGER"; }
        | ( "procedure" | "function" ) { type = DROP_PROCEDURE; text = "DROP_PROCEDURE"; }
        )
      )
      statement_remainder
      { #drop_statement_remainder = #[type, text]; }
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
