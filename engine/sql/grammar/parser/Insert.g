
// INSERT [INTO] table source: the INSERT_INTO_TABLE node over the table name and the
// source nodes. The source is DEFAULT VALUES (the DEFAULT token alone), a column list
// (COLUMN_NAME_LIST) followed by a query, or a query alone (QUERY_EXPRESSION).
insert_statement
    : "insert"! ( "into"! | /* the table name follows at once */ ) table_name insert_columns_and_source
      { #insert_statement = #(#[INSERT_INTO_TABLE, "INSERT_INTO_TABLE"], #insert_statement); }
    ;

// A parenthesis opens a column list only when it encloses a name followed directly by
// ')' or ','; any other parenthesis, such as "(SELECT" or "(VALUES", opens the query
// that is the source itself.
insert_columns_and_source
    : "default" "values"!
    | ( LPAREN column_name ( RPAREN | COMMA ) )=> LPAREN! insert_column_list RPAREN! query_expression
    | query_expression
    ;

insert_column_list
    : column_name_list
    ;
