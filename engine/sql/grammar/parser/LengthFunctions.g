
// The keyword forms of the length and position functions, each the keyword's node
// over its operands' EXPR trees: #(POSITION sought searched), and #(kw e) for
// CHAR_LENGTH, CHARARACTER_LENGTH (which keeps its own type), OCTET_LENGTH and
// BIT_LENGTH. LENGTH and LOCATE are calls by name.

numeric_value_function
    : position_expression
    | length_expression
    ;

length_expression
    : char_length_expression
    | octet_length_expression
    | bit_length_expression
    ;

char_length_expression
    : ( "char_length"^ | "chararacter_length"^ ) LPAREN! expr RPAREN!
    ;

octet_length_expression
    : "octet_length"^ LPAREN! expr RPAREN!
    ;

bit_length_expression
    : "bit_length"^ LPAREN! expr RPAREN!
    ;

position_expression
    : "position"^ LPAREN! expr "in"! expr RPAREN!
    ;
