// Calls a script can make that used to crash, hang or corrupt memory: each is
// made from Lua as a game would, then frames are drawn, and the call must be
// refused (a log line or a Lua error) with the engine still drawing.
#include <string>

#include "LuaFrameSupport.h"
#include "TestSupport.h"
#include "effects/ParticleBatchNode.h"
#include "effects/ParticleSystemQuad.h"
#include "renderer/TextureAtlas.h"
#include "scene/ClippingNode.h"
#include "scene/NodeGrid.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "tilemaps/TMXLayer.h"

namespace ge::test {
namespace {

const RGBA kRed{255, 0, 0, 255};

std::string joined(const LogCapture& log) {
    std::string all;
    for (const std::string& line : log.lines()) all += line + "\n";
    return all;
}

class ScriptMisuse : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES); }

    // Every module, as the client registers them at launch.
    void SetUp() override {
        LuaFrameTest::SetUp();
        lua::register_lua_modules(L, nullptr);
    }

    // A running scene "scene" with a red 2 x 2 sprite scaled to cover the
    // lower left quarter of the window ("red").
    void startScene() {
        ok(R"(
            scene = ge.Scene:create()
            red = ge.Sprite:create("sprite/red2.png")
            red:setAnchorPoint({x = 0, y = 0})
            red:setScale(16)
            scene:addChild(red)
            ge.Director:getInstance():runWithScene(scene)
        )");
        frame();
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
};

// A grid's target or a clipping node's stencil that would draw the node
// itself (the node, an ancestor) is refused as addChild refuses a cycle; a
// cycle made afterwards through addChild is cut where the node meets itself.
TEST_F(ScriptMisuse, GridTargetsAndStencilsThatWouldDrawTheirOwnerAreRefused) {
    startScene();
    LogCapture log;
    ok(R"(
        holder = ge.Node:create()
        grid = ge.NodeGrid:create()
        holder:addChild(grid)
        scene:addChild(holder)
        grid:setTarget(grid)
        grid:setTarget(holder)
        grid:setTarget(scene)
    )");
    EXPECT_EQ(global<NodeGrid>("grid")->getTarget(), nullptr);
    ok(R"(
        target = ge.Sprite:create("sprite/green2.png")
        grid:setTarget(target)

        clip = ge.ClippingNode:create()
        clip:addChild(ge.Sprite:create("sprite/blue2.png"))
        scene:addChild(clip)
        clip:setStencil(clip)
        clip:setStencil(scene)
        clipRefused = clip:getStencil()
    )");
    EXPECT_EQ(global<NodeGrid>("grid")->getTarget(), global<Node>("target"));
    EXPECT_EQ(eval("clipRefused"), "nil");
    EXPECT_TRUE(log.contains(
        "ge: NodeGrid::setTarget: the node would draw this one, which would draw it again; refused"));
    EXPECT_TRUE(log.contains(
        "ge: ClippingNode::setStencil: the node would draw this one, which would draw it again; refused"));
    frames(2);
    EXPECT_EQ(pixel(4, 4), kRed);

    // A node holding the grid or the clipping node, added under the target
    // or stencil after it was set: addChild refuses the cycle too.
    ok(R"(
        outer = ge.NodeGrid:create()
        inner = ge.Node:create()
        outer:setTarget(inner)
        inner:addChild(outer)
        scene:addChild(inner)

        stencil = ge.Node:create()
        clip2 = ge.ClippingNode:create(stencil)
        clip2:addChild(ge.Sprite:create("sprite/blue2.png"))
        stencil:addChild(clip2)
        scene:addChild(stencil)
        outerParent = outer:getParent()
        clip2Parent = clip2:getParent()
    )");
    EXPECT_EQ(eval("outerParent"), "nil");
    EXPECT_EQ(eval("clip2Parent"), "nil");
    EXPECT_TRUE(log.contains("ge: Node::addChild: the child holds a node that draws this one or an ancestor: the "
                             "tree would draw itself"));
    frames(2);
    EXPECT_EQ(pixel(4, 4), kRed);
}

