/*
 * Holds the GLSL sources of the engine's built-in shaders as C strings, vertex shaders first and
 * fragment shaders after them. A vertex and a fragment source link only when the varyings the
 * fragment reads are declared by the vertex with the same name and type, which decides the
 * possible pairs. Matrices, GE_Texture0 and GE_Texture1, and the light-count macros are used
 * without being declared in the strings, so they must be placed ahead of a source before it is
 * compiled. The skinned and lit shaders are joined from shared pieces during static
 * initialisation, so their pointers must not be used before that.
 */
#include "renderer/shaders/BuiltinShaders.h"

#include <string>

// GLSL ES 1.00. Under GL_ES colours are lowp and texture coordinates mediump
// unless a shader needs more.

namespace ge::shaders {

// ---------------------------------------------------------------- vertex

const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Applies only the projection, so positions must already be in eye space, with the model and view
// transforms done beforehand. The varyings equal those of positionTextureColorVert, so both work
// with the same fragment shaders.
const char* const positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = GE_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Positions are taken as clip coordinates and no matrix is applied: with w = 1, x and y from -1 to
// 1 span the viewport whatever the camera is.
const char* const positionColorClipVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = a_position;
    v_fragmentColor = a_color;
}
)";

// The colour is handed on unchanged, not multiplied by its alpha, so the vertex data must already
// suit the blend function in use.
const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Declares no v_fragmentColor, so it cannot link with a fragment shader that reads one.
// positionTextureFrag and positionTextureUColorFrag need only the v_texCoord it gives.
const char* const positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// One uniform colours the whole draw, so no colour attribute is needed. u_pointSize matters only
// when drawing points, but must then be set, since a uniform starts at 0 after linking.
const char* const positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// The texture coordinate is bound at the fixed texture-coordinate location,
// where the draw node feeds it; u_alpha carries the node's opacity.
const char* const positionColorLengthTextureVert = R"(
#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texCoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif
uniform float u_alpha;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
    v_texcoord = a_texCoord;
    gl_Position = GE_MVPMatrix * a_position;
}
)";

const char* const positionColorPointSizeVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform float u_alpha;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
}
)";

// Flips the vertical texture coordinate, so 0.25 samples at 0.75. The varying is called
// TextureCoordOut rather than v_texCoord, which pairs this shader with the 3D fragment shaders and
// not the 2D ones.
const char* const positionTexture3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Skinning: three rows of a 3x4 matrix per joint; the first weight always
// counts, each further one only while the weights before it did and it is
// above zero.
const std::string kSkinningCode = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

vec4 skinRow0;
vec4 skinRow1;
vec4 skinRow2;

void addJoint(float weight, float joint)
{
    int index = int(joint) * 3;
    skinRow0 += u_matrixPalette[index] * weight;
    skinRow1 += u_matrixPalette[index + 1] * weight;
    skinRow2 += u_matrixPalette[index + 2] * weight;
}

void computeSkinRows()
{
    skinRow0 = vec4(0.0);
    skinRow1 = vec4(0.0);
    skinRow2 = vec4(0.0);
    addJoint(a_blendWeight[0], a_blendIndex[0]);
    if (a_blendWeight[1] > 0.0) {
        addJoint(a_blendWeight[1], a_blendIndex[1]);
        if (a_blendWeight[2] > 0.0) {
            addJoint(a_blendWeight[2], a_blendIndex[2]);
            if (a_blendWeight[3] > 0.0) {
                addJoint(a_blendWeight[3], a_blendIndex[3]);
            }
        }
    }
}

vec4 skinnedPosition()
{
    vec4 p = vec4(a_position, 1.0);
    return vec4(dot(p, skinRow0), dot(p, skinRow1), dot(p, skinRow2), 1.0);
}
)";

// a_position comes from kSkinningCode, as a vec3, and must not be declared again here.
// computeSkinRows has to run before skinnedPosition, which reads the rows it leaves in globals.
// Joint 2 uses palette entries 6, 7 and 8, and 60 joints take 180 vec4 uniforms. Weights are added
// as they stand while w is fixed at 1, so they must total 1 or the vertex is scaled towards or
// away from the origin.
const std::string skinPositionTexture3DVertSource = kSkinningCode + R"(
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    computeSkinRows();
    gl_Position = GE_MVPMatrix * skinnedPosition();
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";
// Points into the string above, which therefore has to be a named constant: c_str() of the joined
// temporary would dangle.
const char* const skinPositionTexture3DVert = skinPositionTexture3DVertSource.c_str();

