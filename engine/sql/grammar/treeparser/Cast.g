// CAST into a node that converts the operand's value to the target type for each
// record, so that the value and the result type are those of the type written.

cast_specification returns [ ENodePtr node ]
    {
        ENodePtr operand;
        smart_ptr<ENode_TypeDef> target;
    }
    : #( "cast" operand=cast_operand target=cast_target )
      { node = ENodePtr(new ENode_Func_Cast(operand, target)); }
    ;

// An expression, or NULL as a NULL constant.
cast_operand returns [ ENodePtr node ]
    : node=result
    ;

cast_target returns [ smart_ptr<ENode_TypeDef> definition ]
    : definition=data_type
    ;
