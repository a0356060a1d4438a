// Every M text the console sends besides the user's own lines: the namespace shown in
// the prompt and the workstation login the tools run too (the judging expression from
// the server's oskra.ini, evaluated with %username and %password set in the session).
#pragma once

namespace oskra::console::queries {

inline constexpr const char* CurrentNamespace = "$ZNSPACE";

inline constexpr const char* LoginExpression =
    "$$ReadString^%INI($v(\"proc\",6)_\"oskra.ini\",\"Login\",\"GUI\")";
inline constexpr const char* UserNameVariable = "%username";
inline constexpr const char* PasswordVariable = "%password";

} // namespace oskra::console::queries
