
// Stored routines: CREATE PROCEDURE and CREATE FUNCTION with their parameter lists,
// CALL, RETURN (reached from the statements of routine bodies only) and DROP
// PROCEDURE / DROP FUNCTION. A function's parameters take no mode word.

// CREATE [OR REPLACE] PROCEDURE name ( [parameter {, parameter}] ) BEGIN ... END.
procedure_definition
    : "create"! ( "or"! "replace" )? "procedure"! proc_name proc_param_list compound_statement
      { #procedure_definition = #(#[CREATE_PROCEDURE, "CREATE_PROCEDURE"], #procedure_definition); }
    ;

// CREATE [OR REPLACE] FUNCTION name ( [parameter {, parameter}] ) RETURNS type
// BEGIN ... END.
function_definition
    : "create"! ( "or"! "replace" )? "function"! proc_name func_param_list "returns" data_type compound_statement
      { #function_definition = #(#[CREATE_FUNC, "CREATE_FUNC"], #function_definition); }
    ;

// The parameters' chains, one after another, with no node of the list's own.
proc_param_list
    : LPAREN! ( proc_parameter ( COMMA! proc_parameter )* )? RPAREN!
    ;

// [IN | OUT | INOUT] name type.
proc_parameter
    : ( "in" | "out" | "inout" )? param_name data_type
    ;

func_param_list
    : LPAREN! ( func_parameter ( COMMA! func_parameter )* )? RPAREN!
    ;

func_parameter
    : param_name data_type
    ;

// CALL name ( [expression {, expression}] ): the CALL node over the name and the
// arguments.
call_statement
    : "call"^ proc_name LPAREN! ( expr ( COMMA! expr )* )? RPAREN!
    ;

// RETURN [expression]: the RETURN node, then the expression as its next sibling.
return_statement
    : "return" ( expr )?
    ;

// DROP PROCEDURE | FUNCTION [IF EXISTS] name. Both build DROP_PROCEDURE over the
// EXISTS node and the name; the root's text tells which keyword was written.
drop_procedure_statement
    { const char* text = "DROP_PROCEDURE"; }
    : "drop"! ( "procedure"! | "function"! { text = "DROP_FUNCTION"; } ) ( "if"! "exists" )? proc_name
      { #drop_procedure_statement = #(#[DROP_PROCEDURE, text], #drop_procedure_statement); }
    ;
