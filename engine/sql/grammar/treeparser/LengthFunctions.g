
// The keyword forms of the length and position functions into their operator
// nodes; both spellings of the character length give the same node.
numeric_value_function returns [ ENodePtr node ]
    { ENodePtr sought, searched, operand; }
    : #( "position" sought=expr[nullptr, nullptr] searched=expr[nullptr, nullptr] )
      { node = MakeOperator(kENode_Locate, sought, searched); }
    | #( "char_length" operand=expr[nullptr, nullptr] ) { node = MakeOperator(kENode_Length, operand); }
    | #( "chararacter_length" operand=expr[nullptr, nullptr] ) { node = MakeOperator(kENode_Length, operand); }
    | #( "octet_length" operand=expr[nullptr, nullptr] ) { node = MakeOperator(kENode_OctetLength, operand); }
    | #( "bit_length" operand=expr[nullptr, nullptr] ) { node = MakeOperator(kENode_BitLength, operand); }
    ;
