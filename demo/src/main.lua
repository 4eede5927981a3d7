-- The demo game: the screen cycles slowly through the colours of the rainbow
-- while sprites of the demo's images (res/sprites) circle the centre. The
-- sprites pulse for their first seconds and then settle.

-- One full turn of the colour wheel takes this long.
local CYCLE_SECONDS = 6
-- One lap of the outer orbit takes this long; the inner rings run faster.
local ORBIT_SECONDS = 8
-- Sprite size and orbit radius as parts of the visible area's shorter side.
local SPRITE_SHARE = 0.16
local ORBIT_SHARE = 0.3
local SETTLE_SECONDS = 2
local PULSE_TAG = 1

-- Made by tools/make_demo_sprites.py, taken in turn.
local IMAGES = {"res/sprites/ball.png", "res/sprites/star.png", "res/sprites/gem.png"}
local SPRITE_COUNT = 9
local RINGS = {1.0, 0.7, 0.4}

-- Red, then around the wheel and back to red.
local function colourCycle()
    local stops = {{255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 0, 0}}
    local tints = {}
    for i, c in ipairs(stops) do
        tints[i] = ge.TintTo:create(CYCLE_SECONDS / #stops, c[1], c[2], c[3])
    end
    return ge.RepeatForever:create(ge.Sequence:create(tints))
end

local function pulse()
    return ge.RepeatForever:create(ge.Sequence:create(ge.ScaleBy:create(0.25, 1.25), ge.ScaleBy:create(0.25, 0.8)))
end

-- The sprites of one ring, on a node at the centre that turns them around it.
local function makeRing(ringIndex, radius, shortSide, sprites)
    local ring = ge.Node:create()
    local share = RINGS[ringIndex]
    for i = ringIndex - 1, SPRITE_COUNT - 1, #RINGS do
        local sprite = ge.Sprite:create(IMAGES[i % #IMAGES + 1])
        -- A resource folder without the images shows the colours alone.
        if sprite then
            local angle = 2 * math.pi * i / SPRITE_COUNT
            sprite:setPosition(math.cos(angle) * radius * share, math.sin(angle) * radius * share)
            sprite:setFlippedX(i % 2 == 1)
            local width = sprite:getContentSize().width
            if width > 0 then sprite:setScale(shortSide * SPRITE_SHARE / width) end
            sprite:runAction(ge.RepeatForever:create(ge.RotateBy:create(1, i % 2 == 1 and -90 or 90)))
            local pulsing = pulse()
            pulsing:setTag(PULSE_TAG)
            sprite:runAction(pulsing)
            ring:addChild(sprite, i)
            sprites[#sprites + 1] = {sprite = sprite, scale = sprite:getScale()}
        end
    end
    -- Counter-clockwise.
    ring:runAction(ge.RepeatForever:create(ge.RotateBy:create(ORBIT_SECONDS * share, -360)))
    return ring
end

local function createDemoScene()
    local director = ge.Director:getInstance()
    local visible = director:getVisibleSize()
    local origin = director:getVisibleOrigin()
    local centre = {x = origin.x + visible.width / 2, y = origin.y + visible.height / 2}
    local shortSide = math.min(visible.width, visible.height)

    local scene = ge.Scene:create()
    local background = ge.LayerColor:create({r = 255, g = 0, b = 0, a = 255})
    background:runAction(colourCycle())
    scene:addChild(background)

    local sprites = {}
    for ringIndex = 1, #RINGS do
        local ring = makeRing(ringIndex, shortSide * ORBIT_SHARE, shortSide, sprites)
        ring:setPosition(centre.x, centre.y)
        scene:addChild(ring)
    end

    -- Once, after the first seconds: the pulses stop and every sprite
    -- returns to its own size.
    local function settle()
        for _, entry in ipairs(sprites) do
            entry.sprite:stopActionByTag(PULSE_TAG)
            entry.sprite:setScale(entry.scale)
        end
        print("demo: the sprites settle")
        -- The settle is heard: a click from each audio engine (where the
        -- audio modules are registered).
        if ge.SimpleAudioEngine and geexp and geexp.AudioEngine then
            local effect = ge.SimpleAudioEngine:getInstance():playEffect("res/sounds/click.wav")
            local clickId = geexp.AudioEngine:play2d("res/sounds/click.wav", false, 0.8)
            geexp.AudioEngine:setFinishCallback(clickId, function(id, path)
                print("demo: the click " .. id .. " of " .. path .. " has played")
            end)
            print("demo: clicks " .. tostring(effect) .. " and " .. tostring(clickId))
        end
    end
    scene:runAction(ge.Sequence:create(ge.DelayTime:create(SETTLE_SECONDS), ge.CallFunc:create(settle)))
    return scene
end

local function main()
    local director = ge.Director:getInstance()
    -- Background music for the whole run, quietly.
    if ge.SimpleAudioEngine then
        local audio = ge.SimpleAudioEngine:getInstance()
        audio:setMusicVolume(0.5)
        audio:playMusic("res/sounds/music.wav", true)
        print("demo: music " .. (audio:isMusicPlaying() and "playing" or "silent"))
    end
    local scene = createDemoScene()
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
end

main()
