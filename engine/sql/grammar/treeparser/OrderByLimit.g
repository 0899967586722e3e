
// The ORDER BY elements in written order. A new element begins at every
// COLUMN_REFERENCE or UINT child.
order_by_clause returns [ smart_ptr<OrderByArray> order ]
    : #( "order" order=sort_specification_list )
    ;

sort_specification_list returns [ smart_ptr<OrderByArray> order ]
    {
        order = smart_ptr<OrderByArray>(new OrderByArray(10, true));
        smart_ptr<Node_Select_OrderBy_Elem> element;
    }
    : ( element=sort_specification { order->AddItem(element); } )*
    ;

// A column as written or a 1-based position in the select list; ascending and
// NULLS LAST unless written otherwise.
sort_specification returns [ smart_ptr<Node_Select_OrderBy_Elem> element ]
    {
        ENodePtr column;
        smart_ptr<ENode_Field_Desc> field;
        EOrder direction = kOrderAscending;
        EOrderNulls nulls = kNullsLast;
    }
    : ( column=column_reference { field = smart_ptr<ENode_Field_Desc>(dynamic_cast<ENode_Field_Desc*>(column.get())); }
      | position:UINT { field = make_field(ReadUIntNumber(position->getText())); }
      )
      ( direction=ordering_specification )?
      ( NULLS_ORDER_FIRST { nulls = kNullsFirst; } )?
      { element = make_order_elem(field, direction, nulls); }
    ;

ordering_specification returns [ EOrder direction = kOrderAscending ]
    : "asc" { direction = kOrderAscending; }
    | "desc" { direction = kOrderDescending; }
    ;

// Sets the row count always and the offset only when the clause writes one: LIMIT a,
// b skips a rows, LIMIT a OFFSET b skips b.
select_limit [ uint32_t& rowCount, uint32_t& offset ]
    : #( "limit" first:UINT
         ( second:UINT
           {
               offset = ReadUIntNumber(first->getText());
               rowCount = ReadUIntNumber(second->getText());
           }
         | "offset" skip:UINT
           {
               rowCount = ReadUIntNumber(first->getText());
               offset = ReadUIntNumber(skip->getText());
           }
         | /* the count alone */ { rowCount = ReadUIntNumber(first->getText()); }
         )
       )
    ;
