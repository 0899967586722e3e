
// CREATE TABLE: the head, then a parenthesised list of columns and table
// constraints with an optional ON COMMIT, or AS and a SELECT statement. The CREATE
// keyword is the root; GLOBAL, LOCAL, TEMPORARY, RAM, SYSTEM, EXISTS (of IF NOT
// EXISTS), DELETE and PRESERVE stay as leaves, the other keywords leave no node.
// The temporary part comes first and only one of RAM and SYSTEM may follow it.
table_definition
    : "create"^
      ( ( "global" | "local" ) "temporary" | "temporary" )?
      ( "ram" | "system" )?
      "table"!
      ( "if"! "not"! "exists" )?
      table_name
      ( table_element_list ( "on"! "commit"! ( "delete" | "preserve" ) "rows"! )?
      | "as"! direct_select_statement_multiple_rows
      )
    ;

// At least one element; a trailing ',' is a syntax error.
table_element_list
    : LPAREN! table_element ( COMMA! table_element )* RPAREN!
      { #table_element_list = #(#[TBL_ELEM_LIST, "TBL_ELEM_LIST"], #table_element_list); }
    ;

table_element
    : column_definition
    | table_constraint_definition
    ;

// Shared with ALTER TABLE ... ADD, CHANGE and MODIFY.
column_definition
    : column_name data_type ( column_constraint_definition )?
      { #column_definition = #(#[COLUMN_DEF, "COLUMN_DEF"], #column_definition); }
    ;