// Every setter that keeps a node to draw or act through (beside its
// children, or as a child it names) refuses the node itself, its parent and
// an ancestor, as the grid's and the clipping node's do: a log line naming the
// setter, the kept node unchanged, and the next frames drawn. A fine node is
// kept; a cycle closed afterwards through addChild is refused there. Each
// row's `use` is what crashed, overflowed or looped with a cycle in place.
TEST_F(ScriptMisuse, EverySetterOfAKeptNodeRefusesOneThatWouldDrawItsHolder) {
    startScene();
    const std::string sprite = "ge.Sprite:create('sprite/green2.png')";
    const std::string scale9 = "geui.Scale9Sprite:create('sprite/green2.png')";
    const std::string menuItem = "ge.MenuItemSprite:create(ge.Sprite:create('sprite/blue2.png'), nil)";
    const std::string button = "ge.ControlButton:create('b', 'Arial', 12)";
    const std::string toggle = "ge.MenuItemToggle:create(ge.MenuItemFont:create('a'))";
    struct Setter {
        const char* name;    // as the refusal line names it
        std::string holder;  // makes `h`
        std::string kind;    // makes a parent, an ancestor or a fine node the setter takes
        bool selfFits;       // whether the holder itself passes the binding's argument check
        const char* set;     // gives `x` to `h`
        const char* get;     // what `h` keeps
        const char* use;     // what a cycle broke
    };
    const Setter setters[] = {
        {"RenderTexture::setSprite", "ge.RenderTexture:create(8, 8)", sprite, false, "h:setSprite(x)",
         "h:getSprite()", ""},
        {"ProgressTimer::setSprite", "ge.ProgressTimer:create(" + sprite + ")", sprite, false, "h:setSprite(x)",
         "h:getSprite()", "h:setPercentage(50)"},
        {"NodeGrid::setTarget", "ge.NodeGrid:create()", sprite, true, "h:setTarget(x)", "", ""},
        {"ClippingNode::setStencil", "ge.ClippingNode:create()", sprite, true, "h:setStencil(x)",
         "h:getStencil()", ""},
        {"ControlButton::setTitleLabelForState", button, sprite, true, "h:setTitleLabelForState(x, 1)",
         "h:getTitleLabelForState(1)", "h:setColor({r = 1, g = 2, b = 3}); h:setOpacity(9); h:setHighlighted(true)"},
        {"ControlButton::setBackgroundSpriteForState", button, scale9, false,
         "h:setBackgroundSpriteForState(x, 1)", "h:getBackgroundSpriteForState(1)",
         "h:setColor({r = 1, g = 2, b = 3}); h:setOpacity(9); h:setHighlighted(true)"},
        {"ControlButton::setTitleLabel", button, sprite, true, "h:setTitleLabel(x)", "h:getTitleLabel()",
         "h:getTitleLabel():setVisible(true)"},
        {"ControlButton::setBackgroundSprite", button, scale9, false, "h:setBackgroundSprite(x)",
         "h:getBackgroundSprite()", "h:getBackgroundSprite():setVisible(true)"},
        {"MenuItemSprite::setNormalImage", menuItem, sprite, true, "h:setNormalImage(x)", "h:getNormalImage()",
         "h:setEnabled(false); h:setEnabled(true)"},
        {"MenuItemSprite::setSelectedImage", menuItem, sprite, true, "h:setSelectedImage(x)",
         "h:getSelectedImage()", "h:selected(); h:unselected()"},
        {"MenuItemSprite::setDisabledImage", menuItem, sprite, true, "h:setDisabledImage(x)",
         "h:getDisabledImage()", "h:setEnabled(false); h:setEnabled(true)"},
        {"MenuItemLabel::setLabel", "ge.MenuItemFont:create('l')", sprite, true, "h:setLabel(x)", "h:getLabel()",
         "h:setString('m')"},
        {"MenuItemToggle::addSubItem", toggle, menuItem, true, "h:addSubItem(x)",
         "(function() h:setSelectedIndex(1) return h:getSelectedItem() end)()", "h:selected(); h:unselected()"},
        {"MenuItemToggle::setSubItems", toggle, menuItem, true, "h:setSubItems({x})",
         "(function() h:setSelectedIndex(0) return h:getSelectedItem() end)()",
         "h:selected(); h:unselected(); h:activate()"},
        {"ScrollView::setContainer", "ge.ScrollView:create()", sprite, true, "h:setContainer(x)",
         "h:getContainer()", "h:getContentSize(); h:setContentSize({width = 5, height = 5})"},
        {"Scale9Sprite::updateWithSprite", scale9, sprite, false,
         "h:updateWithSprite(x, {x = 0, y = 0, width = 2, height = 2}, false, {x = 0, y = 0, width = 0, height = 0})",
         "h:getSprite()", "h:setScale9Enabled(false)"},
        // A bone's display is drawn by its armature.
        {"Bone::addDisplay",
         "(function() local a = studio.Armature:create(); bone = studio.Bone:create('b'); a:addBone(bone, ''); "
         "return a end)()",
         sprite, true, "bone:addDisplay(x, 0); bone:changeDisplayWithIndex(0, true)", "", ""},
        // A rich text's custom node becomes a child of the text's own
        // container when the text is laid out.
        {"RichText::pushBackElement", "geui.RichText:create()", sprite, true,
         "h:pushBackElement(geui.RichElementCustomNode:create(0, {r = 255, g = 255, b = 255}, 255, x)); "
         "h:formatText()",
         "", ""},
    };
    LogCapture log;
    for (const Setter& setter : setters) {
        SCOPED_TRACE(setter.name);
        const std::string tree = "before = nil; after = nil; anc = " + setter.kind + "; par = " + setter.kind + "; h = " + setter.holder +
                                 "; fine = " + setter.kind + "\n";
        const std::string get = *setter.get ? setter.get : "nil";
        const std::string refusal = std::string("ge: ") + setter.name + ": ";
        for (const char* given : {"h", "par", "anc", "fine"}) {
            SCOPED_TRACE(given);
            const bool self = std::string(given) == "h";
            const bool fine = std::string(given) == "fine";
            if (self && !setter.selfFits) continue;
            log.clear();
            ok(tree + "anc:addChild(par); par:addChild(h); anc:setPosition(48, 48); scene:addChild(anc)\n"
                      "before = " + get + "\n"
                      "x = " + given + "\n" + setter.set + "\n"
                      "after = " + get + "\n" + setter.use);
            if (fine) {
                if (*setter.get) {
                    EXPECT_EQ(eval("rawequal(after, fine)"), "true");
                }
                EXPECT_FALSE(log.contains("refused")) << joined(log);
            } else {
                EXPECT_EQ(eval("rawequal(after, before)"), "true");
                EXPECT_TRUE(log.contains(refusal)) << joined(log);
            }
            frames(2);
            EXPECT_EQ(pixel(4, 4), kRed);
        }
        // The cycle closed the other way round: the fine node kept first,
        // then the holder's tree added under it.
        log.clear();
        ok(tree + "anc:addChild(par); par:addChild(h); x = fine\n" + setter.set + "\n" + "fine:addChild(anc)\n" +
           "scene:addChild(fine)\n" + "ancParent = anc:getParent()");
        EXPECT_EQ(eval("ancParent"), "nil");
        EXPECT_TRUE(log.contains("ge: Node::addChild: ")) << joined(log);
        frames(2);
        EXPECT_EQ(pixel(4, 4), kRed);
    }
}

