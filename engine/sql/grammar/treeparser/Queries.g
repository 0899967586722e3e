
// Query expressions into query nodes, each made by its factory: set operations over
// both operands (the left one built first), SELECT blocks, VALUES, TABLE, table
// references wrapped as queries, and SHOW. Every walk of a query enters through
// query_expression.
query_expression returns [ QueryPtr query ]
    : #( QUERY_EXPRESSION query=q_expr )
    ;

q_expr returns [ QueryPtr query ]
    {
        QueryPtr left, right;
        bool all = false;
        smart_ptr<Node_Table_NonJoin> reference;
        smart_ptr<QueryRowArray> rows;
    }
    : reference=table_reference { query = make_query_treference(smart_ptr<Node_TableRef>(reference.get())); }
    | query=show_statement
    | #( "union" left=q_expr ( "all" { all = true; } )? right=q_expr )
      { query = make_query_union(left, right, all); }
    | #( "except" left=q_expr ( "all" { all = true; } )? right=q_expr )
      { query = make_query_except(left, right, all); }
    | #( "intersect" left=q_expr ( "all" { all = true; } )? right=q_expr )
      { query = make_query_intersect(left, right, all); }
    | query=query_specification
    | #( "values" { rows = new QueryRowArray(10, true); } table_value_constructor_list[rows] )
      { query = make_query_values(rows); }
    | #( "table" name:IDENTIFIER ) { query = make_query_table(name->getText()); }
    ;

// A SELECT block. The XML output node would be the only child of the element that
// create_xml_element makes; it makes none, so a block has no XML node. A PIVOT_FLAG
// after the table expression sets the block's pivot flag.
query_specification returns [ QueryPtr query ]
    {
        bool all = true;
        bool pivot = false;
        smart_ptr<Node_SelectList> list;
        smart_ptr<Node_TableExpr> from;
        smart_ptr<Name_List> into;
        const XNodePtr xml;
    }
    : #( "select"
         ( all=set_quantifier )?
         list=select_list[xml]
         ( "into" into=variable_name_list )?
         ( from=table_expression ( PIVOT_FLAG { pivot = true; } )? )?
       )
      {
          const smart_ptr<Node_QuerySelect> select = make_query_select(list, from, all, xml, into);
          select->mPivot = pivot;
          query = QueryPtr(select.get());
      }
    ;

// One row array per ROW_EXPR child, appended to `rows` in order.
table_value_constructor_list [ const smart_ptr<QueryRowArray>& rows ]
    { smart_ptr<QueryRow> row; }
    : #( TABLE_VALUE_CONSTRUCTOR
         ( { row = smart_ptr<QueryRow>(new QueryRow(10, true)); } row_expr[row] { rows->AddItem(row); } )*
       )
    ;

// ALL is true, DISTINCT false.
set_quantifier returns [ bool all = true ]
    : "all" { all = true; }
    | "distinct" { all = false; }
    ;
