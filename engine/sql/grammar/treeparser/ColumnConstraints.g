
// Column constraints onto the column's definition node. UNIQUE, PRIMARY KEY,
// INDEXED, REFERENCES and CHECK become one-column table constraints, appended to the
// statement's list in the order written; a name given to any other constraint is
// read and has no effect.

column_constraint_definition [ const smart_ptr<Node_FieldDef>& field, const smart_ptr<ConstraintList>& constraints ]
    : #( COLUMN_CONSTRAINT_LIST ( column_constraint[field, constraints] )+ )
    ;

column_constraint [ const smart_ptr<Node_FieldDef>& field, const smart_ptr<ConstraintList>& constraints ]
    {
        std::string name;
        smart_ptr<ENode_Const> value;
        smart_ptr<Fld_References_Specification> references;
    }
    : #( COLUMN_CONSTRAINT
         ( name=constraint_name_definition )?
         ( "null"
         | "not" { field->mNotNull = true; }
         | "words" { field->mWords = true; }
         | "compressed" { field->mCompressed = true; }
         | ( "autoincrement" | "auto_increment" | "identity" ) { field->mAutoincrement = true; }
         | value=default_clause { field->mDefaultValue = value; }
         | "unique"
           { constraints->AddItem(make_tbl_constraint_unique(name, OneColumn(*field), kConstraintLevel_Field)); }
         | "indexed"
           { constraints->AddItem(make_tbl_constraint_index(name, OneColumn(*field), kConstraintLevel_Field)); }
         | "primary"
           { constraints->AddItem(make_tbl_constraint_primary(name, OneColumn(*field), kConstraintLevel_Table)); }
         | references=references_specification
           {
               const smart_ptr<Tbl_References_Specification> clause(
                   new Tbl_References_Specification(kConstraintLevel_Field));
               clause->mReferencingColumns = smart_ptr<ColumnName_List>(new ColumnName_List());
               clause->mReferencingColumns->Add(field->mName);
               clause->mReferences = references;
               constraints->AddItem(make_tbl_constraint_reference(name, clause, kConstraintLevel_Field));
           }
         | check_constraint_definition[name, constraints]
         | "method" text:STRING_LITERAL { field->mMethodText = toString(text->getText()); }
         )?
       )
    ;

default_clause returns [ smart_ptr<ENode_Const> value ]
    { ENodePtr constant; }
    : #( "default"
         ( constant=literal { value = AsConstant(constant); }
         | constant=datetime_value_function { value = AsConstant(constant); }
         | "user" { value = smart_ptr<ENode_Const>(new ENode_User()); }
         | "current_user" { value = smart_ptr<ENode_Const>(new ENode_Current_User()); }
         | "session_user" { value = smart_ptr<ENode_Const>(new ENode_Session_User()); }
         | "system_user" { value = smart_ptr<ENode_Const>(new ENode_System_User()); }
         | "null" { value = smart_ptr<ENode_Const>(new ENode_Null()); }
         )
       )
    ;
