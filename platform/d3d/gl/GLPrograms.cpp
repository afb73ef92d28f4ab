/*
 * Turns a state key into a linked OpenGL program and keeps it for later draws. Get tries the last
 * key, then the map, and only then calls Build, which generates both sources, links them through
 * LinkProgram and fixes the uniform block and texture units. A program's name stays in the map
 * until the destructor deletes it. Building needs a current OpenGL context.
 */
#include "platform/d3d/gl/GLPrograms.h"

#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLLog.h"

#include <vector>

namespace platform::d3d::gl
{
namespace
{
GLuint Compile(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so the text stays terminated even when the driver reports an
        // empty log.
        std::vector<char> log(size_t(std::max(length, 1)));
        glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
        LogOnce(std::string("a generated shader does not compile: ") + log.data() + "\n" + source);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
} // namespace

CGLPrograms::~CGLPrograms()
{
    if (HasDriverEnded())
        return;
    for (auto& [bytes, program] : m_programs)
        if (program)
            glDeleteProgram(program);
}

GLuint CGLPrograms::Get(const SProgramKey& key)
{
    // The flag matters before the first call, when the zeroed m_lastKey could equal a real key.
    if (m_bHasLast && key == m_lastKey)
        return m_lastProgram;
    const std::string bytes = key.Bytes();
    auto it = m_programs.find(bytes);
    // A failed build is stored as 0 as well, so a broken key is not compiled again at every draw.
    if (it == m_programs.end())
        it = m_programs.emplace(bytes, Build(key)).first;
    m_lastKey = key;
    m_lastProgram = it->second;
    m_bHasLast = true;
    return it->second;
}

GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource)
{
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vertex || !fragment)
    {
        if (vertex)
            glDeleteShader(vertex);
        if (fragment)
            glDeleteShader(fragment);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Attached shaders are only marked here; OpenGL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char log[1024] = "";
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        LogOnce(std::string("a generated program does not link: ") + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

GLuint CGLPrograms::Build(const SProgramKey& key)
{
    const SProgramSource source = GenerateProgram(key);
    const GLuint program = LinkProgram(source.vertex, source.fragment);
    if (!program)
        return 0;
    const GLuint block = glGetUniformBlockIndex(program, "FF");
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, 0);
    // glUniform1i acts on the program in use, so this one is made current briefly and the caller's
    // is put back. Stage i always samples unit i.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    for (int i = 0; i < MAX_STAGES; ++i)
    {
        const GLint location = glGetUniformLocation(program, ("u_texture" + std::to_string(i)).c_str());
        if (location >= 0)
            glUniform1i(location, i);
    }
    glUseProgram(GLuint(previous));
    return program;
}
} // namespace platform::d3d::gl
