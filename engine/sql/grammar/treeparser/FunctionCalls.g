
// A call by name into the node that make_func finds for the name as written: a
// built-in function first, else one of the database's own functions when the walk
// works for a database. Its errors (unknown name, argument counts) leave the walk
// unchanged.
zelkova_func returns [ ENodePtr node ]
    {
        const smart_ptr<ENodeArray> arguments(new ENodeArray(10, true));
        ENodePtr argument;
    }
    : #( FUNC name:IDENTIFIER ( argument=expr[nullptr, nullptr] { arguments->AddItem(argument); } )* )
      {
          node = ENodePtr(make_func(name->getText().c_str(), arguments, smart_ptr<I_DatabaseEx>(mDatabase)).get());
      }
    ;
