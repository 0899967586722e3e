// CASE, IF, NULLIF and COALESCE. THEN, ELSE, END, the parentheses and the commas
// leave no node:
//
//   searched CASE  #(CASE #(WHEN condition result)+ [result])
//   simple CASE    #(CASE EXPR #(WHEN EXPR result)+ [result])
//   NULLIF         #(NULLIF result result)
//   COALESCE       #(COALESCE result+)
//   IF             four siblings: IF (no children), the condition, EXPR, EXPR
//
// A result is an expression or a lone NULL: a THEN or ELSE result, or an argument
// of NULLIF or COALESCE; NULL is accepted nowhere else here. An
// IF keeps no subtree of its own, so an operator over it takes the four siblings
// as the first of its operands.

case_expression
    : case_abbreviation
    | case_specification
    ;

case_abbreviation
    : "nullif"^ LPAREN! result COMMA! result RPAREN!
    | "coalesce"^ LPAREN! result ( COMMA! result )* RPAREN!
    ;

// The first END closes the innermost open CASE.
case_specification
    : "case"^ ( searched_case | simple_case ) "end"!
    ;

simple_case
    : case_operand ( simple_when_clause )+ ( else_clause )?
    ;

searched_case
    : ( searched_when_clause )+ ( else_clause )?
    ;

case_operand
    : expr
    ;

simple_when_clause
    : "when"^ when_operand "then"! result
    ;

when_operand
    : expr
    ;

searched_when_clause
    : "when"^ search_condition "then"! result
    ;

else_clause
    : "else"! result
    ;

result
    : expr
    | "null"
    ;

if_expression
    : "if" LPAREN! search_condition COMMA! expr COMMA! expr RPAREN!
    ;
