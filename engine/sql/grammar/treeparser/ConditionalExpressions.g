// CASE, IF, NULLIF and COALESCE into their function nodes. The CASE nodes are made
// empty and filled in written order; a walk that fails drops the partly filled
// node with the exception. The form of a CASE is told by its first child: an
// expression for the simple form, WHEN for the searched one.

case_expression returns [ ENodePtr node ]
    {
        ENodePtr first, second;
        smart_ptr<ENodeArray> args;
    }
    : #( "nullif" first=result second=result )
      { node = ENodePtr(new ENode_Func_NullIf(first, second)); }
    | #( "coalesce" { args = smart_ptr<ENodeArray>(new ENodeArray(10, true)); }
         ( first=result { args->AddItem(first); } )+
       )
      { node = ENodePtr(new ENode_Func_Coalesce(args)); }
    | #( "case" ( node=simple_case | node=searched_case ) )
    ;

simple_case returns [ ENodePtr node ]
    {
        const smart_ptr<ENode_Func_SimpleCase> simple(new ENode_Func_SimpleCase());
        ENodePtr operand, otherwise;
    }
    : operand=expr[nullptr, nullptr] { simple->put_Switch(operand); }
      ( simple_when_clause[simple] )+
      ( otherwise=result { simple->put_Else(otherwise); } )?
      { node = simple; }
    ;

searched_case returns [ ENodePtr node ]
    {
        const smart_ptr<ENode_Func_SearchedCase> searched(new ENode_Func_SearchedCase());
        ENodePtr otherwise;
    }
    : ( searched_when_clause[searched] )+
      ( otherwise=result { searched->put_Else(otherwise); } )?
      { node = searched; }
    ;

simple_when_clause [ const smart_ptr<ENode_Func_SimpleCase>& simple ]
    { ENodePtr value, then; }
    : #( "when" value=expr[nullptr, nullptr] { simple->AddWhen(value); }
         then=result { simple->AddThen(then); }
       )
    ;

searched_when_clause [ const smart_ptr<ENode_Func_SearchedCase>& searched ]
    {
        PredPtr condition;
        ENodePtr then;
    }
    : #( "when" condition=search_condition { searched->AddWhen(condition); }
         then=result { searched->AddThen(then); }
       )
    ;

result returns [ ENodePtr node ]
    : node=expr[nullptr, nullptr]
    | "null" { node = ENodePtr(new ENode_Null()); }
    ;

// IF and the three siblings after it.
if_expression returns [ ENodePtr node ]
    {
        PredPtr condition;
        ENodePtr whenTrue, whenFalse;
    }
    : "if" condition=search_condition whenTrue=expr[nullptr, nullptr] whenFalse=expr[nullptr, nullptr]
      { node = ENodePtr(new ENode_Func_If(ENodePtr(condition), whenTrue, whenFalse)); }
    ;
