// Lists of names and of table.column pairs. Each list stands under one node of its
// kind with one identifier leaf per name, as written and in written order; the
// separators leave no node.

// A ',' that no column name follows ends the list and is left to the calling rule
// (the column list of an INSERT may be followed by one).
column_name_list
    : column_name
      ( options { greedy = true; } : { LA(2) == IDENTIFIER || LA(2) == DELIMITED }? COMMA! column_name )*
      { #column_name_list = #(#[COLUMN_NAME_LIST, "COLUMN_NAME_LIST"], #column_name_list); }
    ;

// In the other lists a ',' always takes a further item: a trailing one is a syntax
// error.
view_name_list
    : name ( options { greedy = true; } : COMMA! name )*
      { #view_name_list = #(#[VIEW_NAME_LIST, "VIEW_NAME_LIST"], #view_name_list); }
    ;

table_name_list
    : table_name ( options { greedy = true; } : COMMA! table_name )*
      { #table_name_list = #(#[TABLE_NAME_LIST, "TABLE_NAME_LIST"], #table_name_list); }
    ;

variable_name_list
    : variable_name ( options { greedy = true; } : COMMA! variable_name )*
      { #variable_name_list = #(#[VARIABLE_NAME_LIST, "VARIABLE_NAME_LIST"], #variable_name_list); }
    ;

table_dot_column
    : table_name DOT! column_name
      { #table_dot_column = #(#[TABLE_DOT_COLUMN, "TABLE_DOT_COLUMN"], #table_dot_column); }
    ;

table_dot_column_list
    : table_dot_column ( options { greedy = true; } : COMMA! table_dot_column )*
      { #table_dot_column_list = #(#[TABLE_DOT_COLUMN_LIST, "TABLE_DOT_COLUMN_LIST"], #table_dot_column_list); }
    ;
