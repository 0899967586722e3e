
// INSERT into its statement node. Nothing is looked up here: the node resolves the
// table and the columns and checks the query's width when it is prepared.
insert_statement returns [ SqlNodePtr node ]
    { smart_ptr<Node_Insert_Action> source; }
    : #( INSERT_INTO_TABLE table:IDENTIFIER source=insert_columns_and_source )
      { node = SqlNodePtr(make_insert(table->getText(), source)); }
    ;

// The column list becomes one unresolved column reference per name, in written order.
insert_columns_and_source returns [ smart_ptr<Node_Insert_Action> source ]
    {
        QueryPtr query;
        const smart_ptr<ColumnFieldArray> fields(new ColumnFieldArray(10, true));
    }
    : query=query_expression { source = smart_ptr<Node_Insert_Action>(make_insert_source(query)); }
    | "default" { source = smart_ptr<Node_Insert_Action>(make_insert_default()); }
    | column_field_list[fields] query=query_expression
      {
          const smart_ptr<ENodeArray> columns(new ENodeArray(10, true));
          for (uint32_t i = 1; i <= fields->get_Count(); ++i)
              columns->AddItem(ENodePtr(fields->get_ItemAt(i).get()));
          source = smart_ptr<Node_Insert_Action>(make_insert_columns_source(columns, query));
      }
    ;