// Eye-space vectors from the vertex to each point and spot light; the
// normal in eye space when any light exists.
const std::string kLightVertexCode = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
varying vec3 v_normal;
#endif

attribute vec2 a_texCoord;
varying vec2 TextureCoordOut;

void passLighting(vec4 eyePosition, vec3 normal)
{
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
    {
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i].xyz - eyePosition.xyz;
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
    {
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;
    }
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
    v_normal = GE_NormalMatrix * normal;
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = GE_PMatrix * eyePosition;
}
)";

// passLighting expects an eye-space position, because light positions are subtracted from it, and
// applies the projection itself. Passing a position already multiplied by GE_MVPMatrix would
// project twice. The texture coordinate is declared and written in kLightVertexCode, even when all
// light counts are 0.
const std::string positionNormalTexture3DVertSource = kLightVertexCode + R"(
attribute vec4 a_position;
attribute vec3 a_normal;

void main()
{
    passLighting(GE_MVMatrix * a_position, a_normal);
}
)";
// Strings in one source file are initialised in order of definition, so the shared piece, the
// joined source and this pointer must stay in that order.
const char* const positionNormalTexture3DVert = positionNormalTexture3DVertSource.c_str();

// The two shared pieces already declare position, weights, joints and texture coordinate, leaving
// only the normal. Giving the normal w = 0 keeps the joints' translation, the fourth component of
// each row, out of it. Its length need not be 1 here, as litColor normalises the interpolated
// normal for each pixel.
const std::string skinPositionNormalTexture3DVertSource = kSkinningCode + kLightVertexCode + R"(
attribute vec3 a_normal;

void main()
{
    computeSkinRows();
    vec4 n = vec4(a_normal, 0.0);
    vec3 skinnedNormal = vec3(dot(n, skinRow0), dot(n, skinRow1), dot(n, skinRow2));
    passLighting(GE_MVMatrix * skinnedPosition(), skinnedNormal);
}
)";
const char* const skinPositionNormalTexture3DVert = skinPositionNormalTexture3DVertSource.c_str();

// -------------------------------------------------------------- fragment

const char* const positionColorFrag = R"(
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Writes the texel as it is. There is no tint or opacity input, so fading has to come from the
// texture or the blend state.
const char* const positionTextureFrag = R"(
#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_FragColor = texture2D(GE_Texture0, v_texCoord);
}
)";

// Multiplies channel by channel, so white vertices leave the texel unchanged. If both texture and
// vertex colour are premultiplied, the product is premultiplied too.
const char* const positionTextureColorFrag = R"(
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(GE_Texture0, v_texCoord);
}
)";

// The test uses the texture's own alpha before the tint, so fading the vertex colour does not
// change which pixels are dropped. It includes equality: a threshold of 0 still drops fully
// transparent texels. Discarded pixels write neither colour nor depth, which blending with zero
// alpha would not achieve.
const char* const positionTextureColorAlphaTestFrag = R"(
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform float GE_alpha_value;

void main()
{
    vec4 texColor = texture2D(GE_Texture0, v_texCoord);
    if (texColor.a <= GE_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Takes the tint from a uniform, for vertex data without colours. An unset u_color is all zeros
// and gives transparent black.
const char* const positionTextureUColorFrag = R"(
#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(GE_Texture0, v_texCoord) * u_color;
}
)";

// Only the texture's alpha is read, because a GL alpha texture samples as black in its colour
// channels and multiplying by it would blacken the result. Colour is not scaled by coverage: a
// white vertex at coverage 0.5 gives (1, 1, 1, 0.5), which is not premultiplied.
const char* const positionTextureA8ColorFrag = R"(
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(GE_Texture0, v_texCoord).a);
}
)";

// Solid inside the unit circle of texture coordinates, nothing outside.
const char* const positionColorLengthTextureFrag = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The glyph's edge lies where the stored distance is 0.5. The band from 0.46 to 0.54 is smoothed:
// 0.46 and below is transparent, 0.5 gives half coverage, and 0.54 and above is solid. A larger
// width softens the edge.
const char* const labelDistanceFieldNormalFrag = R"(
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(GE_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

const char* const labelDistanceFieldGlowFrag = R"(
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(GE_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// Coverage is read from the texture's alpha and scales only the opacity: coverage 0.5 with text
// alpha 0.5 gives 0.25 before the vertex colour is applied.
const char* const labelNormalFrag = R"(
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(GE_Texture0, v_texCoord).a);
}
)";

