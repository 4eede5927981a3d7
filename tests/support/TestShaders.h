#pragma once
// Small GLSL programs for the renderer's tests and benchmarks. Positions come
// in clip space (a command's model-view puts them there); the engine adds the
// precision line and its uniforms (GE_Texture0 among them) in front.
namespace ge::test {

// The vertex colour passes straight through.
inline constexpr const char* kColorVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_color;
void main() {
    gl_Position = a_position;
    v_color = a_color;
}
)";
inline constexpr const char* kColorFragmentShader = R"(
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// The vertex colour times texture unit 0.
inline constexpr const char* kTextureVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";
inline constexpr const char* kTextureFragmentShader = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_color * texture2D(GE_Texture0, v_texCoord);
}
)";

}  // namespace ge::test
