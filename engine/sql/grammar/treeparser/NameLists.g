// Name lists into name-list nodes, and column lists and table.column pairs into
// field expressions. Every name is kept as written, duplicates and case included.

column_name_list returns [ smart_ptr<ColumnName_List> list ]
    { list = smart_ptr<ColumnName_List>(new ColumnName_List()); }
    : #( COLUMN_NAME_LIST list_names[*list] )
    ;

table_name_list returns [ smart_ptr<TableName_List> list ]
    { list = smart_ptr<TableName_List>(new TableName_List()); }
    : #( TABLE_NAME_LIST list_names[*list] )
    ;

variable_name_list returns [ smart_ptr<VariableName_List> list ]
    { list = smart_ptr<VariableName_List>(new VariableName_List()); }
    : #( VARIABLE_NAME_LIST list_names[*list] )
    ;

view_name_list returns [ smart_ptr<ViewName_List> list ]
    { list = smart_ptr<ViewName_List>(new ViewName_List()); }
    : #( VIEW_NAME_LIST list_names[*list] )
    ;

// The identifier children of a list node, at least one, added in order.
list_names [ Name_List& list ]
    : ( name:IDENTIFIER { list.Add(name->getText()); } )+
    ;

// Appends one field expression per name after what the array already holds.
column_field_list [ const smart_ptr<ColumnFieldArray>& fields ]
    : #( COLUMN_NAME_LIST
         ( name:IDENTIFIER { fields->AddItem(smart_ptr<ENode_Field>(make_field(name->getText()))); } )+
       )
    ;

table_dot_column returns [ smart_ptr<ENode_Field> field ]
    : #( TABLE_DOT_COLUMN table:IDENTIFIER column:IDENTIFIER )
      { field = make_field(table->getText(), column->getText()); }
    ;

table_dot_column_list returns [ smart_ptr<ColumnFieldArray> fields ]
    {
        fields = smart_ptr<ColumnFieldArray>(new ColumnFieldArray(10, true));
        smart_ptr<ENode_Field> field;
    }
    : #( TABLE_DOT_COLUMN_LIST ( field=table_dot_column { fields->AddItem(field); } )+ )
    ;
