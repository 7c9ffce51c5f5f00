#pragma once
// OpenGL declarations for the GL render system. Entry points come straight from libOpenGL
// (GLVND), which exports every core and compatibility function; no loader is needed.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include "VeskPrerequisites.h"
