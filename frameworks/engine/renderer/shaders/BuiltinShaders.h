#pragma once
// Sources of the engine's built-in shaders. Each is compiled behind
// GLProgram's precision line and shared uniform header (GE_PMatrix,
// GE_MVPMatrix, GE_Texture0 ...). The lit 3D sources expect the light-count
// macros (MAX_DIRECTIONAL_LIGHT_NUM, MAX_POINT_LIGHT_NUM, MAX_SPOT_LIGHT_NUM)
// in front of them.
namespace ge::shaders {

// Vertex shaders.
extern const char* const positionTextureColorVert;        // MVP; colour and texture coordinate
extern const char* const positionTextureColorNoMVPVert;   // P only: vertices already in world space
extern const char* const positionColorVert;               // MVP; colour
extern const char* const positionColorClipVert;           // no matrix: positions in clip space; colour
extern const char* const positionTextureVert;             // MVP; texture coordinate
extern const char* const positionUColorVert;              // MVP; u_color, u_pointSize
extern const char* const positionColorLengthTextureVert;  // premultiplied colour, texture coordinate
extern const char* const positionColorPointSizeVert;      // point size from a_texCoord.x, u_alpha
extern const char* const positionTexture3DVert;           // MVP; texture y flipped
extern const char* const skinPositionTexture3DVert;       // 60-joint skinning
extern const char* const positionNormalTexture3DVert;     // lit: eye-space light vectors
extern const char* const skinPositionNormalTexture3DVert;  // lit and skinned

// Fragment shaders.
extern const char* const positionColorFrag;
extern const char* const positionTextureFrag;
extern const char* const positionTextureColorFrag;
extern const char* const positionTextureColorAlphaTestFrag;
extern const char* const positionTextureUColorFrag;
extern const char* const positionTextureA8ColorFrag;
extern const char* const positionColorLengthTextureFrag;
extern const char* const labelDistanceFieldNormalFrag;
extern const char* const labelDistanceFieldGlowFrag;
extern const char* const labelNormalFrag;
extern const char* const labelOutlineFrag;
extern const char* const positionTextureGrayFrag;
extern const char* const etc1ASPositionTextureColorFrag;
extern const char* const etc1ASPositionTextureGrayFrag;
extern const char* const colorFrag3D;
extern const char* const colorTextureFrag3D;
extern const char* const colorNormalFrag3D;
extern const char* const colorNormalTextureFrag3D;

}  // namespace ge::shaders
