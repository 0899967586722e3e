
// Column constraints: what may follow a column's data type, with DEFAULT and METHOD.
// COLLATE and ON UPDATE are accepted and leave an empty COLUMN_CONSTRAINT.

column_constraint_definition
    : ( options { greedy = true; } : column_constraint )+
      { #column_constraint_definition =
            #(#[COLUMN_CONSTRAINT_LIST, "COLUMN_CONSTRAINT_LIST"], #column_constraint_definition); }
    ;

// One CONSTRAINT name at most, before the constraint it names.
column_constraint
    : ( constraint_name_definition )?
      ( "not" "null"!
      | "null"
      | "indexed"
      | "words"
      | "compressed"
      | "autoincrement"
      | "auto_increment"
      | "identity"
      | default_clause
      | unique_specification
      | references_specification
      | check_constraint_definition
      | "collate"! collation_name!
      | "on"! "update"! default_option!
      | zelkova_method
      )
      { #column_constraint = #(#[COLUMN_CONSTRAINT, "COLUMN_CONSTRAINT"], #column_constraint); }
    ;

default_clause
    : "default"^ default_option
    ;

// A constant only: DEFAULT a + 1 and DEFAULT (5) are syntax errors.
default_option
    : literal
    | datetime_value_function
    | "user"
    | "current_user"
    | "session_user"
    | "system_user"
    | "null"
    ;

// The calculated field's expression as exactly one quoted string: the leaves
// "method" and the STRING_LITERAL, side by side.
zelkova_method
    : "method" LPAREN! STRING_LITERAL RPAREN!
    ;
