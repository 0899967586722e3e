
// ORDER BY: the ORDER node over its sort keys, flat. Each one gives its
// key (a COLUMN_REFERENCE tree or a UINT position), then its ASC or DESC node when
// written, then a NULLS_ORDER_FIRST node for NULLS FIRST; NULLS LAST leaves no node.
// BY and the commas leave none either.
order_by_clause
    : "order"^ "by"! sort_specification_list
    ;

sort_specification_list
    : sort_specification ( options { greedy = true; } : COMMA! sort_specification )*
    ;

// The direction, when written, comes before the nulls order.
sort_specification
    : sort_key ( ordering_specification )? ( null_order )?
    ;

// A column or a position in the select list; no expression.
sort_key
    : column_reference
    | UINT
    ;

ordering_specification
    : "asc"
    | "desc"
    ;

// NULLS and then FIRST or LAST, as keywords or as names in any case; any other word
// is a mismatched token that expects an identifier (ReadNullsOrder, which runs in
// trial parses too).
null_order!
    { bool first = false; }
    : "nulls" { ReadNullsOrder(first) }?
      { if (first) #null_order = #[NULLS_ORDER_FIRST, "NULLS_ORDER_FIRST"]; }
    ;

// LIMIT n, LIMIT offset ',' n or LIMIT n OFFSET m: the LIMIT node over the numbers'
// UINT nodes, with the OFFSET node between them in the third form. Nothing but ';'
// or the end may follow.
select_limit
    : "limit"^ UINT ( COMMA! UINT | "offset" UINT )?
    ;
