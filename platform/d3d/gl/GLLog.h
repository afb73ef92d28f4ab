#pragma once
// What the OpenGL backend cannot express is reported once per name on the error stream and otherwise ignored.
#include <string>
#include <string_view>

namespace platform::d3d::gl
{
void LogOnce(const std::string& what);
// Whether a report beginning so was made, for tests.
bool WasLogged(std::string_view beginning);
} // namespace platform::d3d::gl
