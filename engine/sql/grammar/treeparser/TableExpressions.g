
// A table expression into one node over the FROM items and the clauses written, null
// for each clause left out. It stops before the SELECT block's PIVOT_FLAG.
table_expression returns [ smart_ptr<Node_TableExpr> node ]
    {
        smart_ptr<TableRefArray> from;
        PredPtr where, having;
        smart_ptr<ENodeArray> groupBy;
    }
    : from=from_clause ( where=where_clause )? ( groupBy=group_by_clause )? ( having=having_clause )?
      { node = make_table_expr(from, where, groupBy, having); }
    ;

from_clause returns [ smart_ptr<TableRefArray> references ]
    {
        references = smart_ptr<TableRefArray>(new TableRefArray(10, true));
        smart_ptr<Node_Table_NonJoin> reference;
    }
    : #( "from"
         ( reference=table_reference { references->AddItem(smart_ptr<Node_TableRef>(reference.get())); } )*
       )
    ;

where_clause returns [ PredPtr condition ]
    : #( "where" condition=search_condition )
    ;

having_clause returns [ PredPtr condition ]
    : #( "having" condition=search_condition )
    ;
