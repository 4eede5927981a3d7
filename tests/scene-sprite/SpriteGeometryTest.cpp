/*
 * Checks what a sprite works out before anything is drawn: texture coordinates, corner positions
 * and vertex colours, and the texture, blend function and program it picks. Most tests make a
 * sprite from a blank texture or a fixture image, change one property and read the quad back,
 * expecting the change to show at once. Frames are tested along the same path, since a sprite
 * takes its texture, rectangle, rotation and trim offset from them. The content scale factor and
 * the texture and program caches are shared through the engine, so the tests compare cached
 * objects by pointer.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

#include "SpriteFixture.h"
#include "TestSupport.h"
#include "core/math/Color.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace ge::test {
namespace {

// A texture of the given size in pixels (contents do not matter here).
Texture2D* blankTexture(int width, int height, bool premultiplied = true) {
    // RGBA8888 takes four bytes a pixel, so 64 x 32 needs 8192 bytes. The premultiplied flag does
    // matter, unlike the pixels: a sprite chooses its blend function by it.
    Owned<CraftedImage> image(new CraftedImage(width, height, PixelFormat::RGBA8888,
                                               std::vector<uint8_t>(static_cast<size_t>(width * height * 4), 0),
                                               premultiplied));
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithImage(image.get()));
    // The pool takes over the reference from new, so callers do not release the texture; whoever
    // needs it for longer must hold a reference.
    texture->autorelease();
    return texture;
}

// Uses EXPECT, so one wrong corner does not hide the others; the corner name tells them apart in
// the output.
void expectTexCoord(const V3F_C4B_T2F& vertex, float u, float v, const char* corner) {
    EXPECT_FLOAT_EQ(vertex.texCoords.u, u) << corner;
    EXPECT_FLOAT_EQ(vertex.texCoords.v, v) << corner;
}

void expectPosition(const V3F_C4B_T2F& vertex, float x, float y, const char* corner) {
    EXPECT_FLOAT_EQ(vertex.vertices.x, x) << corner;
    EXPECT_FLOAT_EQ(vertex.vertices.y, y) << corner;
    EXPECT_FLOAT_EQ(vertex.vertices.z, 0.0f) << corner;
}

// Null for a sprite without a program state, which is how a sprite that has had no texture starts.
GLProgram* programOf(const Sprite* sprite) {
    return sprite->getGLProgramState() ? sprite->getGLProgramState()->getGLProgram() : nullptr;
}

GLProgram* builtin(const char* name) { return GLProgramCache::getInstance()->getGLProgram(name); }

TEST_F(SpriteTest, EmptySpritesShareTheWhiteTexture) {
    Sprite* first = Sprite::create();
    Sprite* second = Sprite::create();
    ASSERT_TRUE(first && second);
    Texture2D* white = first->getTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(second->getTexture(), white);
    EXPECT_EQ(textureCache()->getTextureForKey("/ge_2x2_white_image"), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_TRUE(first->getContentSize().equals(Size::ZERO));
    // 2 x 2 pixels of four bytes give the 16 bytes, all of them 0xFF for opaque white.
    EXPECT_EQ(readTexturePixels(white), std::vector<uint8_t>(16, 0xFF));
    // Not premultiplied: straight alpha blending, colours not scaled by opacity.
    EXPECT_EQ(first->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(first->isOpacityModifyRGB());

    // The extra reference keeps it through a purge of unused textures.
    textureCache()->removeUnusedTextures();
    EXPECT_EQ(textureCache()->getTextureForKey("/ge_2x2_white_image"), white);
}

TEST_F(SpriteTest, CreationFromFilesAndTextures) {
    Sprite* whole = Sprite::create("grid4.png");
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->getContentSize().equals(Size(4, 4)));
    EXPECT_TRUE(whole->getTextureRect().equals(Rect(0, 0, 4, 4)));
    EXPECT_TRUE(whole->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_EQ(whole->getTexture(), textureCache()->getTextureForKey("grid4.png"));
    EXPECT_EQ(whole->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(whole->getTexture()->getName()) + ">");

    Sprite* part = Sprite::create("grid4.png", Rect(1, 1, 2, 3));
    ASSERT_NE(part, nullptr);
    // The size comes from the requested rectangle, not from the 4 x 4 image, while the texture
    // itself is shared with the first sprite.
    EXPECT_TRUE(part->getContentSize().equals(Size(2, 3)));
    EXPECT_EQ(part->getTexture(), whole->getTexture());

    // Creation fails with null in all these cases rather than falling back to the white texture,
    // as setTexture does for a missing file.
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::create("broken.png"), nullptr);
    EXPECT_EQ(Sprite::create(""), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);

    Texture2D* texture = blankTexture(8, 4);
    Sprite* fromTexture = Sprite::createWithTexture(texture);
    ASSERT_NE(fromTexture, nullptr);
    EXPECT_TRUE(fromTexture->getTextureRect().equals(Rect(0, 0, 8, 4)));
    EXPECT_EQ(programOf(fromTexture), builtin(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

TEST_F(SpriteTest, UnrotatedRectCoordinatesAndFlips) {
    Sprite* sprite = Sprite::createWithTexture(blankTexture(64, 32), Rect(16, 8, 32, 16));
    ASSERT_NE(sprite, nullptr);
    // Held by reference on purpose: the checks after each flip rely on the sprite updating this
    // same quad in place.
    const V3F_C4B_T2F_Quad& q = sprite->getQuad();
    // Texture v runs down from the top of the image, so top is 8 / 32 = 0.25 and bottom (8 + 16) /
    // 32 = 0.75. Positions run upwards instead, which puts bl at 0, 0 and tr at 32, 16.
    const float left = 16.0f / 64, right = 48.0f / 64, top = 8.0f / 32, bottom = 24.0f / 32;
    expectTexCoord(q.bl, left, bottom, "bl");
    expectTexCoord(q.br, right, bottom, "br");
    expectTexCoord(q.tl, left, top, "tl");
    expectTexCoord(q.tr, right, top, "tr");
    expectPosition(q.bl, 0, 0, "bl");
    expectPosition(q.tr, 32, 16, "tr");

    // Setting the same flip twice flips once.
    sprite->setFlippedX(true);
    sprite->setFlippedX(true);
    EXPECT_TRUE(sprite->isFlippedX());
    // A flip on X exchanges left and right in the texture coordinates and leaves v alone.
    expectTexCoord(q.bl, right, bottom, "bl flipped x");
    expectTexCoord(q.tr, left, top, "tr flipped x");

    sprite->setFlippedY(true);
    expectTexCoord(q.bl, right, top, "bl flipped both");
    expectTexCoord(q.tr, left, bottom, "tr flipped both");

    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    expectTexCoord(q.bl, left, bottom, "bl unflipped");
}

TEST_F(SpriteTest, RotatedRectCoordinates) {
    // 100 x 50 stored rotated at (10, 20) of a 256 x 256 texture.
    Sprite* sprite = Sprite::createWithTexture(blankTexture(256, 256), Rect(10, 20, 100, 50), true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    const V3F_C4B_T2F_Quad& q = sprite->getQuad();
    // The rectangle gives the upright size, but the stored area is 50 wide and 100 high: right is
    // (10 + 50) / 256 and bottom (20 + 100) / 256.
    const float left = 10.0f / 256, right = 60.0f / 256, top = 20.0f / 256, bottom = 120.0f / 256;
    // The picture is stored a quarter turn clockwise, so its bottom left corner sits at the top
    // left of the stored area, and going from bl to br runs down the texture.
    expectTexCoord(q.bl, left, top, "bl");
    expectTexCoord(q.br, left, bottom, "br");
    expectTexCoord(q.tl, right, top, "tl");
    expectTexCoord(q.tr, right, bottom, "tr");
    // The quad keeps the unrotated size.
    expectPosition(q.tr, 100, 50, "tr");

    // Flipped X swaps top and bottom, flipped Y left and right.
    sprite->setFlippedX(true);
    // The upright picture's horizontal axis lies along v here, so a flip on X has to change v and
    // keep u.
    expectTexCoord(q.bl, left, bottom, "bl flipped x");
    expectTexCoord(q.tr, right, top, "tr flipped x");
    sprite->setFlippedX(false);
    sprite->setFlippedY(true);
    expectTexCoord(q.bl, right, top, "bl flipped y");
    expectTexCoord(q.tr, left, bottom, "tr flipped y");
}

TEST_F(SpriteTest, TrimmedFrameOffsets) {
    Texture2D* texture = blankTexture(256, 256);
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 100, 50), false, Vec2(3, -4), Size(120, 80));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(120, 80)));
    // Half the trimmed margin plus the frame offset: (120 - 100) / 2 + 3 = 13 and (80 - 50) / 2 -
    // 4 = 11. The quad then spans the trimmed 100 x 50 from there, up to 113, 61.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(13, 11)));
    expectPosition(sprite->getQuad().bl, 13, 11, "bl");
    expectPosition(sprite->getQuad().tr, 113, 61, "tr");
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    sprite->setFlippedX(true);
    // Flipping mirrors the offset inside the untrimmed size, so its sign turns: 10 - 3 = 7 on X,
    // and 15 + 4 = 19 on Y below.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(7, 11)));
    sprite->setFlippedY(true);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(7, 19)));

    // The frame a sprite reports describes what it shows, in pixels.
    SpriteFrame* shown = sprite->getSpriteFrame();
    EXPECT_EQ(shown->getTexture(), texture);
    EXPECT_TRUE(shown->getRectInPixels().equals(Rect(0, 0, 100, 50)));
    // The sprite is flipped both ways at this point, yet the frame carries the unflipped offset:
    // flips belong to the sprite, not to the frame.
    EXPECT_TRUE(shown->getOffsetInPixels().equals(Vec2(3, -4)));
    EXPECT_TRUE(shown->getOriginalSizeInPixels().equals(Size(120, 80)));
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    // Same texture and size, but the rectangle starts one pixel further right, which is enough to
    // make it another frame.
    EXPECT_FALSE(sprite->isFrameDisplayed(SpriteFrame::createWithTexture(texture, Rect(1, 0, 100, 50))));
    EXPECT_FALSE(sprite->isFrameDisplayed(nullptr));
}

TEST_F(SpriteTest, PointsBecomePixelsAtTheTextureBoundary) {
    Director* director = Director::getInstance();
    // Two pixels now make one point. Plain getters and rectangles are in points, those named
    // InPixels are twice as large.
    director->setContentScaleFactor(2.0f);
    Texture2D* texture = blankTexture(64, 32);
    EXPECT_TRUE(texture->getContentSize().equals(Size(32, 16)));
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(Size(64, 32)));

    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(1, 2, 3, 4));
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(2, 4, 6, 8)));
    // No original size was passed, so it follows the rectangle: 3 x 4 points, 6 x 8 pixels.
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(Size(6, 8)));
    frame->setOffsetInPixels(Vec2(4, -2));
    EXPECT_TRUE(frame->getOffset().equals(Vec2(2, -1)));

    // The whole texture in points maps to texture coordinates 0 to 1.
    Sprite* sprite = Sprite::createWithTexture(texture);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(32, 16)));
    expectTexCoord(sprite->getQuad().tr, 1.0f, 0.0f, "tr");
    expectTexCoord(sprite->getQuad().bl, 0.0f, 1.0f, "bl");
    expectPosition(sprite->getQuad().tr, 32, 16, "tr");
    // The factor lives on the shared Director, so it goes back to one pixel per point.
    director->setContentScaleFactor(1.0f);
}

TEST_F(SpriteTest, FramesCloneWithTheirTexture) {
    Texture2D* texture = blankTexture(16, 16);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(1, 2, 3, 4), true, Vec2(1, -1), Size(5, 6));
    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, frame);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_TRUE(copy->getRectInPixels().equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_TRUE(copy->getOffsetInPixels().equals(Vec2(1, -1)));
    EXPECT_TRUE(copy->getOriginalSizeInPixels().equals(Size(5, 6)));

    // A frame made from a file name carries the name only; getTexture() looks the texture up when
    // asked. The clone has to carry the name as well for that to work.
    SpriteFrame* byName = SpriteFrame::create("grid4.png", Rect(0, 0, 2, 2));
    EXPECT_EQ(byName->getTextureFilename(), "grid4.png");
    Texture2D* loaded = byName->clone()->getTexture();  // loaded through the cache, not kept
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded, textureCache()->getTextureForKey("grid4.png"));
}

TEST_F(SpriteTest, SpriteFrameSwitchesTextureAndRect) {
    Sprite* sprite = Sprite::create("grid4.png");
    ASSERT_NE(sprite, nullptr);
    // Not premultiplied, unlike the loaded image, so the switch must change the blend function
    // along with the texture.
    Texture2D* other = blankTexture(32, 32, false);
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(other, Rect(8, 8, 16, 8), true, Vec2::ZERO, Size(8, 16)));
    EXPECT_EQ(sprite->getTexture(), other);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(8, 8, 16, 8)));
    // The size is the frame's original 8 x 16, not the 16 x 8 of its rectangle.
    EXPECT_TRUE(sprite->getContentSize().equals(Size(8, 16)));
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    sprite->setSpriteFrame(nullptr);  // ignored
    EXPECT_EQ(sprite->getTexture(), other);

    // A frame known only by its file name loads the texture through the cache.
    sprite->setDisplayFrame(SpriteFrame::create("red2.png", Rect(0, 0, 2, 2)));
    EXPECT_EQ(sprite->getTexture(), textureCache()->getTextureForKey("red2.png"));
    // The rotation of the previous frame must not linger once an unrotated one is shown.
    EXPECT_FALSE(sprite->isTextureRectRotated());

    sprite->setTexture(std::string("quadrants16.png"));
    // Setting a texture by name also resets the rectangle to the whole image, here from 2 x 2 to
    // 16 x 16.
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 16, 16)));
    // A missing file leaves the sprite usable but showing nothing: the shared white texture with
    // an empty rectangle.
    sprite->setTexture(std::string("missing.png"));
    EXPECT_EQ(sprite->getTexture(), textureCache()->getTextureForKey("/ge_2x2_white_image"));
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect::ZERO));
}

TEST_F(SpriteTest, OpacityAndColourReachTheVertices) {
    Sprite* sprite = Sprite::create("grid4.png");  // premultiplied on load
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());

    sprite->setOpacity(128);
    const Color4B expected(128, 128, 128, 128);
    // All four corners are checked, because GL blends vertex colours across the quad and one stale
    // corner would show as a gradient.
    for (const V3F_C4B_T2F* v : {&sprite->getQuad().bl, &sprite->getQuad().br, &sprite->getQuad().tl,
                                 &sprite->getQuad().tr}) {
        EXPECT_EQ(v->colors, expected);
    }

    sprite->setColor(Color3B(200, 100, 0));
    // Each channel is scaled by opacity: 200 * 128 / 255 gives 100 and 100 * 128 / 255 gives 50,
    // both rounded down.
    EXPECT_EQ(sprite->getQuad().tr.colors, Color4B(100, 50, 0, 128));

    sprite->setOpacityModifyRGB(false);
    // With the flag off the colour goes in unscaled and opacity reaches only the alpha, without
    // the colour being set again.
    EXPECT_EQ(sprite->getQuad().tr.colors, Color4B(200, 100, 0, 128));
}

TEST_F(SpriteTest, GreyModeSwapsThePrograms) {
    Sprite* sprite = Sprite::create("grid4.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setGrey(true);
    EXPECT_TRUE(sprite->isGrey());
    EXPECT_EQ(programOf(sprite), builtin(GLProgram::SHADER_NAME_POSITION_GRAYSCALE));
    sprite->setGrey(false);
    EXPECT_EQ(programOf(sprite), builtin(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

    // Without a texture only the flag changes; the first texture then picks
    // the grey program because the sprite had no program state yet.
    Owned<Sprite> bare(new Sprite());
    bare->setGrey(true);
    EXPECT_EQ(bare->getGLProgramState(), nullptr);
    // Null selects the shared white texture. As the first texture it also creates the program
    // state, so the grey flag must be set before this call to have an effect on the choice.
    bare->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(programOf(bare.get()), builtin(GLProgram::SHADER_NAME_POSITION_GRAYSCALE));
    EXPECT_EQ(bare->getTexture(), textureCache()->getTextureForKey("/ge_2x2_white_image"));
}

TEST_F(SpriteTest, PlacementChangesMarkSpriteAndChildrenDirty) {
    Sprite* parent = Sprite::create("grid4.png");
    Sprite* child = Sprite::create("grid4.png");
    ASSERT_TRUE(parent && child);
    EXPECT_TRUE(parent->isDirty());  // a fresh sprite must compute its quad
    parent->addChild(child);
    // Clears the mark left by creation on both sprites; without it the checks after the move would
    // pass even if nothing had been marked.
    parent->setBatchNode(nullptr);   // standalone again: clean
    child->setBatchNode(nullptr);
    EXPECT_FALSE(parent->isDirty());
    EXPECT_FALSE(child->isDirty());

    parent->setPosition(Vec2(5, 5));
    EXPECT_TRUE(parent->isDirty());
    // The child did not move itself, but its place depends on the parent, so the mark is passed
    // down.
    EXPECT_TRUE(child->isDirty());

    // Clears only the sprite's own mark. The recursive one stays set, so the rotation finds it and
    // stops before marking anything again.
    parent->setDirty(false);
    parent->setRotation(30);  // already recursively dirty: nothing more
    EXPECT_FALSE(parent->isDirty());
}

}  // namespace
}  // namespace ge::test
