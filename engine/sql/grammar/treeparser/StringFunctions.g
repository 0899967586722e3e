
// The keyword forms of the string functions into their operator nodes: SUBSTRING
// over the string, the start and the length, UPPER and LOWER over the operand, TRIM
// over the source and the set of characters (none when not given) with the code of
// its LEADING, TRAILING or BOTH side.
//
// Without FOR the substring node gets no length operand at all: the three-operand
// factory would stand a NULL leaf in for the missing length, and a NULL length makes
// every substring NULL.
string_value_function returns [ ENodePtr node ]
    {
        ENodePtr string, start, length;
        int32_t code = kENode_Trim;
    }
    : #( "substring" string=expr[nullptr, nullptr] start=expr[nullptr, nullptr] ( length=expr[nullptr, nullptr] )? )
      {
          node = length ? ENodePtr(make_enode(kENode_SubStr, string, start, length))
                        : ENodePtr(new ENode_Func_SubStr(string, start));
      }
    | #( "upper" string=expr[nullptr, nullptr] ) { node = MakeOperator(kENode_Upper, string); }
    | #( "lower" string=expr[nullptr, nullptr] ) { node = MakeOperator(kENode_Lower, string); }
    | #( "trim" ( code=trim_specification )?
         #( TRIM_ARGS string=expr[nullptr, nullptr] ( start=expr[nullptr, nullptr] )? ) )
      { node = MakeOperator(code, string, start); }
    ;

// BOTH trims both ends, as leaving the side out does.
trim_specification returns [ int32_t code = kENode_Trim ]
    : "leading" { code = kENode_LTrim; }
    | "trailing" { code = kENode_RTrim; }
    | "both" { code = kENode_Trim; }
    ;
