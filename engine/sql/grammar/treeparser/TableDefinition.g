
// CREATE TABLE into Node_TabledDef, or Node_TabledDef_FromSelect for the AS form.
// Both lists are made here for every statement; the AS form leaves them unused.
table_definition returns [ SqlNodePtr node ]
    {
        const smart_ptr<FieldDefList> fields(new FieldDefList(10, true));
        const smart_ptr<ConstraintList> constraints(new ConstraintList(10, true));
        ETmpLocation location = kTmpLocation_None;
        bool ram = false;
        bool system = false;
        bool ifNotExists = false;
        Node_TabledDef::EOnCommit onCommit = Node_TabledDef::kOnCommit_None;
        SqlNodePtr query;
    }
    : #( "create"
         ( "global" "temporary" { location = kTmpLocation_Global; }
         | "local" "temporary" { location = kTmpLocation_Local; }
         | "temporary" { location = kTmpLocation_Local; }
         )?
         ( "ram" { ram = true; } | "system" { system = true; } )?
         ( "exists" { ifNotExists = true; } )?
         name:IDENTIFIER
         ( table_element_list[fields, constraints]
           ( "delete" { onCommit = Node_TabledDef::kOnCommit_DeleteRows; }
           | "preserve" { onCommit = Node_TabledDef::kOnCommit_PreserveRows; }
           )?
           {
               node = SqlNodePtr(new Node_TabledDef(name->getText(), location, ram, system, fields, constraints,
                                                    onCommit, ifNotExists));
           }
         | query=direct_select_statement_multiple_rows
           { node = SqlNodePtr(new Node_TabledDef_FromSelect(name->getText(), location, ram, ifNotExists, query)); }
         )
       )
    ;

table_element_list [ const smart_ptr<FieldDefList>& fields, const smart_ptr<ConstraintList>& constraints ]
    : #( TBL_ELEM_LIST ( table_element[fields, constraints] )+ )
    ;

table_element [ const smart_ptr<FieldDefList>& fields, const smart_ptr<ConstraintList>& constraints ]
    { smart_ptr<Node_FieldDef> field; }
    : field=column_definition[constraints] { fields->AddItem(field); }
    | table_constraint_definition[constraints]
    ;

// The name is the statement's UTF-8 text.
column_definition [ const smart_ptr<ConstraintList>& constraints ] returns [ smart_ptr<Node_FieldDef> field ]
    {
        field = smart_ptr<Node_FieldDef>(new Node_FieldDef());
        smart_ptr<ENode_TypeDef> type;
    }
    : #( COLUMN_DEF
         name:IDENTIFIER { field->mName = toString(name->getText()); }
         type=data_type { field->mType = type; }
         ( column_constraint_definition[field, constraints] )?
       )
    ;
