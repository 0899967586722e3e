
// Column names under one COLUMN_NAME_LIST node, in written order. The list goes on
// only while the token after ',' is a name, so a ',' before anything else is left to
// the calling rule.
column_name_list
    : column_name ( options { greedy = true; } : COMMA! column_name )*
      { #column_name_list = #(#[COLUMN_NAME_LIST, "COLUMN_NAME_LIST"], #column_name_list); }
    ;

// Variable names under one VARIABLE_NAME_LIST node, in written order.
variable_name_list
    : variable_name ( options { greedy = true; } : COMMA! variable_name )*
      { #variable_name_list = #(#[VARIABLE_NAME_LIST, "VARIABLE_NAME_LIST"], #variable_name_list); }
    ;
