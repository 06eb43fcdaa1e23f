#pragma once

#include <string>
#include <string_view>

// Text in double quotes, as messages show what the musician wrote: "lead".
inline std::string Quoted(std::string_view text) { return std::string("\"").append(text).append("\""); }
