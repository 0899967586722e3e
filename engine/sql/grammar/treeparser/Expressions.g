
// The walk of value expressions: EXPR over an operator tree whose leaves are
// primaries. Each operator node is made by make_enode from its code, the left
// operand built first; nothing is folded.
expr returns [ ENodePtr node ]
    : #( EXPR node=mExpr )
    ;

mExpr returns [ ENodePtr node ]
    { ENodePtr left, right; }
    : node=primary
    | #( UNARY_MINUS left=primary ) { node = MakeOperator(kENode_Neg, left); }
    | #( SHIFT_LEFT left=mExpr right=mExpr ) { node = MakeOperator(kENode_ShiftLeft, left, right); }
    | #( SHIFT_RIGHT left=mExpr right=mExpr ) { node = MakeOperator(kENode_ShiftRight, left, right); }
    | #( PLUS left=mExpr right=mExpr ) { node = MakeOperator(kENode_Plus, left, right); }
    | #( MINUS left=mExpr right=mExpr ) { node = MakeOperator(kENode_Minus, left, right); }
    | #( CONCAT left=mExpr right=mExpr ) { node = MakeOperator(kENode_Concat, left, right); }
    | #( ASTERISK left=mExpr right=mExpr ) { node = MakeOperator(kENode_Mult, left, right); }
    | #( SOLIDUS left=mExpr right=mExpr ) { node = MakeOperator(kENode_Div, left, right); }
    | #( PERCENT left=mExpr right=mExpr ) { node = MakeOperator(kENode_Mod, left, right); }
    ;

// The keyword forms of the built-in functions and calls by name join here as their
// rules are written.
primary returns [ ENodePtr node ]
    : node=value_expression_primary
    ;

value_expression_primary returns [ ENodePtr node ]
    { QueryPtr query; ENodePtr truth; }
    : node=expr
    | query=query_expression { node = ENodePtr(new ENode_QExpr(query)); }
    | truth=truth_value { node = TruthAsInteger(*truth); }
    ;

truth_value returns [ ENodePtr node ]
    : "true" { node = ENodePtr(new ENode_Truth_Value(kTruth_True)); }
    | "false" { node = ENodePtr(new ENode_Truth_Value(kTruth_False)); }
    | "unknown" { node = ENodePtr(new ENode_Truth_Value(kTruth_Unknown)); }
    ;