// Every node kind draws its vertices from a buffer, where a client pointer
// would be read as an offset into that buffer: the attribute is refused
// there (logged once) and the node draws as before.
TEST_F(ScriptMisuse, ClientVertexAttributesAreRefusedWhereANodeDrawsFromABuffer) {
    startScene();
    LogCapture log;
    ok(R"(
        local GL_FLOAT = 0x1406
        local corners = {0, 0, 64, 0, 0, 64, 64, 64}
        red:getGLProgramState():setVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, corners)
        local dots = ge.DrawNode:create()
        dots:drawDot({x = 40, y = 40}, 4, {r = 0, g = 1, b = 0, a = 1})
        dots:getGLProgramState():setVertexAttribPointer("a_color", 4, GL_FLOAT, false, 0, {1, 1, 1, 1})
        scene:addChild(dots)
    )");
    frames(3);
    EXPECT_TRUE(log.contains("ge.GLProgramState:setVertexAttribPointer: 'a_position' is not used: this node draws its "
                             "vertices from a buffer"));
    EXPECT_EQ(pixel(4, 4), kRed);
    EXPECT_EQ(pixel(40, 40), (RGBA{0, 255, 0, 255}));
}

// tolua.cast completes a short class name and refuses unknown names and
// casts to a class the object is not; nothing reaches tolua++ that could
// crash it, even inside pcall.
TEST_F(ScriptMisuse, CastsCompleteShortNamesAndRefuseWhatTheObjectIsNot) {
    ok(R"(
        view = ge.ScrollView:create()
        node = ge.Node:create()
        asView = tolua.cast(view, "ScrollView")
        asNode = tolua.cast(view, "Node")
    )");
    EXPECT_EQ(eval("rawequal(asView, view)"), "true");
    EXPECT_EQ(eval("tolua.type(asView)"), "ge.ScrollView");
    EXPECT_EQ(eval("tolua.type(asNode)"), "ge.ScrollView");
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"tolua.cast(node, 'NoSuchClass')", "tolua.cast: unknown type 'NoSuchClass'"},
        {"tolua.cast(node, 'ge.NoSuchClass')", "tolua.cast: unknown type 'ge.NoSuchClass'"},
        {"tolua.cast(node, 'ScrollView')", "tolua.cast: a 'ge.Node' is not a 'ge.ScrollView'"},
        {"tolua.cast(node, 'ge.Sprite')", "tolua.cast: a 'ge.Node' is not a 'ge.Sprite'"},
        {"tolua.cast(3, 'ge.Node')", "tolua.cast: cannot cast a number to 'ge.Node'"},
        {"tolua.cast(node, 7)", "tolua.cast: the type must be a string"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.code), c.error) << c.code;
        EXPECT_EQ(eval(std::string("select(2, pcall(function() return ") + c.code + " end))"), c.error) << c.code;
    }
    EXPECT_EQ(eval("tolua.cast(nil, 'Node')"), "nil");
    EXPECT_EQ(eval("tolua.type(tolua.cast(node, 'Node'))"), "ge.Node");
    EXPECT_EQ(eval("select(2, pcall(tolua.cast, node, 'TMXLayer'))"), "tolua.cast: a 'ge.Node' is not a 'geexp.TMXLayer'");
}

// The tile layer of "ge": a size set past its GID array, and a layer made
// with new and never initialised, are refused instead of read or drawn.
TEST_F(ScriptMisuse, TileLayersRefuseCellsPastTheirTilesAndDrawNothingUninitialised) {
    startScene();
    LogCapture log;
    ok(R"(
        map = ge.TMXTiledMap:create("tilemaps/ortho-zlib.tmx")
        layer = map:getLayer("ground")
        local size = layer:getLayerSize()
        layer:setLayerSize({width = size.width * 100, height = size.height * 100})
        far = layer:getTileGIDAt({x = size.width * 50, y = size.height * 50})
        layer:setTileGID(3, {x = size.width * 50, y = size.height * 50})
        farTile = layer:getTileAt({x = size.width * 50, y = size.height * 50})
        near = layer:getTileGIDAt({x = 0, y = 0})
        scene:addChild(map)

        bare = ge.TMXLayer:new()
        bare:setLayerSize({width = 4, height = 4})
        bareGid = bare:getTileGIDAt({x = 1, y = 1})
        bare:setTileGID(1, {x = 1, y = 1})
        scene:addChild(bare)
        bare:addChild(ge.Sprite:create("sprite/red2.png"))
    )");
    frames(2);
    EXPECT_EQ(eval("far"), "0");
    EXPECT_EQ(eval("farTile"), "nil");
    EXPECT_NE(eval("near"), "0");
    EXPECT_EQ(eval("bareGid"), "0");
    EXPECT_TRUE(log.contains("ge: TMXLayer: no tile at (1, 1)"));
    EXPECT_NE(pixel(4, 4), (RGBA{0, 0, 0, 255}));  // the map is drawn
}

