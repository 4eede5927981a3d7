#pragma once
// The built-in texture of the preset particle effects: a 32 x 32 white dot
// whose alpha falls off from the centre, as PNG bytes.
namespace ge {
extern const unsigned char kParticleTexturePng[];
extern const unsigned int kParticleTexturePngSize;
}  // namespace ge
