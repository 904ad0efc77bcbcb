/*
 * Keeps one list of typed entry points and expands it with different macros: here into extern
 * declarations, in glApi.cpp into the pointer definitions and the loader. The pointers live in
 * crown::gl without the gl prefix, so gl::Clear reads like a plain function call but goes through
 * a variable that is null until load has filled it. load needs a current OpenGL context and must
 * come before hasExtension, which itself calls through two of these pointers. The shader prefix is
 * picked at compile time to match the kind of context.
 */
#pragma once
// The OpenGL functions the renderer uses, found at run time through SDL. Only the subset shared by OpenGL 3.3
// core and OpenGL ES 3.0 is listed, so the same code runs on the desktop and the phone.
#include <string>

// With this set to 0, the Khronos header leaves out its function prototypes and gives the types,
// constants and PFN pointer types. It must be defined before the include to have that effect. The
// program then does not need the entry points at link time.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

namespace crown::gl {

// Each row is a pointer type and a function name without its gl. X is a macro of two parameters,
// so the user of the list decides what a row becomes: with CROWN_GL_LOAD, the row for Clear looks
// up "glClear" and stores the result in gl::Clear. Adding a row declares, defines and loads a
// function, but also makes it required, as load fails when a single lookup gives null. The type
// must match the function, since the loader casts to it unchecked.
#define CROWN_GL_FUNCTIONS(X)                                                  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                   \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                     \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                         \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                               \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                             \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                       \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                               \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                           \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                               \
    X(PFNGLBUFFERDATAPROC, BufferData)                                         \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                   \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                 \
    X(PFNGLCLEARPROC, Clear)                                                   \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                         \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                   \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                   \
    X(PFNGLCREATESHADERPROC, CreateShader)                                     \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                   \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                         \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                   \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                       \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                     \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                 \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                         \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                           \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                           \
    X(PFNGLDISABLEPROC, Disable)                                               \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                       \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                   \
    X(PFNGLENABLEPROC, Enable)                                                 \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)               \
    X(PFNGLFINISHPROC, Finish)                                                 \
    X(PFNGLFLUSHPROC, Flush)                                                   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                     \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                         \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                               \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                             \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                       \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                               \
    X(PFNGLGETERRORPROC, GetError)                                             \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                       \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                           \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                             \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                       \
    X(PFNGLGETSTRINGPROC, GetString)                                           \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                         \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                       \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                       \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                         \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                         \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample) \
    X(PFNGLSCISSORPROC, Scissor)                                               \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                     \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                         \
    X(PFNGLTEXPARAMETERFPROC, TexParameterf)                                   \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                   \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                   \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                           \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                           \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                           \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                         \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                             \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                         \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                       \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer)                     \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                       \
    X(PFNGLVIEWPORTPROC, Viewport)

// The extern here pairs with the null definition in glApi.cpp, made from the same list. Several
// sources can include this header and share one set of pointers, so a single load serves them all.
#define CROWN_GL_DECLARE(type, name) extern type name;
// Expands to lines such as extern PFNGLCLEARPROC Clear; inside the namespace.
CROWN_GL_FUNCTIONS(CROWN_GL_DECLARE)
#undef CROWN_GL_DECLARE

// Anisotropic filtering: GL_EXT_texture_filter_anisotropic, core in OpenGL 4.6 under the same numbers.
constexpr GLenum textureMaxAnisotropy = 0x84FE;
// The query that goes with the texture parameter above: it reads the driver's limit. A driver
// without the extension may reject it, so check hasExtension first.
constexpr GLenum maxTextureMaxAnisotropy = 0x84FF;

// Whether the context lists the extension.
bool hasExtension(const char* name);

// Looks every function up in the current context; false with the missing names in `error`.
bool load(std::string& error);

// The first line of every shader: desktop core profile or the phone's ES.
#ifdef CROWN_GLES
constexpr const char* shaderPrefix = "#version 300 es\nprecision highp float;\n";
#else
// GLSL wants the version directive ahead of all other code, so this text goes in as the first
// source string and shader bodies carry no directive of their own. The ES variant also sets a
// float precision, for which ES fragment shaders have no default.
constexpr const char* shaderPrefix = "#version 330 core\n";
#endif

}  // namespace crown::gl
