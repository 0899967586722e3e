
// Local variables and assignments of routine bodies.

// A DECLARE among the statements of a statement list. DECLARE, a name and CURSOR
// always open a cursor declaration; every other DECLARE declares variables.
local_declaration
    : ( "declare" cursor_name "cursor" ) => cursor_def
    | variable_declaration
    ;

// DECLARE name {, name} type [DEFAULT value]: DECLARE_VARIABLE over the type, the
// DEFAULT clause when there is one, and the names last, although they are written
// first. The type must be followed by DEFAULT or by the ';' that ends the statement.
variable_declaration!
    : "declare" names:variable_name_list type:data_type ( value:default_clause )?
      { #variable_declaration = #(#[DECLARE_VARIABLE, "DECLARE_VARIABLE"], #type, #value, #names); }
    ;

// The tokens that may follow a variable declaration. Nothing invokes this rule: it
// gives the generator the follow set that ends the declaration after its type.
variable_declaration_end_set
    : variable_declaration SEMI
    ;

// [SET] names (= | :=) SELECT ...: the VARIABLE_NAME_LIST tree, then the query's.
// [SET] column (= | :=) value: the COLUMN_REFERENCE tree, then the value's EXPR tree
// or the NULL keyword. The list form is tried first and holds only when SELECT
// follows the operator, so SET a = SELECT ... assigns a query's row while
// SET a = (SELECT ...) assigns a scalar subquery's value. The rule has no root:
// its two trees are siblings under the statement's node.
assign_statement
    : ( "set"! )?
      ( ( variable_name_list ( EQ | ASSIGN ) "select" ) =>
        variable_name_list ( EQ! | ASSIGN! ) query_expression
      | column_reference ( EQ! | ASSIGN! ) ( "null" | expr )
      )
    ;