// A batched particle system's atlas index and batch are checked against the
// batch's atlas; a system (and a sprite) joins a batch only as its child, so
// it never keeps a freed batch.
TEST_F(ScriptMisuse, ParticleAtlasIndicesAndBatchesAreChecked) {
    startScene();
    LogCapture log;
    ok(R"(
        local texture = ge.ParticleFire:create():getTexture()
        batch = ge.ParticleBatchNode:createWithTexture(texture, 16)
        small = ge.ParticleFire:createWithTotalParticles(8)
        batch:addChild(small)
        scene:addChild(batch)
        small:setAtlasIndex(1000000)
        small:setAtlasIndex(-1)
        keptIndex = small:getAtlasIndex()

        big = ge.ParticleFire:createWithTotalParticles(400)
        big:setBatchNode(batch)
        bigBatch = big:getBatchNode()
        scene:addChild(big)

        loose = ge.ParticleFire:createWithTotalParticles(20)
        loose:retain()
        local other = ge.ParticleBatchNode:createWithTexture(texture, 64)
        other:addChild(loose)
        looseBatch = loose:getBatchNode()

        stray = ge.Sprite:create("sprite/red2.png")
        stray:setBatchNode(ge.SpriteBatchNode:create("sprite/red2.png"))
        strayBatch = stray:getBatchNode()
        scene:addChild(stray)
    )");
    EXPECT_EQ(eval("strayBatch"), "nil");
    EXPECT_TRUE(log.contains("ge.Sprite:setBatchNode: a sprite joins a batch node through addChild; refused"));
    EXPECT_EQ(eval("rawequal(looseBatch, nil)"), "false");
    EXPECT_EQ(eval("keptIndex"), "0");
    EXPECT_EQ(eval("bigBatch"), "nil");
    EXPECT_TRUE(log.contains("ge: ParticleSystem::setAtlasIndex: index 1000000 is outside the batch's atlas"));
    EXPECT_TRUE(log.contains("ge: ParticleSystem::setBatchNode: a system draws into a batch node only as its child "
                             "(add it with addChild)"));
    frames(30);
    // The batch that held "loose" went with the frame's pool and let go of
    // it; the system draws on its own.
    ok("loose:removeFromParent(); scene:addChild(loose); loose:release()");
    EXPECT_EQ(eval("loose:getBatchNode()"), "nil");
    frames(10);
    EXPECT_EQ(pixel(4, 4), kRed);
}

// Numbers that make no sense are refused or clamped, each with a log line,
// instead of being stored as something else without a word.
TEST_F(ScriptMisuse, BadNumbersAreRefusedOrClampedWithALogLine) {
    TempDir dir;
    const std::string animation = dir.write("model.c3t", R"({"version":"0.5","animations":[{"id":"walk","length":2}]})");
    startScene();
    LogCapture log;
    ok(R"(
        local widget = geui.Widget:create()
        widget:setContentSize({width = -5, height = 0 / 0})
        widgetSize = widget:getContentSize()

        local view = geui.ScrollView:create()
        view:setContentSize({width = 20, height = 20})
        view:setInnerContainerSize({width = 20, height = 100})
        scene:addChild(view)
        view:jumpToPercentVertical(150)
        above = view:getInnerContainer():getPositionY()
        view:jumpToPercentVertical(100)
        atFull = view:getInnerContainer():getPositionY()
        view:jumpToPercentVertical(0 / 0)
        view:jumpToPercentBothDirection({x = -3, y = 1e9})

        slider = ge.ControlSlider:create("sprite/red2.png", "sprite/green2.png", "sprite/blue2.png")
        slider:setValue(0.5)
        slider:setValue(0 / 0)
        sliderValue = slider:getValue()
    )");
    ok(R"(
        layer = ge.Layer:create()
        layer:setTouchMode(7)
        touchMode = layer:getTouchMode()
    )");
    ok(R"(
        board = ge.BillBoard:create("sprite/red2.png", 5)
        board:setMode(1)
        board:setMode(3)
        boardMode = board:getMode()
    )");
    ok(R"(
        cube = ge.Sprite3D:create("obj/cube.obj")
        cube:setLightMask(-1)
        allLights = cube:getLightMask()
        cube:setLightMask(2.5)
        keptMask = cube:getLightMask()
        cube:setLightMask(2 ^ 40)
    )");
    ok(R"(
        label = ge.Label:create()
        label:setWidth(100)
        label:setWidth(1e12)
        label:setWidth(-1)
        labelWidth = label:getWidth()

        huge = ge.RenderTexture:create(1e10, 1)
    )");
    ok("walk = ge.Animation3D:create('" + animation + "', 'walk')");
    EXPECT_EQ(eval("widgetSize.width .. ' ' .. widgetSize.height"), "0 0");
    EXPECT_EQ(eval("above == atFull"), "true");
    EXPECT_EQ(eval("sliderValue"), "0.5");
    EXPECT_EQ(eval("touchMode"), "0");
    EXPECT_EQ(eval("boardMode"), "1");
    EXPECT_EQ(eval("allLights"), "4294967295");
    EXPECT_EQ(eval("keptMask"), "4294967295");
    EXPECT_EQ(eval("cube:getLightMask()"), "4294967295");
    EXPECT_EQ(eval("labelWidth"), "100");
    EXPECT_EQ(eval("huge"), "nil");
    for (const char* range : {"ge.Animate3D:create(walk, -1, 1)", "ge.Animate3D:create(walk, 0, -1)",
                              "ge.Animate3D:create(walk, 3, 1)", "ge.Animate3D:create(walk, 0 / 0, 1)",
                              "ge.Animate3D:create(walk, 0, 0 / 0)", "ge.Animate3D:createWithFrames(walk, 10, 5)"}) {
        EXPECT_EQ(eval(range), "nil") << range;
    }
    EXPECT_EQ(eval("ge.Animate3D:create(walk, 0.5, 1):getDuration()"), "1");
    for (const char* line :
         {"ge: Widget::setContentSize: -5 x ", "nan is no size; 0 x 0 is used",
          "ge: ScrollView::jumpToPercentVertical: 150% is outside 0 ... 100; 100% is used",
          "nan% is outside 0 ... 100; 0% is used",
          "ge: ScrollView::jumpToPercentBothDirection: -3% is outside 0 ... 100; 0% is used",
          "ge: ControlSlider::setValue: NaN is no value; refused",
          "ge: Layer::setTouchMode: 7 is no touch mode (0 all at once, 1 one by one); refused",
          "ge: BillBoard: 5 is no billboard mode (0 to the camera's position, 1 to its view); 0 is used",
          "ge: BillBoard::setMode: 3 is no billboard mode (0 to the camera's position, 1 to its view); refused",
          "ge.Sprite3D:setLightMask: 2.5 is no 32-bit light mask; the mask stays 4294967295",
          "ge: Label::setDimensions: 1e+12 x 0 is outside 0 ... 1.67772e+07; refused",
          "ge: Label::setDimensions: -1 x 0 is outside 0 ... 1.67772e+07; refused",
          "ge: RenderTexture: refused a size of 2147483647 x 1 points (2.14748e+09 x 1 pixels)",
          "ge: Animate3D::create: the range from -1 for 1 does not lie in the animation of 2 s; refused"}) {
        EXPECT_TRUE(log.contains(line)) << line;
    }
    frame();
    EXPECT_EQ(pixel(4, 4), kRed);
}

