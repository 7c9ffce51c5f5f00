#version 120
//-----------------------------------------------------------------------------
// Program Type: Vertex shader
// Language: glsl
// Created by Vantle System, the run-time shader generator of VeskMain
//-----------------------------------------------------------------------------

//-----------------------------------------------------------------------------
//                         FORWARD DECLARATIONS
//-----------------------------------------------------------------------------
void FFP_Transform(in mat4, in vec4, out vec4);

//-----------------------------------------------------------------------------
//                         GLOBAL PARAMETERS
//-----------------------------------------------------------------------------

uniform	mat4	worldviewproj_matrix;

//-----------------------------------------------------------------------------
// Function Name: main
// Function Desc: Vertex Program Entry point
//-----------------------------------------------------------------------------
attribute	vec4	vertex;
void main() {

	FFP_Transform(worldviewproj_matrix, vertex, gl_Position);

}

