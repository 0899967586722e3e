
// The table expression: the FROM tree, then the WHERE, GROUP and HAVING trees that
// are written, as siblings in that order, each at most once. HAVING needs no GROUP
// BY. Each returns whether a FROM item read a PIVOT (never while guessing).
table_expression returns [ bool pivot = false ]
    : pivot=from_clause
      ( where_clause | { ExpectNext(kFollow_NoWhere) }? )
      ( group_by_clause | { ExpectNext(kFollow_NoGroupBy) }? )
      ( having_clause | { ExpectNext(kFollow_NoHaving) }? )
    ;

// FROM over one tree per table reference, in written order.
from_clause returns [ bool pivot = false ]
    { bool itemPivot = false; }
    : "from"^ pivot=table_reference[false]
      ( options { greedy = true; } :
        COMMA! itemPivot=table_reference[false] { pivot = pivot || itemPivot; }
      )*
    ;

where_clause
    : "where"^ search_condition
    ;

having_clause
    : "having"^ search_condition
    ;