// A script may release only the references it took with retain: not the
// Director's services, the GL view, a node its parent holds, an object a
// pool holds. Each refused release raises and changes nothing.
TEST_F(ScriptMisuse, AScriptReleasesOnlyWhatItRetained) {
    const char* kRefused = "ge.Ref:release would free an object that an autorelease pool still holds";
    startScene();
    ok(R"(
        held = ge.Sprite:create("sprite/green2.png")
        held:setScale(4)
        held:setAnchorPoint({x = 0, y = 0})
        held:setPosition({x = 40, y = 40})
        scene:addChild(held)
    )");
    frame();  // the pool has let go: only the scene holds the sprite
    for (const char* object :
         {"ge.Director:getInstance():getTextureCache()", "ge.Director:getInstance():getScheduler()",
          "ge.Director:getInstance():getActionManager()", "ge.Director:getInstance():getEventDispatcher()",
          "ge.Director:getInstance():getOpenGLView()", "ge.Director:getInstance():getRunningScene()",
          "ge.SpriteFrameCache:getInstance()", "ge.AnimationCache:getInstance()", "ge.GLProgramCache:getInstance()",
          "held", "ge.Node:create()"}) {
        const std::string take = std::string("local o = ") + object + "; ";
        EXPECT_EQ(run(take + "o:release()"), kRefused) << object;
        // What the script retained, it may give back, and no more.
        ok(take + "o:retain(); o:retain(); o:release(); o:release()");
        EXPECT_EQ(run(take + "o:release()"), kRefused) << object;
    }
    frames(2);
    EXPECT_EQ(eval("tolua.isnull(held)"), "false");
    EXPECT_EQ(pixel(4, 4), kRed);
    EXPECT_EQ(pixel(44, 44), (RGBA{0, 255, 0, 255}));
}

// A parent or a component's owner comes from addChild and addComponent: a
// script may not set one of its own, which the engine would keep as a raw
// pointer after the node it names is gone.
TEST_F(ScriptMisuse, ParentsAndOwnersCannotBeSetByAScript) {
    startScene();
    ok(R"(
        parent = ge.Node:create()
        child = ge.Node:create()
        component = ge.Component:create()
        component:setName("c")
    )");
    EXPECT_EQ(run("child:setParent(parent)"), "ge.Node:setParent: a node gets its parent through addChild; refused");
    EXPECT_EQ(run("component:setOwner(parent)"),
              "ge.Component:setOwner: a component gets its owner through addComponent; refused");
    EXPECT_EQ(eval("child:getParent()"), "nil");
    EXPECT_EQ(eval("component:getOwner()"), "nil");
    ok(R"(
        parent = ge.Node:create()
        child = ge.Node:create()
        parent:addChild(child)
        child:setParent(parent)  -- its parent already: no change
        component = ge.Component:create()
        component:setName("c")
        parent:addComponent(component)
        component:setOwner(parent)
    )");
    EXPECT_EQ(eval("rawequal(child:getParent(), parent) and rawequal(component:getOwner(), parent)"), "true");
    EXPECT_EQ(run("child:setParent(nil)"), "ge.Node:setParent: a node gets its parent through addChild; refused");
    EXPECT_EQ(run("component:setOwner(nil)"),
              "ge.Component:setOwner: a component gets its owner through addComponent; refused");
    frame();
    EXPECT_EQ(pixel(4, 4), kRed);
}

