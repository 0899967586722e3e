
// ALTER TABLE and DROP TABLE into their statement nodes. Names travel as the UTF-8
// text of the statement; without CASCADE or RESTRICT the behaviour is CASCADE (0).
// Every action gets lists of its own for the column definitions and for the
// constraints that they and the table constraints add.

alter_table_statement returns [ SqlNodePtr node ]
    {
        const smart_ptr<AlterActionList> actions(new AlterActionList(10, true));
        smart_ptr<Node_AlterAction> action;
    }
    : #( "alter" name:IDENTIFIER ( action=alter_table_action { actions->AddItem(action); } )+ )
      { node = make_alter_table(name->getText(), actions); }
    ;

alter_table_action returns [ smart_ptr<Node_AlterAction> action ]
    {
        const smart_ptr<FieldDefList> fields(new FieldDefList(10, true));
        const smart_ptr<ConstraintList> constraints(new ConstraintList(10, true));
        smart_ptr<Node_FieldDef> field;
        EDropBehavior behavior = kDrop_Cascade;
        std::string constraintName;
    }
    : #( "alter" column:IDENTIFIER action=alter_column_action[make_field(column->getText())] )
    | #( "add"
         ( ( field=column_definition[constraints] { fields->AddItem(field); } )+
           { action = make_alter_addcolumns(fields, constraints); }
         | ( table_constraint_definition[constraints] )+
           { action = make_alter_addconstraint(constraints); }
         )
       )
    | #( "drop"
         ( dropped:IDENTIFIER ( behavior=drop_behavior )?
           { action = make_alter_dropcolumn(make_field(dropped->getText()), behavior); }
         | constraintName=constraint_name_definition
           { action = make_alter_dropconstraint(constraintName); }
         | "index" indexName:IDENTIFIER
           { action = make_alter_dropindex(indexName->getText()); }
         | "primary"
           { action = make_alter_dropprimary(); }
         )
       )
    | #( "change" oldName:IDENTIFIER field=column_definition[constraints] )
      { action = make_alter_change(oldName->getText(), field, constraints); }
    | #( "modify" field=column_definition[constraints] )
      { action = make_alter_modify(field, constraints); }
    | #( "rename" newName:IDENTIFIER )
      { action = make_alter_rename(newName->getText()); }
    ;

alter_column_action [ const smart_ptr<ENode_Field_Desc>& column ] returns [ smart_ptr<Node_AlterAction> action ]
    : action=set_column_default_clause[column]
    | action=drop_column_default_clause[column]
    ;

set_column_default_clause [ const smart_ptr<ENode_Field_Desc>& column ]
    returns [ smart_ptr<Node_AlterAction> action ]
    { smart_ptr<ENode_Const> value; }
    : #( "set" value=default_clause )
      { action = make_alter_setdefault(column, value); }
    ;

drop_column_default_clause [ const smart_ptr<ENode_Field_Desc>& column ]
    returns [ smart_ptr<Node_AlterAction> action ]
    : "drop"
      { action = make_alter_dropdefault(column); }
    ;

drop_table_statement returns [ SqlNodePtr node ]
    {
        bool ifExists = false;
        EDropBehavior behavior = kDrop_Cascade;
    }
    : #( "drop" ( "exists" { ifExists = true; } )? name:IDENTIFIER ( behavior=drop_behavior )? )
      { node = make_drop_table(name->getText(), behavior, ifExists); }
    ;
