#pragma once
// Compiled fixed-function programs by key. The last key is checked first, so draws that keep their states skip the
// lookup.
#include "platform/d3d/gl/GLProgramKey.h"

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

namespace platform::d3d::gl
{
// The program of two generated shaders; 0 when either does not compile or they do not link (logged once).
GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource);

class CGLPrograms
{
public:
    ~CGLPrograms();
    // 0 when the program does not compile (logged once).
    GLuint Get(const SProgramKey& key);
    size_t Count() const { return m_programs.size(); }

private:
    GLuint Build(const SProgramKey& key);

    std::unordered_map<std::string, GLuint> m_programs;
    SProgramKey m_lastKey{};
    GLuint m_lastProgram = 0;
    bool m_bHasLast = false;
};
} // namespace platform::d3d::gl