// A node a script names as an action's target (startWithTarget, setTarget,
// setOriginalTarget) lives as long as the action, so the action never steps
// or returns a freed node; a composite's inner actions keep theirs too.
TEST_F(ScriptMisuse, ActionTargetsSetByAScriptLiveAsLongAsTheAction) {
    startScene();
    for (const char* link : {"startWithTarget", "setTarget", "setOriginalTarget"}) {
        ok(std::string(R"(
            target = ge.Node:create()
            action = ge.MoveBy:create(1, {x = 10, y = 0})
            action:retain()
            action:)") + link + "(target)");
        frames(2);  // the frame's pool has let go of the node
        EXPECT_EQ(eval("tolua.isnull(target)"), "false") << link;
        EXPECT_EQ(eval("rawequal(action:getTarget() or action:getOriginalTarget(), target)"), "true") << link;
        ok("action:release()");  // the action goes, and with it the node
        frame();
        EXPECT_EQ(eval("tolua.isnull(target)"), "true") << link;
    }
    ok(R"(
        first = ge.Node:create()
        second = ge.Node:create()
        sequence = ge.Sequence:create(ge.MoveBy:create(1, {x = 10, y = 0}), ge.MoveBy:create(1, {x = 0, y = 10}))
        sequence:retain()
        sequence:startWithTarget(first)
        sequence:update(0.75)
        sequence:startWithTarget(second)
    )");
    frames(2);
    ok("sequence:update(0.25); sequence:update(0.75)");
    EXPECT_EQ(eval("first:getPositionX() .. ',' .. first:getPositionY()"), "10,5");
    EXPECT_EQ(eval("second:getPositionX() .. ',' .. second:getPositionY()"), "10,5");
    ok("sequence:release()");
    frame();
    EXPECT_EQ(eval("tolua.isnull(first) and tolua.isnull(second)"), "true");
    EXPECT_EQ(pixel(4, 4), kRed);
}

// A touch is never optional: each function taking one raises for nil (or
// a freed touch) instead of reading through a null pointer.
TEST_F(ScriptMisuse, NilTouchesAreRefused) {
    startScene();
    ok(R"(
        node = ge.Node:create()
        control = ge.Control:create()
        slider = ge.ControlSlider:create("sprite/red2.png", "sprite/green2.png", "sprite/blue2.png")
        switch = ge.ControlSwitch:create(ge.Sprite:create("sprite/red2.png"), ge.Sprite:create("sprite/green2.png"),
                                         ge.Sprite:create("sprite/blue2.png"), ge.Sprite:create("sprite/red2.png"))
    )");
    for (const char* call : {"node:convertTouchToNodeSpace(nil)", "node:convertTouchToNodeSpaceAR(nil)",
                             "control:getTouchLocation(nil)", "control:isTouchInside(nil)",
                             "slider:isTouchInside(nil)", "slider:locationFromTouch(nil)",
                             "switch:locationFromTouch(nil)"}) {
        EXPECT_NE(run(call).find("argument 1 is nil; it takes (Touch)"), std::string::npos) << call;
    }
    ok("touch = ge.Touch:new(); touch:setTouchInfo(1, 3, 4)");
    EXPECT_EQ(eval("node:convertTouchToNodeSpace(touch).x"), "3");
    frame();
    EXPECT_EQ(pixel(4, 4), kRed);
}

// What scripts can reach of tolua++ itself is checked before it runs:
// tolua.inherit takes a table and an engine object, tolua.takeownership
// (which would have Lua's collector free an engine object) is refused, and
// a class's events and collector, reachable as fields of its table, take
// only what Lua itself passes them. All of it holds inside pcall too.
TEST_F(ScriptMisuse, ToluaFunctionsAndClassEventsRefuseOddArguments) {
    startScene();
    ok("node = ge.Node:create(); profile = geexp.AudioProfile:new()");
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"tolua.inherit()", "tolua.inherit: takes a table and an engine object"},
        {"tolua.inherit(1, 2)", "tolua.inherit: takes a table and an engine object"},
        {"tolua.inherit(node, {})", "tolua.inherit: takes a table and an engine object"},
        {"tolua.inherit({}, {})", "tolua.inherit: takes a table and an engine object"},
        {"tolua.takeownership(node)", "tolua.takeownership: engine objects are owned by the engine, not by scripts"},
        {"ScriptHandlerMgr.__gc()", "__gc: takes an engine object's box"},
        {"ScriptHandlerMgr.__gc(5)", "__gc: takes an engine object's box"},
        {"ge.Node.__gc({})", "__gc: takes an engine object's box"},
        {"ge.AABB.__index()", "class event: takes an engine object or class first, not no value"},
        {"ge.AABB.__index(ge.AABB)", "class event: too few arguments"},
        {"geexp.AudioProfile['.collector'](7)", ".collector: takes an engine object's box"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.code), c.error) << c.code;
        EXPECT_EQ(eval(std::string("select(2, pcall(function() return ") + c.code + " end))"), c.error) << c.code;
    }
    // A table standing for an object still works; a direct __gc of a live
    // object changes nothing, and a collector run by hand frees what its box
    // owns once, leaving the box reading as freed.
    ok("stand = {}; tolua.inherit(stand, node); ScriptHandlerMgr.__gc(ScriptHandlerMgr:getInstance())");
    ok("ge.Node.__gc(node)");
    EXPECT_EQ(eval("tolua.isnull(node)"), "false");
    ok("geexp.AudioProfile['.collector'](profile)");
    EXPECT_EQ(eval("tolua.isnull(profile)"), "true");
    ok("geexp.AudioProfile['.collector'](profile); collectgarbage(); collectgarbage()");
    frame();
    EXPECT_EQ(pixel(4, 4), kRed);
}

// Text of any length is laid out in time linear in its length: a 1 MiB
// string in a bitmap-font text or a system-font label no longer takes
// minutes (the layout summed each line's width again for every character).
TEST_F(ScriptMisuse, MegabyteStringsInLabelsAreLaidOutPromptly) {
    startScene();
    ok(R"(
        local huge = string.rep("a", 1024 * 1024)
        bm = geui.TextBMFont:create(huge, "bmfont/sans.fnt")
        system = ge.Label:createWithSystemFont(huge, "sans", 12)
        systemSize = system:getContentSize()
        item = ge.MenuItemFont:create(huge)
    )");
    EXPECT_EQ(eval("bm ~= nil and system ~= nil and item ~= nil"), "true");
    frame();
    EXPECT_EQ(pixel(4, 4), kRed);
}

// A node given itself as its user object would hold itself for good (the
// sanitizer run's leak check sees it).
TEST_F(ScriptMisuse, ANodeCannotBeItsOwnUserObject) {
    LogCapture log;
    ok("node = ge.Node:create(); node:setUserObject(node)");
    EXPECT_TRUE(log.contains("ge: Node::setUserObject: a node cannot hold itself; refused"));
}

