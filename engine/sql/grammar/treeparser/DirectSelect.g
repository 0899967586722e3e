
// The SELECT statement: its query, then the ORDER BY elements (null without ORDER
// BY) and the LIMIT numbers, all rows from the first without LIMIT.
direct_select_statement_multiple_rows returns [ SqlNodePtr node ]
    {
        QueryPtr query;
        smart_ptr<OrderByArray> order;
        uint32_t rowCount = SqlEnvironment::kNoLimit;
        uint32_t offset = 0;
    }
    : query=query_expression
      ( order=order_by_clause )?
      ( select_limit[rowCount, offset] )?
      { node = SqlNodePtr(make_select(query, order, rowCount, offset).get()); }
    ;

with_common_table_expression returns [ SqlNodePtr node ]
    { smart_ptr<Node_QueryWith> with; }
    : #( "with" with=common_table_expression )
      { node = SqlNodePtr(with.get()); }
    ;

// Given the name's node: the name, the columns, the defining query and the SELECT
// statement that reads it.
common_table_expression returns [ smart_ptr<Node_QueryWith> with ]
    {
        smart_ptr<ColumnName_List> columns;
        QueryPtr query;
        SqlNodePtr statement;
    }
    : name:IDENTIFIER columns=column_name_list query=query_expression
      statement=direct_select_statement_multiple_rows
      { with = make_query_with(name->getText(), columns, query, statement); }
    ;
