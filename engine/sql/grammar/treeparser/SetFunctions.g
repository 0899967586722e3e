
// Aggregate calls into aggregate nodes through their factories. The quantifier flag
// is true for ALL or none written and false for DISTINCT; the factories turn it into
// the node's DISTINCT flag. COUNT(*), CORR, COVAR and the bitwise aggregates have no
// DISTINCT form. XMLAGG yields no node.
set_function_specification returns [ ENodePtr node ]
    {
        ENodePtr argument, second;
        bool all = true;
    }
    : #( "count"
         ( ASTERISK { node = ENodePtr(make_enodeAgr(kAgr_CountStar, ENodePtr(), false)); }
         | quantified_argument[argument, all] { node = ENodePtr(make_enodeAgr(kAgr_Count, argument, all)); }
         )
       )
    | #( "avg" quantified_argument[argument, all] ) { node = ENodePtr(make_enodeAgr(kAgr_Avg, argument, all)); }
    | #( "max" quantified_argument[argument, all] ) { node = ENodePtr(make_enodeAgr(kAgr_Max, argument, all)); }
    | #( "min" quantified_argument[argument, all] ) { node = ENodePtr(make_enodeAgr(kAgr_Min, argument, all)); }
    | #( "sum" quantified_argument[argument, all] ) { node = ENodePtr(make_enodeAgr(kAgr_Sum, argument, all)); }
    | #( "std" quantified_argument[argument, all] ) { node = ENodePtr(make_enodeAgr(kAgr_StdDev, argument, all)); }
    | #( "stddev" quantified_argument[argument, all] )
      { node = ENodePtr(make_enodeAgr(kAgr_StdDev, argument, all)); }
    | #( "stddev_pop" quantified_argument[argument, all] )
      { node = ENodePtr(make_enodeAgrStdDev_Pop(kAgr_StdDev, argument, all)); }
    | #( "corr" argument=expr[nullptr, nullptr] second=expr[nullptr, nullptr] )
      { node = ENodePtr(make_enodeAgr(kAgr_Corr, argument, second, false)); }
    | #( "covar" argument=expr[nullptr, nullptr] second=expr[nullptr, nullptr] )
      { node = ENodePtr(make_enodeAgr(kAgr_Covar, argument, second, false)); }
    | #( "bit_and" argument=expr[nullptr, nullptr] ) { node = ENodePtr(make_enodeAgr(kAgr_BitAnd, argument, true)); }
    | #( "bit_or" argument=expr[nullptr, nullptr] ) { node = ENodePtr(make_enodeAgr(kAgr_BitOr, argument, true)); }
    | #( "bit_xor" argument=expr[nullptr, nullptr] ) { node = ENodePtr(make_enodeAgr(kAgr_BitXor, argument, true)); }
    | xml_aggregate
    ;

// [ALL | DISTINCT] and the argument of a one-argument aggregate.
quantified_argument [ ENodePtr& argument, bool& all ]
    : ( all=set_quantifier )? argument=expr[nullptr, nullptr]
    ;