// A frame hook may remove its own node, the node's last holder: the node is
// not read after the hook returns (the sanitizer run sees a freed read).
TEST_F(ScriptMisuse, AFrameHookMayRemoveItsOwnNode) {
    startScene();
    ok(R"(
        hooked = ge.Node:create()
        scene:addChild(hooked)
        hookRuns = 0
        hooked:scheduleUpdateWithPriorityLua(function()
            hookRuns = hookRuns + 1
            hooked:removeFromParent()
        end, 0)
    )");
    frames(3);
    EXPECT_EQ(eval("hookRuns"), "1");
    EXPECT_EQ(eval("tolua.isnull(hooked)"), "true");
    EXPECT_EQ(pixel(4, 4), kRed);
}

// A handler that makes the engine call it again without end (an event
// listener dispatching its own event, an action stepping its own manager)
// is cut off instead of running the C stack out: handlers nest at most 128
// deep, and a manager's update is not entered again while it steps.
TEST_F(ScriptMisuse, HandlersThatCallThemselvesThroughTheEngineAreCutOff) {
    startScene();
    LogCapture log;
    ok(R"(
        local dispatcher = ge.Director:getInstance():getEventDispatcher()
        echoes = 0
        echo = ge.EventListenerCustom:create("echo", function()
            echoes = echoes + 1
            dispatcher:dispatchEvent(ge.EventCustom:new("echo"))
        end)
        dispatcher:addEventListenerWithFixedPriority(echo, 1)
        dispatcher:dispatchEvent(ge.EventCustom:new("echo"))

        steps = 0
        local manager = ge.Director:getInstance():getActionManager()
        red:runAction(ge.RepeatForever:create(ge.Sequence:create(ge.CallFunc:create(function()
            steps = steps + 1
            manager:update(0)
        end), ge.DelayTime:create(10))))
    )");
    EXPECT_TRUE(log.contains("[LUA ERROR] Lua handlers nested more than 128 calls deep; this one is not run"));
    EXPECT_EQ(eval("echoes > 100 and echoes <= 128"), "true") << eval("echoes");
    frames(2);
    EXPECT_TRUE(log.contains("ge: ActionManager::update: called while it updates; refused"));
    EXPECT_EQ(eval("steps"), "1");
    EXPECT_EQ(pixel(4, 4), kRed);
}

// The tree is walked by recursion, so a chain of nodes is refused past 1000
// deep, built downwards or by adding a deep branch; entering a deep tree
// takes time linear in its size (it took the square of its depth).
TEST_F(ScriptMisuse, NodeChainsStopAThousandDeep) {
    startScene();
    LogCapture log;
    ok(R"(
        local function chain(top, count)
            local node = top
            for i = 1, count do
                local child = ge.Node:create()
                node:addChild(child)
                if child:getParent() == nil then return i - 1 end
                node = child
            end
            return count
        end
        local holder = ge.Node:create()
        scene:addChild(holder)                 -- depth 2
        downwards = chain(holder, 1500)
        branch = ge.Node:create()
        branchLength = chain(branch, 500)      -- 501 deep on its own
        local deep = holder
        for i = 1, 600 do deep = deep:getChildren()[1] end
        deep:addChild(branch)
        branchAdded = branch:getParent() ~= nil
        holder:getChildren()[1]:addChild(branch)
        shallowAdded = branch:getParent() ~= nil
    )");
    EXPECT_EQ(eval("downwards"), "998");
    EXPECT_EQ(eval("branchLength"), "500");
    EXPECT_EQ(eval("branchAdded"), "false");
    EXPECT_EQ(eval("shallowAdded"), "true");
    EXPECT_TRUE(log.contains("ge: Node::addChild: the tree would be more than 1000 nodes deep"));
    frames(2);
    EXPECT_EQ(pixel(4, 4), kRed);
}


// A search's callback may remove, add or free children anywhere, the searched
// node included: the search goes on over the children as they were when it
// reached them, passing over those that have left their parent since (it
// read the freed list or nodes).
TEST_F(ScriptMisuse, SearchCallbacksMayChangeTheTree) {
    startScene();
    std::string allTwenty;
    for (int k = 1; k <= 20; ++k) allTwenty += (k > 1 ? " c" : "c") + std::to_string(k);
    std::string twentyG;
    for (int k = 1; k <= 20; ++k) twentyG += k > 1 ? " g" : "g";
    struct Case {
        const char* pattern;
        const char* callback;  // the body of function(node)
        const char* result;    // read after the search
        std::string expected;
    };
    const char* visitsAndCount = "table.concat(visits, ' ') .. '/' .. parent:getChildrenCount()";
    const Case cases[] = {
        {"c.*", "parent:removeAllChildren(); collectgarbage()", visitsAndCount, "c1/0"},
        {"c.*", "for j = 1, 3 do local x = ge.Node:create(); x:setName('c'); parent:addChild(x) end", visitsAndCount,
         allTwenty + "/80"},
        {"c.*",
         "local next = parent:getChildByName('c' .. (tonumber(node:getName():sub(2)) + 1))\n"
         "if next then next:removeFromParent() end",
         visitsAndCount, "c1 c3 c5 c7 c9 c11 c13 c15 c17 c19/10"},
        // Recursive: the matched node's parent empties itself as the search
        // walks its list.
        {"//g", "node:getParent():removeAllChildren(); collectgarbage()", visitsAndCount, twentyG + "/20"},
        // The searched node leaves the scene, its last holder.
        {"//c1", "parent:removeFromParent(); collectgarbage()",
         "table.concat(visits, ' ') .. '/' .. tostring(tolua.isnull(parent))", "c1/true"},
    };
    for (const Case& c : cases) {
        ok(R"(
            parent = ge.Node:create()
            scene:addChild(parent)
            for k = 1, 20 do
                local child = ge.Node:create(); child:setName('c' .. k); parent:addChild(child)
                for j = 1, 2 do local g = ge.Node:create(); g:setName('g'); child:addChild(g) end
            end
            visits = {}
        )");
        frame();  // the frame's pool lets go: the tree alone holds the nodes
        ok(std::string("parent:enumerateChildren('") + c.pattern + "', function(node)\n" +
           "visits[#visits + 1] = node:getName()\n" + c.callback + "\nreturn false end)");
        EXPECT_EQ(eval(c.result), c.expected) << c.pattern << ": " << c.callback;
        ok("if not tolua.isnull(parent) then parent:removeFromParent() end");
        frame();
        EXPECT_EQ(pixel(4, 4), kRed);
    }
}

