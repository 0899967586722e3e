// Predicates into predicate nodes. The operands of the row forms are walked into
// three arrays (the tested row; the right row, the lower bound or the IN list; the
// upper bound), which go whole to the row-aware factories: they build the one-value
// predicate when the deciding row has one element, the row predicate otherwise.
// Every node is made after all children of its root have been walked.

comp_op returns [ EPredType code = kPred_None ]
    : LESS { code = kPred_Less; }
    | LESS_EQ { code = kPred_LessEqual; }
    | NE { code = kPred_NotEqual; }
    | NOT_EQ { code = kPred_NotEqual; }
    | GREATER_EQ { code = kPred_GreaterEqual; }
    | GREATER { code = kPred_Greater; }
    | EQ { code = kPred_Equal; }
    | LEFT_OUTER_EQ { code = kPred_StarEqual; }
    | RIGHT_OUTER_EQ { code = kPred_EqualStar; }
    | FULL_OUTER_EQ { code = kPred_StarEqualStar; }
    ;

quantifier returns [ EQuantifier code = kQuant_All ]
    : "some" { code = kQuant_Some; }
    | "any" { code = kQuant_Any; }
    | "all" { code = kQuant_All; }
    ;

// Rows of one comparison or BETWEEN must be of one length (CheckSameLength); the IN
// list is as long as the values it lists. OVERLAPS takes rows of two elements only.
boolean_primary returns [ PredPtr node ]
    {
        const smart_ptr<ENodeArray> first(new ENodeArray(10, true));
        const smart_ptr<ENodeArray> second(new ENodeArray(10, true));
        smart_ptr<ENodeArray> third;
        EPredType code = kPred_None;
        EQuantifier quant = kQuant_All;
        EMatch kind = kMatch_Simple;
        QueryPtr query;
        ENodePtr value, pattern, escape;
        bool isNot = false;
        bool isUnique = false;
    }
    : #( COMPARE code=comp_op row_expr[first]
         ( row_expr[second]
           {
               CheckSameLength(*first, *second);
               node = PredPtr(make_enode_pred_cmp(first, second, code));
           }
         | quant=quantifier query=query_expression
           { node = PredPtr(make_enode_pred_cmp_quant(first, query, code, quant)); }
         )
       )
    | value=expr[nullptr, nullptr] { node = PredPtr(make_enode_pred_expr(value)); }
    | node=search_condition
    | #( REGEX value=expr[nullptr, nullptr] ( "not" { isNot = true; } )? pattern=expr[nullptr, nullptr] )
      { node = PredPtr(new ENode_Pred_RegEx(value, pattern, isNot)); }
    | #( "in" row_expr[first] ( "not" { isNot = true; } )?
         #( IN_PREDICATE
            ( ( value=expr[nullptr, nullptr] { second->AddItem(value); } )+
              { node = PredPtr(make_enode_pred_in(first, second, isNot)); }
            | query=query_expression
              { node = PredPtr(make_enode_pred_in(first, query, isNot)); }
            )
          )
       )
    | #( "null" row_expr[first] ( "not" { isNot = true; } )? )
      { node = PredPtr(make_enode_pred_isnull(first, isNot)); }
    | "false" { node = PredPtr(new ENode_Truth_Value(kTruth_False)); }
    | #( "exists" query=query_expression ) { node = PredPtr(new ENode_Pred_Exists(query)); }
    | #( "unique" query=query_expression ) { node = PredPtr(new ENode_Pred_Unique(query)); }
    | #( "overlaps" row_expr[first] row_expr[second] ) { node = PredPtr(new ENode_Pred_Overlaps(first, second)); }
    | #( "match" row_expr[first]
         ( "unique" { isUnique = true; } )?
         ( "full" { kind = kMatch_Full; } | "partial" { kind = kMatch_Partial; } )?
         query=query_expression
       )
      { node = PredPtr(make_enode_pred_match(first, query, isUnique, kind)); }
    | #( "between" row_expr[first] ( "not" { isNot = true; } )? row_expr[second]
         { third = new ENodeArray(10, true); } row_expr[third]
       )
      {
          CheckSameLength(*first, *second);
          CheckSameLength(*first, *third);
          node = PredPtr(make_enode_pred_between(first, second, third, isNot));
      }
    | #( "like" value=expr[nullptr, nullptr] ( "not" { isNot = true; } )? pattern=expr[nullptr, nullptr]
         ( escape=expr[nullptr, nullptr] )?
       )
      { node = PredPtr(new ENode_Pred_Like(value, pattern, escape, isNot)); }
    ;
