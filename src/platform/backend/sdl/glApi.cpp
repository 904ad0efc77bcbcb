/*
 * Defines the OpenGL function pointers listed in the header and fills them through SDL. The
 * pointers start null, so load must succeed in a current context before hasExtension or other
 * calls.
 */
#include "platform/backend/sdl/glApi.h"

#include <SDL2/SDL_video.h>

#include <string_view>

namespace crown::gl {

#define CROWN_GL_DEFINE(type, name) type name = nullptr;
CROWN_GL_FUNCTIONS(CROWN_GL_DEFINE)
#undef CROWN_GL_DEFINE

bool load(std::string& error) {
    std::string missing;
// Missing names are collected over the whole list, so one message can read "glFinish, glFlush".
#define CROWN_GL_LOAD(type, name)                                     \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name) missing += (missing.empty() ? "gl" : ", gl") + std::string(#name);
    CROWN_GL_FUNCTIONS(CROWN_GL_LOAD)
#undef CROWN_GL_LOAD
    if (missing.empty()) return true;
    error = "the OpenGL driver lacks " + missing;
    return false;
}

bool hasExtension(const char* name) {
    GLint count = 0;
    GetIntegerv(GL_NUM_EXTENSIONS, &count);
    const std::string_view wanted(name);
    for (GLint i = 0; i < count; ++i)
        if (const GLubyte* e = GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            e && wanted == reinterpret_cast<const char*>(e))
            return true;
    return false;
}

}  // namespace crown::gl
