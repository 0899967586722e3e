
// The entry rules of the statement families. The transaction, extension and SHOW
// rules have files of their own.

// The CREATE statements by their first tokens; a head that fits none of them (CREATE
// GLOBAL TABLE, CREATE OR REPLACE TABLE) is no viable alternative at CREATE.
sql_schema_definition_statement
    : ( table_definition_head ) => table_definition
    | ( "create" ( "or" "replace" )? "binary" ) => z_create_binary_link
    | ( "create" ( "unique" | "index" ) ) => create_index
    | ( "create" ( "or" "replace" )? "view" ) => view_definition
    | ( "create" ( "or" "replace" )? "trigger" ) => trigger_definition
    | ( "create" ( "or" "replace" )? "procedure" ) => procedure_definition
    | ( "create" ( "or" "replace" )? "function" ) => function_definition
    | ( "create" "role" ) => create_user_statement
    | privilege_def
    ;

// CREATE [[GLOBAL | LOCAL] TEMPORARY] [RAM | SYSTEM] TABLE, tried ahead.
table_definition_head
    : "create" ( ( "global" | "local" ) "temporary" | "temporary" )? ( "ram" | "system" )? "table"
    ;

// The ALTER, DROP and REVOKE statements by their first two tokens; any other pair
// (ALTER INDEX, DROP SCHEMA) is no viable alternative at the first.
sql_schema_manipulation_statement
    : ( "alter" "table" ) => alter_table_statement
    | ( "drop" "table" ) => drop_table_statement
    | ( "drop" "view" ) => drop_view_statement
    | ( "drop" "trigger" ) => drop_trigger_statement
    | ( "alter" "trigger" ) => alter_trigger_statement
    | ( "drop" "link" ) => z_drop_link
    | ( "drop" "index" ) => drop_index
    | ( "drop" ( "procedure" | "function" ) ) => drop_procedure_statement
    | ( "drop" "role" ) => delete_user_statement
    | privilege_revoke
    ;

sql_data_change_statement
    : update_statement_searched
    | delete_statement_searched
    | insert_statement
    | z_link_records
    | z_unlink_records
    | assign_statement
    | call_statement
    ;
