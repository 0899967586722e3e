// CAST(operand AS data type): #(CAST operand DATA_TYPE), the operand an expression
// or a lone NULL; the parentheses and AS leave no node.

cast_specification
    : "cast"^ LPAREN! cast_operand "as"! cast_target RPAREN!
    ;

cast_operand
    : result
    ;

cast_target
    : data_type
    ;
