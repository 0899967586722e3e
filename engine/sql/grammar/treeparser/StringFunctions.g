
// The keyword forms of the string functions into their operator nodes: SUBSTRING
// over the string, the start and the length (none without FOR), UPPER and LOWER
// over the operand, TRIM over the source and the set of characters (none when not
// given) with the code of its specification.
string_value_function returns [ ENodePtr node ]
    {
        ENodePtr string, start, length;
        int32_t code = kENode_Trim;
    }
    : #( "substring" string=expr[nullptr, nullptr] start=expr[nullptr, nullptr] ( length=expr[nullptr, nullptr] )? )
      { node = ENodePtr(make_enode(kENode_SubStr, string, start, length)); }
    | #( "upper" string=expr[nullptr, nullptr] ) { node = MakeOperator(kENode_Upper, string); }
    | #( "lower" string=expr[nullptr, nullptr] ) { node = MakeOperator(kENode_Lower, string); }
    | #( "trim" ( code=trim_specification )?
         #( TRIM_ARGS string=expr[nullptr, nullptr] ( start=expr[nullptr, nullptr] )? ) )
      { node = MakeOperator(code, string, start); }
    ;

// BOTH trims both ends, as no specification does.
trim_specification returns [ int32_t code = kENode_Trim ]
    : "leading" { code = kENode_LTrim; }
    | "trailing" { code = kENode_RTrim; }
    | "both" { code = kENode_Trim; }
    ;
