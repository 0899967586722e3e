
// The elements of a row, appended in order to the caller's array, which is not
// cleared first: a caller counts the row from where the array ended. An element
// that fails leaves the ones before it in the array.
row_list_element returns [ ENodePtr node ]
    : "null" { node = ENodePtr(new ENode_Null()); }
    | "default" { node = ENodePtr(new ENode_Default()); }
    | node=expr[nullptr, nullptr]
    ;

row_expr [ const smart_ptr<ArrayOfSmartPtrs<ENodePtr>>& row ]
    { ENodePtr element; }
    : #( ROW_EXPR
         ( element=row_list_element { row->AddItem(element); }
         | #( ROW_ELEM_LIST ( element=row_list_element { row->AddItem(element); } )* )
         )
       )
    ;
