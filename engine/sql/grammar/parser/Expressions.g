
// Value expressions: three binary levels and one optional sign, loosest first:
// '<<' '>>', then '+' '-' '||', then '*' '/' '%', then a sign before a primary. Each
// level groups from the left, so a - b - c builds #('-' #('-' a b) c), and the whole
// expression stands under one EXPR node. Nothing is folded: -5 stays a UNARY_MINUS
// over the unsigned 5.
expr
    { TrialMemo memo(*this, kTrial_Expr); NestingGuard nesting(*this); }
    : expr2 ( ( SHIFT_LEFT^ | SHIFT_RIGHT^ ) expr2 )*
      { #expr = #(#[EXPR, "EXPR"], #expr); }
    ;

expr2
    : term ( ( PLUS^ | MINUS^ | CONCAT^ ) term )*
    ;

term
    : factor ( ( ASTERISK^ | SOLIDUS^ | PERCENT^ ) factor )*
    ;

// At most one sign: '+' leaves no trace, '-' becomes UNARY_MINUS with the text "-".
factor
    : ( PLUS! )? primary
    | m:MINUS^ { #m->setType(UNARY_MINUS); } primary
    ;

// The keyword forms of the built-in functions and the XML value functions go by
// their first token; a name, or
// LEFT, RIGHT, NOT or REPLACE, followed by '(' is a call by name; every other
// operand is a value_expression_primary.
primary
    : numeric_value_function
    | string_value_function
    | xml_value_function
    | ( function_name LPAREN )=> zelkova_func
    | value_expression_primary
    | case_expression
    | if_expression
    | cast_specification
    ;

// '(' before a name, '(' or a query keyword first tries a whole subquery; only when
// that trial fails is the text a parenthesised expression, whose tree is the inner
// EXPR. So (price) is a query over the table price, (price + 0) an expression.
value_expression_primary
    : column_reference
    | unsigned_value_specification
    | set_function_specification
    | ( subquery )=> subquery
    | LPAREN! expr RPAREN!
    | truth_value
    ;

truth_value
    : "true"
    | "false"
    | "unknown"
    ;
