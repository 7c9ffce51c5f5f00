//-----------------------------------------------------------------------------
// Program Type: Vertex shader
// Language: hlsl
// Created by Vantle System, the run-time shader generator of VeskMain
//-----------------------------------------------------------------------------

//-----------------------------------------------------------------------------
//                         PROGRAM DEPENDENCIES
//-----------------------------------------------------------------------------

#include "FFPLib_Transform.hlsl"

//-----------------------------------------------------------------------------
//                         GLOBAL PARAMETERS
//-----------------------------------------------------------------------------

float4x4	worldviewproj_matrix;

//-----------------------------------------------------------------------------
// Function Name: main
// Function Desc: Vertex Program Entry point
//-----------------------------------------------------------------------------
void main
	(
	 in float4	iPos_0 : POSITION, 
	 out float4	oPos_0 : POSITION
	)
{

	FFP_Transform(worldviewproj_matrix, iPos_0, oPos_0);
}

