
// The walk of value expressions: EXPR over an operator tree whose leaves are
// primaries. Each operator node is made by make_enode from its code, the left
// operand built first; nothing is folded.
//
// The select list being built and its XML output node travel down to the XML value
// functions, which add their columns there; they reach them only when the operand
// is the whole expression (directly under EXPR). Below a sign or an operator, and
// inside parentheses, both are null. Every caller but the select-list item rule of
// queries passes null for both.
//
// An XML value function yields no node. That is its whole effect directly under a
// select-list item; anywhere else a value is needed (an operand, or no select list
// handed down), and RequireValue refuses it.
expr [ const SelectListPtr& selectList, const XNodePtr& xml ] returns [ ENodePtr node ]
    : #( EXPR node=mExpr[selectList, xml] )
    ;

mExpr [ const SelectListPtr& selectList, const XNodePtr& xml ] returns [ ENodePtr node ]
    { ENodePtr left, right; }
    : node=primary[selectList, xml]
      {
          if (!selectList)
              RequireValue(node);
      }
    | #( UNARY_MINUS left=primary[nullptr, nullptr] )
      {
          RequireValue(left);
          node = MakeOperator(kENode_Neg, left);
      }
    | #( SHIFT_LEFT left=mExpr[nullptr, nullptr] right=mExpr[nullptr, nullptr] )
      { node = MakeOperator(kENode_ShiftLeft, left, right); }
    | #( SHIFT_RIGHT left=mExpr[nullptr, nullptr] right=mExpr[nullptr, nullptr] )
      { node = MakeOperator(kENode_ShiftRight, left, right); }
    | #( PLUS left=mExpr[nullptr, nullptr] right=mExpr[nullptr, nullptr] )
      { node = MakeOperator(kENode_Plus, left, right); }
    | #( MINUS left=mExpr[nullptr, nullptr] right=mExpr[nullptr, nullptr] )
      { node = MakeOperator(kENode_Minus, left, right); }
    | #( CONCAT left=mExpr[nullptr, nullptr] right=mExpr[nullptr, nullptr] )
      { node = MakeOperator(kENode_Concat, left, right); }
    | #( ASTERISK left=mExpr[nullptr, nullptr] right=mExpr[nullptr, nullptr] )
      { node = MakeOperator(kENode_Mult, left, right); }
    | #( SOLIDUS left=mExpr[nullptr, nullptr] right=mExpr[nullptr, nullptr] )
      { node = MakeOperator(kENode_Div, left, right); }
    | #( PERCENT left=mExpr[nullptr, nullptr] right=mExpr[nullptr, nullptr] )
      { node = MakeOperator(kENode_Mod, left, right); }
    ;

// Only xml_value_function takes the select list and the XML node; every other
// branch drops them. It leaves the node null.
primary [ const SelectListPtr& selectList, const XNodePtr& xml ]
    returns [ ENodePtr node ]
    : node=value_expression_primary
    | xml_value_function[selectList, xml]
    | node=zelkova_func
    | node=numeric_value_function
    | node=string_value_function
    | node=case_expression
    | node=if_expression
    | node=cast_specification
    ;

value_expression_primary returns [ ENodePtr node ]
    { QueryPtr query; PredPtr truth; }
    : node=unsigned_value_specification
    | node=column_reference
    | node=set_function_specification
    | node=expr[nullptr, nullptr]
    | query=query_expression { node = ENodePtr(new ENode_QExpr(query)); }
    | truth=truth_value { node = TruthAsInteger(*truth); }
    ;

truth_value returns [ PredPtr node ]
    : "true" { node = PredPtr(new ENode_Truth_Value(kTruth_True)); }
    | "false" { node = PredPtr(new ENode_Truth_Value(kTruth_False)); }
    | "unknown" { node = PredPtr(new ENode_Truth_Value(kTruth_Unknown)); }
    ;
