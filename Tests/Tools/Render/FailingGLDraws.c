// Preloaded into the vantle tool by the test of GL errors (LD_PRELOAD): every glDrawElements
// draws, then repeats the call with a mode that is no primitive, so GL itself records
// GL_INVALID_ENUM after each draw the renderer makes. Nothing the tool reads can make GL fail
// (sizes and limits are checked before GL sees them), and a real error is what the tool's
// handling of one must be shown with.
#define _GNU_SOURCE
#include <GL/gl.h>
#include <dlfcn.h>

typedef void (*DrawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static DrawElements driver = 0;
    if (!driver)
        driver = (DrawElements)dlsym(RTLD_NEXT, "glDrawElements");
    driver(mode, count, type, indices);
    driver(0xFFFF, count, type, indices);
}
