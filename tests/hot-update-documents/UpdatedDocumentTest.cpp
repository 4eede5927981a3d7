// Documents changed by a hot update find the files they name by a relative
// name: a real update (ge.AssetsManagerEx from a script, its manifest and
// files served on 127.0.0.1) ships some documents alone, and one named
// picture alone; each reader then loads its document and must have read the
// right copy of every file it names (the bundle's where the update did not
// ship it, the update's where it did), seen in the texture cache and in the
// pictures' sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../network/NetworkTestSupport.h"
#include "3d/Sprite3D.h"
#include "core/FileUtils.h"
#include "editor-support/skel/Atlas.h"
#include "effects/ParticleSystemQuad.h"
#include "LuaTestSupport.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/EventDispatcher.h"
#include "scene/SpriteFrameCache.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "text/Label.h"
#include "text/LabelAtlas.h"
#include "tilemaps/FastTMXLayer.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXObjectGroup.h"
#include "tilemaps/TMXTiledMap.h"

namespace {

using namespace ge;

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A map in maps/ whose sheet is in sheets/ (naming its picture beside
// itself) and whose crate comes from a template in templates/.
std::string mapText(const std::string& sheet) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" height=\"2\" "
           "tilewidth=\"32\" tileheight=\"32\" infinite=\"0\" nextlayerid=\"3\" nextobjectid=\"2\">\n"
           " <tileset firstgid=\"1\" source=\"../sheets/" + sheet + "\"/>\n"
           " <layer id=\"1\" name=\"ground\" width=\"2\" height=\"2\">\n"
           "  <data encoding=\"base64\">AQAAAAIAAAADAAAABAAAAA==</data>\n"
           " </layer>\n"
           " <objectgroup id=\"2\" name=\"things\">\n"
           "  <object id=\"1\" template=\"../templates/crate.tx\" x=\"8\" y=\"8\"/>\n"
           " </objectgroup>\n"
           "</map>\n";
}

std::string sheetText(const std::string& picture) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<tileset version=\"1.8\" name=\"tiles\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"4\" "
           "columns=\"2\">\n"
           " <image source=\"" + picture + "\" width=\"64\" height=\"64\"/>\n"
           "</tileset>\n";
}

const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<template>\n"
    " <object name=\"crate\" width=\"16\" height=\"16\">\n"
    "  <properties>\n"
    "   <property name=\"kind\" value=\"crate\"/>\n"
    "  </properties>\n"
    " </object>\n"
    "</template>\n";

// A particle definition naming its picture beside itself.
std::string particleText() {
    std::string text = readFixture("particles/finite.plist");
    const size_t end = text.rfind("</dict>");
    return text.insert(end, "\t<key>textureFileName</key>\n\t<string>fire.png</string>\n");
}

class UpdatedDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        lua::register_lua_modules(L, nullptr);
        test::useWritableFolder(writable.str());
        FileUtils::getInstance()->setSearchPaths({bundle.str() + "/"});
    }
    void TearDown() override { test::resetEngine(); }

    // A file of the bundle, listed in the installed manifest.
    void bundled(const std::string& name, const std::string& bytes) {
        bundle.write(name, bytes);
        installed.emplace_back(name, bytes);
    }
    // A new version of a file, shipped by the update.
    void shipped(const std::string& name, const std::string& bytes) {
        server.write("pkg/" + name, bytes);
        update.emplace_back(name, bytes);
    }
    static std::string manifest(const std::string& packageUrl, const std::string& manifestUrl,
                                const std::string& version,
                                const std::vector<std::pair<std::string, std::string>>& files) {
        std::string assets;
        for (const auto& [name, bytes] : files) {
            assets += std::string(assets.empty() ? "" : ", ") + "\"" + name + "\": {\"md5\": \"" +
                      test::md5Hex(bytes) + "\"}";
        }
        return "{\"packageUrl\": \"" + packageUrl + "\", \"remoteManifestUrl\": \"" + manifestUrl +
               "\", \"version\": \"" + version + "\", \"assets\": {" + assets + "}}";
    }

    // Runs the update as a game's script does and waits for its end.
    void runUpdate() {
        // The remote manifest: the installed files, with the shipped ones' new
        // digests; an unchanged file is not downloaded.
        std::vector<std::pair<std::string, std::string>> remote;
        for (const auto& file : installed) {
            auto newer = std::find_if(update.begin(), update.end(), [&](const auto& u) { return u.first == file.first; });
            remote.push_back(newer != update.end() ? *newer : file);
        }
        server.write("project.manifest", manifest(peer.url("/pkg/"), peer.url("/project.manifest"), "2.0", remote));
        const std::string local = bundle.write(
            "project.manifest", manifest(peer.url("/pkg/"), peer.url("/project.manifest"), "1.0", installed));
        const std::string script =
            "done, failed = false, 0\n"
            "am = ge.AssetsManagerEx:create('" + local + "', '" + storage.str() + "')\n"
            "am:retain()\n"
            "listener = ge.EventListenerAssetsManagerEx:create(am, function(event)\n"
            "  local code = event:getEventCode()\n"
            "  if code == 8 then done = true elseif code == 9 or code == 7 then failed = failed + 1 end\n"
            "end)\n"
            "ge.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
            "am:update()\n";
        ASSERT_EQ(luaL_dostring(L, script.c_str()), 0) << lua_tostring(L, -1);
        ASSERT_TRUE(test::pumpUntil([&] { return eval("done") == "true"; }, 15)) << "failed: " << eval("failed");
        ASSERT_EQ(luaL_dostring(L, "ge.Director:getInstance():getEventDispatcher():removeEventListener(listener)\n"
                                   "am:release()\n"),
                  0);
    }

    std::string eval(const std::string& expression) {
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) == 0) result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }

    // The texture the cache holds for a file of the bundle or the update.
    Texture2D* texture(const std::string& fullPath) {
        return Director::getInstance()->getTextureCache()->getTextureForKey(fullPath);
    }

    test::WindowStage stage{64, 64};
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    test::TempDir server;
    test::TempDir bundle;
    test::TempDir writable;
    test::TempDir storage{writable.path()};
    test::PeerProcess peer{{"http", server.str()}};
    std::vector<std::pair<std::string, std::string>> installed;
    std::vector<std::pair<std::string, std::string>> update;
};

