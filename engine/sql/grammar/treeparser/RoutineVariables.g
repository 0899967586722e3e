
// Local variables and assignments of routine bodies.

// A cursor declaration gives its node; a variable declaration appends its nodes to
// the statement list itself and gives none.
local_declaration [ const StatementArrayPtr& statements ] returns [ SqlNodePtr node ]
    : node=cursor_def
    | variable_declaration[statements]
    ;

// One variable node per name, in written order, appended where the DECLARE stands;
// all of them share the declaration's one type node and one DEFAULT node.
variable_declaration [ const StatementArrayPtr& statements ]
    {
        smart_ptr<ENode_TypeDef> type;
        smart_ptr<ENode_Const> value;
    }
    : #( DECLARE_VARIABLE type=data_type ( value=default_clause )?
         #( VARIABLE_NAME_LIST
            ( name:IDENTIFIER
              {
                  statements->AddItem(
                      smart_ptr<I_SqlNode>(make_variable_declaration(name->getText(), type, value)));
              }
            )+
          )
       )
    ;

// The scalar form over a column reference (the target as an unresolved field
// descriptor) and its value; the list form over the names and the query.
assign_statement returns [ SqlNodePtr node ]
    {
        ENodePtr target, value;
        smart_ptr<VariableName_List> names;
        QueryPtr query;
    }
    : target=column_reference
      ( value=expr[nullptr, nullptr]
      | "null" { value = ENodePtr(new ENode_Null()); }
      )
      {
          const smart_ptr<ENode_Field_Desc> field(dynamic_cast<ENode_Field_Desc*>(target.get()));
          node = SqlNodePtr(make_assign_statement(field, value));
      }
    | names=variable_name_list query=query_expression
      { node = SqlNodePtr(make_assign_cursor(names, query)); }
    ;
