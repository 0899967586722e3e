
// The names of a COLUMN_NAME_LIST in written order.
column_name_list returns [ smart_ptr<ColumnName_List> names ]
    { names = smart_ptr<ColumnName_List>(new ColumnName_List()); }
    : #( COLUMN_NAME_LIST ( name:IDENTIFIER { names->Add(name->getText().c_str()); } )* )
    ;

// One unresolved column reference per name, appended in written order.
column_field_list [ const smart_ptr<FieldArray>& fields ]
    : #( COLUMN_NAME_LIST
         ( name:IDENTIFIER { fields->AddItem(smart_ptr<ENode_Field>(make_field(name->getText()).get())); } )*
       )
    ;

variable_name_list returns [ smart_ptr<Name_List> names ]
    { names = smart_ptr<Name_List>(new VariableName_List()); }
    : #( VARIABLE_NAME_LIST ( name:IDENTIFIER { names->Add(name->getText().c_str()); } )* )
    ;
