
// Table references into Node_Table_NonJoin nodes: a named or derived table as it is,
// a join or a PIVOT wrapped as a derived table with an empty alias over the query
// that holds it. Each join has two operands and one clause; a PIVOT has the
// pivoted reference, the aggregate, the FOR column, the IN list and its alias.
//
// NATURAL is refused: no column matching is defined for it, and a join without a
// clause must never reach the join's preparation.
table_reference returns [ smart_ptr<Node_Table_NonJoin> reference ]
    {
        const smart_ptr<JoinOperandArray> operands(new JoinOperandArray(10, true));
        const smart_ptr<JoinSpecArray> clauses(new JoinSpecArray(10, true));
        smart_ptr<Node_Table_NonJoin> operand;
        PredPtr condition;
        EJoinType type = kJoin_Inner;
        ENodePtr aggregate;
        smart_ptr<ColumnName_List> values;
    }
    : reference=non_join_table
    | #( "join"
         operand=table_reference { operands->AddItem(operand); }
         operand=table_reference { operands->AddItem(operand); }
         condition=join_specification[operands]
         ( "natural" { RefuseNaturalJoin(); } )?
         ( type=join_type )?
       )
      {
          clauses->AddItem(make_table_join_spec(false, type, condition));
          reference = make_table_nonjoin(make_query_treference(make_table_join(operands, clauses)),
                                         std::string());
      }
    | #( "pivot"
         operand=table_reference
         aggregate=set_function_specification
         column:IDENTIFIER
         values=column_name_list
         alias:IDENTIFIER
       )
      {
          reference = make_table_nonjoin(
              make_query_treference(make_table_pivot(operand, aggregate, column->getText(), values, alias->getText())),
              std::string());
      }
    ;

// The alias is the identifier after the name or the query, empty when none.
non_join_table returns [ smart_ptr<Node_Table_NonJoin> reference ]
    { QueryPtr query; std::string alias; }
    : #( NON_JOIN_TABLE
         ( query=query_expression ( correlation:IDENTIFIER { alias = correlation->getText(); } )?
           { reference = make_table_nonjoin(query, alias); }
         | name:IDENTIFIER ( tableAlias:IDENTIFIER { alias = tableAlias->getText(); } )?
           { reference = make_table_nonjoin(name->getText(), alias); }
         )
       )
    ;

join_type returns [ EJoinType type = kJoin_Inner ]
    : "left" { type = kJoin_LeftOuter; }
    | "right" { type = kJoin_RightOuter; }
    | "full" { type = kJoin_FullOuter; }
    | "inner" { type = kJoin_Inner; }
    ;

// The join's condition. Without ON or USING the join goes through the one link
// between the operands; USING gives the equality of its one column.
join_specification [ const smart_ptr<JoinOperandArray>& operands ] returns [ PredPtr condition ]
    { const smart_ptr<FieldArray> fields(new FieldArray(10, true)); }
    : #( "on"
         ( condition=search_condition
         | link:IDENTIFIER { condition = make_table_on_using_link(operands, link->getText()); }
         )
       )
    | #( "using" column_field_list[fields] )
      { condition = make_table_join_pred_for_spec(operands, fields); }
    | /* no clause */ { condition = make_table_on_using_link(operands, std::string()); }
    ;