// One update ships a new version of each document alone (a moved tile, a
// changed emitter: the named files are unchanged, so the manifest's digests
// keep them out of the update), and a new picture alone for a document it
// does not ship. Every reader must read its named files from the bundle in
// the first case and the update's picture in the second.
TEST_F(UpdatedDocuments, EachReaderFindsTheFilesItsUpdatedDocumentNames) {
    const std::string picture = readFixture("skel/hero.png");  // 64 x 64
    const std::string widePicture = readFixture("tilemaps/holes.png");  // 64 x 32
    bundled("maps/level.tmx", mapText("tiles.tsx"));
    bundled("sheets/tiles.tsx", sheetText("tiles.png"));
    bundled("sheets/tiles.png", picture);
    bundled("templates/crate.tx", kTemplate);
    bundled("maps/bundled.tmx", mapText("other.tsx"));
    bundled("sheets/other.tsx", sheetText("other.png"));
    bundled("sheets/other.png", picture);
    bundled("fonts/digits.plist", readFixture("bmfont/digits.plist"));
    bundled("fonts/digits.png", readFixture("bmfont/digits.png"));
    bundled("fonts/sans.fnt", readFixture("bmfont/sans.fnt"));
    bundled("fonts/sans.png", readFixture("bmfont/sans.png"));
    bundled("skel/hero.atlas", readFixture("skel/hero.atlas"));
    bundled("skel/hero.png", picture);
    bundled("models/cube.obj", readFixture("obj/cube.obj"));
    bundled("models/cube.mtl", readFixture("obj/cube.mtl"));
    bundled("models/blue.png", picture);
    bundled("models/red.png", picture);
    bundled("models/skinned/strip.c3b", readFixture("bundles/skinned/strip.c3b"));
    bundled("models/skinned/red.png", readFixture("bundles/skinned/red.png"));  // 2 x 2
    bundled("particles/fire.plist", particleText());
    bundled("particles/fire.png", picture);
    bundled("sheets/sheet.plist", readFixture("sheets/sheet-v3.plist"));
    bundled("sheets/sheet.png", readFixture("sheets/sheet.png"));

    for (const char* document : {"maps/level.tmx", "fonts/digits.plist", "fonts/sans.fnt", "skel/hero.atlas",
                                 "models/cube.obj", "models/skinned/strip.c3b", "particles/fire.plist", "sheets/sheet.plist"}) {
        auto file = std::find_if(installed.begin(), installed.end(), [&](const auto& f) { return f.first == document; });
        shipped(document, file->second + "\n");
    }
    shipped("sheets/other.png", widePicture);
    runUpdate();
    ASSERT_EQ(FileUtils::getInstance()->fullPathForFilename("maps/level.tmx"), storage.str() + "/maps/level.tmx");
    ASSERT_EQ(FileUtils::getInstance()->fullPathForFilename("sheets/tiles.png"), bundle.str() + "/sheets/tiles.png");

    const std::string b = bundle.str() + "/";
    struct Case {
        const char* reader;
        std::function<bool()> load;
        std::string picture;  // the named picture that must be read
        int width, height;
    };
    auto tileMap = [](const char* name) {
        return [name] {
            TMXTiledMap* map = TMXTiledMap::create(name);
            if (!map || !map->getLayer("ground")) return false;
            TMXObjectGroup* things = map->getObjectGroup("things");
            // The template gives the object its property.
            return things && !things->getObjects().empty() &&
                   things->getObjects()[0].asValueMap().count("kind") &&
                   things->getObjects()[0].asValueMap().at("kind").asString() == "crate";
        };
    };
    const Case cases[] = {
        {"tile map, its external sheet, picture and template", tileMap("maps/level.tmx"), b + "sheets/tiles.png", 64, 64},
        {"fast tile map",
         []() -> bool {
             auto* map = experimental::TMXTiledMap::create("maps/level.tmx");
             return map && map->getLayer("ground");
         },
         b + "sheets/tiles.png", 64, 64},
        {"tile map in the bundle whose picture alone was updated", tileMap("maps/bundled.tmx"),
         storage.str() + "/sheets/other.png", 64, 32},
        {"character map", [] { return LabelAtlas::create("12", "fonts/digits.plist") != nullptr; },
         b + "fonts/digits.png", 256, 64},
        {"bitmap font", [] { return Label::createWithBMFont("fonts/sans.fnt", "1") != nullptr; },
         b + "fonts/sans.png", 256, 128},
        {"skeleton atlas",
         [] {
             skel::skAtlas* atlas = skel::skAtlas_createFromFile("skel/hero.atlas", nullptr);
             const bool paged = atlas && atlas->pages && atlas->pages->rendererObject;
             if (atlas) skel::skAtlas_dispose(atlas);
             return paged;
         },
         b + "skel/hero.png", 64, 64},
        {"OBJ model and its materials", [] { return Sprite3D::create("models/cube.obj") != nullptr; },
         b + "models/red.png", 64, 64},
        {"3D bundle", [] { return Sprite3D::create("models/skinned/strip.c3b") != nullptr; },
         b + "models/skinned/red.png", 2, 2},
        {"particle definition", [] { return ParticleSystemQuad::create("particles/fire.plist") != nullptr; },
         b + "particles/fire.png", 64, 64},
        {"sprite sheet",
         [] {
             SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheets/sheet.plist");
             return SpriteFrameCache::getInstance()->getSpriteFrameByName("red3") != nullptr;
         },
         b + "sheets/sheet.png", 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        test::LogCapture lines;
        EXPECT_TRUE(c.load());
        Texture2D* read = texture(c.picture);
        std::string said;
        for (const std::string& line : lines.lines()) said += line + "\n";
        EXPECT_NE(read, nullptr) << said;
        if (!read) continue;
        EXPECT_EQ(read->getPixelsWide(), c.width);
        EXPECT_EQ(read->getPixelsHigh(), c.height);
    }
}

}  // namespace
