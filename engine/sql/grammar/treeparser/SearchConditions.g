// Search conditions into one predicate node. A level over a single operand gives
// that operand's node itself; a chain of two or more terms or factors gives one OR or
// AND node over all of them in written order, never nested binary nodes. A nested
// parenthesised condition stays a node of its own: (a OR b) OR c is an OR whose first
// child is an OR. The negation of IS NOT applies to the truth value, never to the
// tested predicate.

search_condition returns [ PredPtr node ]
    {
        smart_ptr<ENodeArray> terms;
        PredPtr term;
    }
    : #( SEARCH_CONDITION term=boolean_term { node = term; }
         ( term=boolean_term { ChainOperand(terms, node, term); } )*
       )
      { if (terms) node = PredPtr(new ENode_Pred_Or(terms)); }
    ;

boolean_term returns [ PredPtr node ]
    {
        smart_ptr<ENodeArray> factors;
        PredPtr factor;
    }
    : #( PRED_BOOL_TERM factor=boolean_factor { node = factor; }
         ( factor=boolean_factor { ChainOperand(factors, node, factor); } )*
       )
      { if (factors) node = PredPtr(new ENode_Pred_And(factors)); }
    ;

boolean_factor returns [ PredPtr node ]
    : #( PRED_BOOL_FACTOR
         ( node=boolean_test
         | "not" node=boolean_test { node = PredPtr(new ENode_Pred_Not(node)); }
         )
       )
    ;

boolean_test returns [ PredPtr node ]
    { PredPtr truth; }
    : #( PRED_BOOL_TEST node=boolean_primary
         ( "is"
           ( "not" truth=truth_value { truth = PredPtr(new ENode_Pred_Not(truth)); }
           | truth=truth_value
           )
           { node = PredPtr(new ENode_Pred_Test(node, truth)); }
         )?
       )
    ;
