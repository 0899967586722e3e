
// The walks of the stored-routine statements. A routine's body is walked without an
// upper block; the parameters are read while the current node can begin one, so
// that RETURNS (a function) or the body's BEGIN ends the list.

procedure_definition returns [ smart_ptr<Node_Procedure_Def> node ]
    {
        bool orReplace = false;
        smart_ptr<RoutineParameterArray> parameters;
        smart_ptr<Node_Block> body;
    }
    : #( CREATE_PROCEDURE ( "replace" { orReplace = true; } )? name:IDENTIFIER
         parameters=proc_param_list body=compound_statement[smart_ptr<Node_Block>()] )
      { node = make_proc_def(name->getText(), orReplace, parameters, body); }
    ;

function_definition returns [ smart_ptr<Node_Function_Def> node ]
    {
        bool orReplace = false;
        smart_ptr<RoutineParameterArray> parameters;
        smart_ptr<ENode_TypeDef> resultType;
        smart_ptr<Node_Block> body;
    }
    : #( CREATE_FUNC ( "replace" { orReplace = true; } )? name:IDENTIFIER
         parameters=func_param_list "returns" resultType=data_type body=compound_statement[smart_ptr<Node_Block>()] )
      { node = make_func_def(name->getText(), orReplace, parameters, body, resultType); }
    ;

proc_param_list returns [ smart_ptr<RoutineParameterArray> parameters ]
    {
        parameters = new RoutineParameterArray(10, true);
        smart_ptr<ENode_ParameterDef> parameter;
    }
    : ( parameter=proc_parameter { parameters->AddItem(parameter); } )*
    ;

proc_parameter returns [ smart_ptr<ENode_ParameterDef> parameter ]
    {
        EProcedureParamInOut mode = kParam_NoMode;
        smart_ptr<ENode_TypeDef> type;
    }
    : ( "in" { mode = kParam_In; } | "out" { mode = kParam_Out; } | "inout" { mode = kParam_InOut; } )?
      name:IDENTIFIER type=data_type
      { parameter = new ENode_ParameterDef(name->getText().c_str(), type, mode); }
    ;

func_param_list returns [ smart_ptr<RoutineParameterArray> parameters ]
    {
        parameters = new RoutineParameterArray(10, true);
        smart_ptr<ENode_ParameterDef> parameter;
    }
    : ( parameter=func_parameter { parameters->AddItem(parameter); } )*
    ;

func_parameter returns [ smart_ptr<ENode_ParameterDef> parameter ]
    { smart_ptr<ENode_TypeDef> type; }
    : name:IDENTIFIER type=data_type
      { parameter = new ENode_ParameterDef(name->getText().c_str(), type, kParam_NoMode); }
    ;

call_statement returns [ SqlNodePtr node ]
    {
        const smart_ptr<RoutineArgumentArray> arguments(new RoutineArgumentArray(10, true));
        ENodePtr argument;
    }
    : #( "call" name:IDENTIFIER ( argument=expr[nullptr, nullptr] { arguments->AddItem(argument); } )* )
      { node = make_call_statement(name->getText(), arguments); }
    ;

return_statement returns [ smart_ptr<Node_Return> node ]
    { ENodePtr value; }
    : "return" ( value=expr[nullptr, nullptr] )?
      { node = make_return_statement(value); }
    ;

drop_procedure_statement returns [ SqlNodePtr node ]
    { bool ifExists = false; }
    : #( root:DROP_PROCEDURE ( "exists" { ifExists = true; } )? name:IDENTIFIER )
      {
          node = root->getText() == "DROP_FUNCTION" ? make_func_drop(name->getText(), ifExists)
                                                    : make_procedure_drop(name->getText(), ifExists);
      }
    ;
