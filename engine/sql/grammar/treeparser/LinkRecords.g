
// LINK and UNLINK of records into their statement node. Nothing is looked up here:
// the node resolves the tables, the link and the records when it is prepared and run.
z_link_records returns [ SqlNodePtr node ]
    : #( "link" node=z_link_operands[true] )
    ;

z_unlink_records returns [ SqlNodePtr node ]
    : #( "unlink" node=z_link_operands[false] )
    ;

// The children of either statement's root, from the first operand to the link name.
z_link_operands [ bool link ] returns [ SqlNodePtr node ]
    {
        const smart_ptr<Node_Link_ListOfRecords> first(new Node_Link_ListOfRecords());
        const smart_ptr<Node_Link_ListOfRecords> second(new Node_Link_ListOfRecords());
        bool each = false;
        std::string linkName;
    }
    : z_link_list_of_records[first] table1:IDENTIFIER
      ( "each" { each = true; } | /* no EACH */ )
      z_link_list_of_records[second] table2:IDENTIFIER
      ( "using" name:IDENTIFIER { linkName = name->getText(); } | /* no USING */ )
      {
          const smart_ptr<Node_LinkRecords> made =
              link ? make_link_records(first, table1->getText(), second, table2->getText(), each, linkName)
                   : make_unlink_records(first, table1->getText(), second, table2->getText(), each, linkName);
          node = SqlNodePtr(made.get());
      }
    ;

// The values, in written order, in an array of room 10; or the subquery.
z_link_list_of_records [ const smart_ptr<Node_Link_ListOfRecords>& records ]
    {
        const smart_ptr<ENodeArray> values(new ENodeArray(10, true));
        ENodePtr value;
        QueryPtr query;
    }
    : ( options { greedy = true; } : value=z_link_value { values->AddItem(value); } )+
      { records->AssignArray(values); }
    | query=query_expression { records->AssignSubquery(query); }
    ;

// A record id keeps its literal's value (the parser refused any beyond 32 bits); a
// parameter number beyond 32 bits saturates and so names no bound value.
z_link_value returns [ ENodePtr node ]
    : u:UINT { node = ENodePtr(new ENode_Int(ReadSaturatedInteger(u->getText()))); }
    | b:BINDING { node = ENodePtr(make_node_binding(ReadUIntNumber(b->getText()))); }
    ;
