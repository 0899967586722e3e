
// A column reference into an unresolved field expression; nothing is looked up
// here. The names go to make_field exactly as written. The link path, the names
// after the arrows in written order, is collected afresh for every reference and
// handed on only when there is one. Inside a CREATE TRIGGER a qualifier that is the
// trigger's NEW (tried first) or OLD alias, in any ASCII case, makes the NEW or OLD
// form.
column_reference returns [ ENodePtr node ]
    { smart_ptr<PathNames> path; }
    : #( COLUMN_REFERENCE
         ( "new" nc:IDENTIFIER { node = ENodePtr(make_field(nc->getText(), true)); }
         | "old" oc:IDENTIFIER { node = ENodePtr(make_field(oc->getText(), false)); }
         | n:IDENTIFIER
           ( /* the name alone */ { node = ENodePtr(make_field(n->getText())); }
           | ( ARROW p:IDENTIFIER { AddPathName(path, p->getText()); } )+
             { node = ENodePtr(make_field(n->getText(), path, true)); }
           | c:IDENTIFIER ( q:IDENTIFIER { AddPathName(path, q->getText()); } )*
             { node = QualifiedColumn(n->getText(), c->getText(), path); }
           )
         )
       )
    ;
