
// The select list into its element array, in written order. An expression element
// whose expression is an XML function has already put its own elements in the array
// and adds none.
select_list [ const XNodePtr& xml ] returns [ smart_ptr<Node_SelectList> list ]
    { const SelectListPtr elements(new SelectElementArray(10, true)); }
    : #( SELECT_LIST ( select_sublist[elements, xml] )* )
      { list = make_selectlist(elements); }
    ;

select_sublist [ const SelectListPtr& elements, const XNodePtr& xml ]
    { ENodePtr value; std::string alias; }
    : #( SELECT_ELEM_LIST
         ( value=expr[elements, xml] ( alias=select_alias )?
           {
               if (value)
                   elements->AddItem(make_selectlist_elem_expr(value, alias));
           }
         | table:IDENTIFIER
           ( ASTERISK { elements->AddItem(make_selectlist_elem_tablestar(table->getText())); }
           | DOUBLE_ASTERISK { elements->AddItem(make_selectlist_elem_tabledoublestar(table->getText())); }
           )
         | ASTERISK { elements->AddItem(make_selectlist_elem_star()); }
         | DOUBLE_ASTERISK { elements->AddItem(make_selectlist_elem_doublestar()); }
         | "null" ( alias=select_alias )? { elements->AddItem(make_selectlist_elem_null(alias)); }
         )
       )
    ;

select_alias returns [ std::string alias ]
    : text:CONST_STR { alias = text->getText(); }
    | name:IDENTIFIER { alias = name->getText(); }
    ;
