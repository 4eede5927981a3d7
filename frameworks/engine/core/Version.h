#pragma once
// The engine's version text, recorded by the configuration and printed by
// the debug console.

namespace ge {

// "ge 3.3", without a newline.
const char* geVersion();

}  // namespace ge