// A node's enter and exit hooks may take its siblings away: a sibling taken
// before its turn gets no hook from that walk (it was entered detached, its
// frame hook and actions running with no parent), one taken after it entered
// leaves (it stayed running), and one moved under another running parent is
// entered once, there.
TEST_F(ScriptMisuse, EnterAndExitHooksMayTakeSiblingsAway) {
    startScene();
    frame();  // the scene runs from the second frame
    ok(R"(
        function build(taker, event, take)
            events = {}
            holder = ge.Node:create(); holder:retain()
            other = ge.Node:create(); scene:addChild(other)
            kids = {}
            for i = 1, 3 do
                local kid = ge.Node:create(); kids[i] = kid
                kid:registerScriptHandler(function(ev)
                    events[#events + 1] = 'k' .. i .. ':' .. ev
                    if i == taker and ev == event then take() end
                end)
                holder:addChild(kid)
            end
            updates = 0; actions = 0
            kids[3]:scheduleUpdateWithPriorityLua(function() updates = updates + 1 end, 0)
            kids[3]:runAction(ge.RepeatForever:create(ge.Sequence:create(
                ge.DelayTime:create(0), ge.CallFunc:create(function() actions = actions + 1 end))))
        end
        function state()
            local out = {}
            for i = 1, 3 do
                local parent = kids[i]:getParent()
                local where = parent == nil and 'none' or (parent == holder and 'holder' or 'other')
                out[i] = where .. (kids[i]:isRunning() and '+' or '-')
            end
            return table.concat(events, ' ') .. ' | ' .. table.concat(out, ' ')
        end
    )");
    struct Case {
        const char* what;
        const char* taker;  // kid index, event, what its hook does
        const char* event;
        const char* take;
        const char* expected;  // state() once the holder has entered the scene
        const char* kid3Runs;  // "updates/actions > 0" over the frames after
    };
    const Case cases[] = {
        {"before their turn", "1", "enter", "holder:removeChild(kids[2], false); holder:removeChild(kids[3], false)",
         "k1:enter k1:enterTransitionFinish | holder+ none- none-", "false"},
        {"after it entered", "3", "enter", "holder:removeChild(kids[1], false)",
         "k1:enter k2:enter k3:enter k1:exit k2:enterTransitionFinish k3:enterTransitionFinish"
         " | none- holder+ holder+",
         "true"},
        {"moved under a running parent", "1", "enter", "holder:removeChild(kids[3], false); other:addChild(kids[3])",
         "k1:enter k3:enter k3:enterTransitionFinish k2:enter k1:enterTransitionFinish k2:enterTransitionFinish"
         " | holder+ holder+ other+",
         "true"},
    };
    for (const Case& c : cases) {
        ok(std::string("build(") + c.taker + ", '" + c.event + "', function() " + c.take + " end)");
        ok("scene:addChild(holder); holder:release()");
        EXPECT_EQ(eval("state()"), c.expected) << c.what;
        frames(3);
        EXPECT_EQ(eval("updates > 0 and actions > 0"), c.kid3Runs) << c.what;
        ok("holder:removeFromParent(); other:removeFromParent()");
        frame();
    }

    // Exit hooks: a sibling taken during the holder's exit walk leaves once.
    ok("build(1, 'exit', function() holder:removeChild(kids[3], false) end)");
    ok("scene:addChild(holder); holder:release(); events = {}");
    ok("holder:removeFromParent()");
    EXPECT_EQ(eval("state()"),
              "k1:exitTransitionStart k2:exitTransitionStart k3:exitTransitionStart k1:exit k3:exit k2:exit"
              " | holder- holder- none-");
    EXPECT_EQ(pixel(4, 4), kRed);
}

// A listener may free its own node: the event's current target reads nil
// after that (it was the freed node), and the node's other listeners are
// not called.
TEST_F(ScriptMisuse, AnEventsTargetIsNilOnceAListenerFreedIt) {
    startScene();
    ok(R"(
        node = ge.Node:create(); scene:addChild(node)
        seen = {}
        local dispatcher = ge.Director:getInstance():getEventDispatcher()
        dispatcher:addEventListenerWithSceneGraphPriority(ge.EventListenerCustom:create('x', function(e)
            seen[#seen + 1] = tostring(rawequal(e:getCurrentTarget(), node))
            node:removeFromParent(); collectgarbage(); collectgarbage()
            seen[#seen + 1] = tostring(e:getCurrentTarget())
        end), node)
        dispatcher:addEventListenerWithSceneGraphPriority(ge.EventListenerCustom:create('x', function(e)
            seen[#seen + 1] = 'second ' .. tostring(e:getCurrentTarget())
        end), node)
    )");
    frame();  // the frame's pool lets go: the scene alone holds the node
    ok("ge.Director:getInstance():getEventDispatcher():dispatchEvent(ge.EventCustom:new('x'))");
    EXPECT_EQ(eval("table.concat(seen, ' ')"), "true nil");
    EXPECT_EQ(eval("tolua.isnull(node)"), "true");
    frame();
    EXPECT_EQ(pixel(4, 4), kRed);
}

}  // namespace
}  // namespace ge::test