// The glyph's coverage is in alpha, the outline's in red.
const char* const labelOutlineFrag = R"(
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 texel = texture2D(GE_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// The tint is applied before the conversion, so a coloured tint changes brightness but leaves no
// hue. The weights add up to 1, so white stays white while pure green becomes 0.7152. The varyings
// carry no precision of their own, so under GL ES a default float precision must come first.
const char* const positionTextureGrayFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 c = v_fragmentColor * texture2D(GE_Texture0, v_texCoord);
    float gray = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    gl_FragColor = vec4(gray, gray, gray, c.a);
}
)";

// Colour from the first texture, alpha from the red channel of the second.
const char* const etc1ASPositionTextureColorFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(GE_Texture0, v_texCoord).rgb, texture2D(GE_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    gl_FragColor = v_fragmentColor * texColor;
}
)";

// Joins colour and alpha from two textures as etc1ASPositionTextureColorFrag does, so both must be
// bound and share one layout. Colour is multiplied by alpha before the grey is taken; the weighted
// sum keeps that factor, so grey comes out scaled by the texture's alpha as well.
const char* const etc1ASPositionTextureGrayFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(GE_Texture0, v_texCoord).rgb, texture2D(GE_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    texColor = v_fragmentColor * texColor;
    float gray = 0.2126 * texColor.r + 0.7152 * texColor.g + 0.0722 * texColor.b;
    gl_FragColor = vec4(gray, gray, gray, texColor.a);
}
)";

// Reads no varying, so it links with either unlit 3D vertex shader; the texture coordinate they
// write is simply ignored.
const char* const colorFrag3D = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Needs a vertex shader that writes TextureCoordOut. The uniform scales the texel's alpha too, so
// it sets the opacity of the whole mesh.
const char* const colorTextureFrag3D = R"(
varying vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(GE_Texture0, TextureCoordOut) * u_color;
}
)";

// Ambient light plus every directional, point and spot light.
const std::string kLightFragmentCode = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
varying vec3 v_normal;
#define GE_HAS_LIGHTS 1
#endif
uniform vec3 u_AmbientLightSourceColor;

vec4 litColor()
{
    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);
#ifdef GE_HAS_LIGHTS
    vec3 normal = normalize(v_normal);
#endif
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i)
    {
        vec3 lightDirection = normalize(u_DirLightSourceDirection[i] * 2.0);
        combined.xyz += u_DirLightSourceColor[i] * max(dot(normal, -lightDirection), 0.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
    {
        vec3 toLight = v_vertexToPointLightDirection[i];
        vec3 scaled = toLight * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        combined.xyz += u_PointLightSourceColor[i] * max(dot(normal, normalize(toLight)), 0.0) * attenuation;
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
    {
        vec3 toLight = v_vertexToSpotLightDirection[i];
        vec3 scaled = toLight * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
        float spotCos = dot(spotDirection, -normalize(toLight));
        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i], spotCos);
        combined.xyz += u_SpotLightSourceColor[i] * max(dot(normal, normalize(toLight)), 0.0) * attenuation;
    }
#endif
    return combined;
}
)";

// kLightFragmentCode defines GE_HAS_LIGHTS only when some light count is above 0. Without lights
// the plain colour is written and ambient light has no effect. litColor returns alpha 1, so the
// opacity of u_color survives. Point and spot light fade with the squared distance over the range:
// at half the range, 1 - 0.25 leaves 0.75 of the light, and from the full range on nothing.
const std::string colorNormalFrag3DSource = kLightFragmentCode + R"(
uniform vec4 u_color;

void main()
{
#ifdef GE_HAS_LIGHTS
    gl_FragColor = u_color * litColor();
#else
    gl_FragColor = u_color;
#endif
}
)";
const char* const colorNormalFrag3D = colorNormalFrag3DSource.c_str();

// The light counts must match those compiled into the vertex shader, because the direction
// varyings are arrays of that size. For a spot light, the cosine of the outer angle must be below
// that of the inner one: smoothstep fades between them and is undefined when its edges are equal
// or reversed.
const std::string colorNormalTextureFrag3DSource = kLightFragmentCode + R"(
varying vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
#ifdef GE_HAS_LIGHTS
    gl_FragColor = texture2D(GE_Texture0, TextureCoordOut) * u_color * litColor();
#else
    gl_FragColor = texture2D(GE_Texture0, TextureCoordOut) * u_color;
#endif
}
)";
// Stays valid for as long as the constant string above lives, which is until static objects are
// destroyed at exit.
const char* const colorNormalTextureFrag3D = colorNormalTextureFrag3DSource.c_str();

}  // namespace ge::shaders
