-- The level: the map res/maps/level.tmx drawn as tiles, its "solids" as the
-- physics world's static boxes, gems falling from the sky under gravity and
-- the player walking where the touch is. A gem the player touches is caught
-- (score, sparks, a blip); a gem that lands on the ground or a platform is
-- missed and fades. A round lasts ROUND_SECONDS: when the time is up the
-- score stays on the screen a moment, then the title comes back. The back
-- key ends the round early.
local look = require("look")
local services = require("services")
local sprites = require("sprites")

local game = {}

local GRAVITY = -900
local PLAYER_SPEED = 720        -- points per second
local SPAWN_SECONDS = 0.4
local SPAWN_HEIGHT = 960        -- above the visible origin
local GEM_RADIUS = 28
local GEM_SCALE = 1.0
local PLAYER_SCALE = 1.5
local CATCH_POINTS = 10
local KEY_BACK = ge.KeyCode.KEY_BACK  -- 7, the phone's back key (Escape on a desktop)
local ROUND_SECONDS = 60
local RESULT_SECONDS = 3        -- the final score shows this long
local WALK_TAG = 1

-- Physics categories: what collides with what, and who is told.
local PLAYER, GEM, SOLID = 1, 2, 4
local TAG_PLAYER, TAG_GEM, TAG_SOLID = 1, 2, 3

-- Where the gems fall, in turn (x as a share of the visible width).
local DROPS = {0.5, 0.3, 0.65, 0.1, 0.4, 0.7, 0.9, 0.35, 0.6, 0.45}

local function staticBox(x, y, width, height)
    local node = ge.Node:create()
    node:setTag(TAG_SOLID)
    node:setPosition(x + width / 2, y + height / 2)
    local body = ge.PhysicsBody:createBox({width = width, height = height}, {0, 0.3, 0.8})
    body:setDynamic(false)
    body:setCategoryBitmask(SOLID)
    body:setCollisionBitmask(GEM)
    body:setContactTestBitmask(GEM)
    node:setPhysicsBody(body)
    return node
end

local function sparks(x, y)
    local burst = ge.ParticleSystemQuad:create({
        maxParticles = 80, duration = 0.2, emitterType = 0,
        textureFileName = "res/sprites/spark.png",
        angle = 90, angleVariance = 180, speed = 320, speedVariance = 100,
        gravityx = 0, gravityy = -400,
        particleLifespan = 0.6, particleLifespanVariance = 0.15,
        startParticleSize = 40, startParticleSizeVariance = 12, finishParticleSize = 10,
        startColorRed = 1, startColorGreen = 0.9, startColorBlue = 0.3, startColorAlpha = 1,
        finishColorRed = 1, finishColorGreen = 0.4, finishColorBlue = 0.1, finishColorAlpha = 0,
        blendFuncSource = 770, blendFuncDestination = 1,
    })
    burst:setPosition(x, y)
    burst:setAutoRemoveOnFinish(true)
    return burst
end

function game.createScene()
    local director = ge.Director:getInstance()
    local size, origin = look.visible()

    local scene = ge.Scene:createWithPhysics()
    scene:getPhysicsWorld():setGravity({x = 0, y = GRAVITY})
    scene:addChild(ge.LayerGradient:create({r = 40, g = 60, b = 140, a = 255}, {r = 120, g = 190, b = 240, a = 255}))

    -- The level and its solids.
    local map = ge.TMXTiledMap:create("res/maps/level.tmx")
    map:setPosition(origin.x, origin.y)
    scene:addChild(map)
    for _, box in ipairs(map:getObjectGroup("solids"):getObjects()) do
        scene:addChild(staticBox(origin.x + box.x, origin.y + box.y, box.width, box.height))
    end
    local spawn = map:getObjectGroup("marks"):getObject("spawn")

    -- The player walks on the ground and feels no gravity; it only catches.
    local player = sprites.player()
    player:setTag(TAG_PLAYER)
    -- Standing on the spawn mark's bottom edge.
    player:setPosition(origin.x + spawn.x + spawn.width / 2, origin.y + spawn.y + 32 * PLAYER_SCALE)
    player:setScale(PLAYER_SCALE)
    local body = ge.PhysicsBody:createBox({width = 48 * PLAYER_SCALE, height = 52 * PLAYER_SCALE})
    body:setGravityEnable(false)
    body:setRotationEnable(false)
    body:setCategoryBitmask(PLAYER)
    body:setCollisionBitmask(0)
    body:setContactTestBitmask(GEM)
    player:setPhysicsBody(body)
    scene:addChild(player, 2)

    local layer = ge.Layer:create()
    scene:addChild(layer, 3)

    local score, best = 0, services.bestScore()
    local scoreLabel = look.label("SCORE 0", 44)
    scoreLabel:setAnchorPoint(0, 1)
    layer:addChild(scoreLabel)
    local bestLabel = look.label("BEST " .. best, 44, {r = 180, g = 255, b = 180, a = 255})
    bestLabel:setAnchorPoint(1, 1)
    layer:addChild(bestLabel)
    local timeLeft = ROUND_SECONDS
    local timeLabel = look.label(tostring(ROUND_SECONDS), 44, {r = 255, g = 230, b = 120, a = 255})
    timeLabel:setAnchorPoint(0.5, 1)
    layer:addChild(timeLabel)

    -- The top line, laid out by the labels' measured widths whenever one
    -- changes: the score at the left, the best at the right, the time in
    -- the middle of the screen or, when the score or the best reach into
    -- it, of the room between them; when the three do not fit with a gap
    -- between each, all three shrink alike.
    local MARGIN, GAP = 20, 24
    local function layOutTopLine()
        local widths = scoreLabel:getContentSize().width + timeLabel:getContentSize().width +
                       bestLabel:getContentSize().width
        local room = size.width - 2 * MARGIN - 2 * GAP
        local scale = widths > room and room / widths or 1
        local top = origin.y + size.height - 16
        local left, right = origin.x + MARGIN, origin.x + size.width - MARGIN
        for _, label in ipairs({scoreLabel, timeLabel, bestLabel}) do label:setScale(scale) end
        scoreLabel:setPosition(left, top)
        bestLabel:setPosition(right, top)
        local half = timeLabel:getContentSize().width * scale / 2
        local lowest = left + scoreLabel:getContentSize().width * scale + GAP + half
        local highest = right - bestLabel:getContentSize().width * scale - GAP - half
        local middle = math.min(math.max(origin.x + size.width / 2, lowest), highest)
        timeLabel:setPosition(middle, top)
    end
    layOutTopLine()

    -- Touches set where the player walks to.
    local targetX = player:getPositionX()
    local touches = ge.EventListenerTouchOneByOne:create()
    local function follow(touch)
        targetX = touch:getLocation().x
        return true
    end
    touches:registerScriptHandler(follow, ge.Handler.EVENT_TOUCH_BEGAN)
    touches:registerScriptHandler(follow, ge.Handler.EVENT_TOUCH_MOVED)
    layer:getEventDispatcher():addEventListenerWithSceneGraphPriority(touches, layer)

    local caught, missed = {}, {}
    local contacts = ge.EventListenerPhysicsContact:create()
    contacts:registerScriptHandler(function(contact)
        local a = contact:getShapeA():getBody():getNode()
        local b = contact:getShapeB():getBody():getNode()
        if not a or not b then return false end
        if b:getTag() == TAG_GEM then a, b = b, a end
        if a:getTag() ~= TAG_GEM or a.done then return false end
        if b:getTag() == TAG_PLAYER then
            a.done = true
            caught[#caught + 1] = a
            return false
        end
        if b:getTag() == TAG_SOLID then
            a.done = true
            missed[#missed + 1] = a
        end
        return true
    end, ge.Handler.EVENT_PHYSICS_CONTACT_BEGIN)
    layer:getEventDispatcher():addEventListenerWithSceneGraphPriority(contacts, layer)

    local drops, sinceSpawn, over = 0, SPAWN_SECONDS / 2, false

    -- Time is up: the gems stop, the score stays a moment, the title comes back.
    local function timeUp()
        over = true
        print("demo: time is up, score " .. score .. ", best " .. services.bestScore())
        local result = look.label("TIME UP", 96, {r = 255, g = 220, b = 60, a = 255}, 5)
        result:setPosition(origin.x + size.width / 2, origin.y + size.height * 0.62)
        layer:addChild(result)
        local final = look.label("SCORE " .. score, 64)
        final:setPosition(origin.x + size.width / 2, origin.y + size.height * 0.62 - 110)
        layer:addChild(final)
        layer:runAction(ge.Sequence:create(ge.DelayTime:create(RESULT_SECONDS), ge.CallFunc:create(function()
            director:replaceScene(ge.TransitionFade:create(0.4, require("title").createScene()))
        end)))
    end
    local function dropGem()
        drops = drops + 1
        local gem = ge.Sprite:create("res/sprites/gem.png")
        gem:setTag(TAG_GEM)
        gem:setScale(GEM_SCALE)
        gem:setPosition(origin.x + size.width * DROPS[(drops - 1) % #DROPS + 1], origin.y + SPAWN_HEIGHT)
        local gemBody = ge.PhysicsBody:createCircle(GEM_RADIUS, {0.5, 0.4, 0.6})
        gemBody:setCategoryBitmask(GEM)
        gemBody:setCollisionBitmask(SOLID + GEM)
        gemBody:setContactTestBitmask(PLAYER + SOLID)
        gem:setPhysicsBody(gemBody)
        scene:addChild(gem, 1)
    end

    -- Caught and missed gems are settled after the physics step told of them.
    local function settle()
        for _, gem in ipairs(caught) do
            score = score + CATCH_POINTS
            scoreLabel:setString("SCORE " .. score)
            print("demo: score " .. score)
            if services.offerScore(score) then
                best = score
                bestLabel:setString("BEST " .. best)
            end
            layOutTopLine()
            scene:addChild(sparks(gem:getPositionX(), gem:getPositionY()), 4)
            services.playEffect("catch")
            gem:removeFromParent()
        end
        for _, gem in ipairs(missed) do
            services.playEffect("miss")
            gem:runAction(ge.Sequence:create(ge.FadeOut:create(0.5), ge.RemoveSelf:create()))
        end
        caught, missed = {}, {}
    end

    local function walk(dt)
        local x = player:getPositionX()
        local step = PLAYER_SPEED * dt
        if math.abs(targetX - x) <= step then
            if player:getActionByTag(WALK_TAG) then
                player:stopActionByTag(WALK_TAG)
                sprites.standing(player)
            end
            player:setPositionX(targetX)
            return
        end
        local direction = targetX > x and 1 or -1
        player:setFlippedX(direction < 0)
        player:setPositionX(x + direction * step)
        if not player:getActionByTag(WALK_TAG) then
            local walking = sprites.walking()
            walking:setTag(WALK_TAG)
            player:runAction(walking)
        end
    end

    layer:scheduleUpdateWithPriorityLua(function(dt)
        if over then return end
        settle()
        walk(dt)
        local before = math.ceil(timeLeft)
        timeLeft = math.max(0, timeLeft - dt)
        if math.ceil(timeLeft) ~= before then
            timeLabel:setString(tostring(math.ceil(timeLeft)))
            layOutTopLine()
        end
        if timeLeft <= 0 then
            timeUp()
            return
        end
        sinceSpawn = sinceSpawn + dt
        if sinceSpawn >= SPAWN_SECONDS then
            sinceSpawn = sinceSpawn - SPAWN_SECONDS
            dropGem()
        end
    end, 0)

    -- The back key ends the game.
    local keys = ge.EventListenerKeyboard:create()
    keys:registerScriptHandler(function(code)
        if code ~= KEY_BACK or over then return end
        over = true
        print("demo: game over, score " .. score .. ", best " .. services.bestScore())
        director:replaceScene(ge.TransitionFade:create(0.4, require("title").createScene()))
    end, ge.Handler.EVENT_KEYBOARD_RELEASED)
    layer:getEventDispatcher():addEventListenerWithSceneGraphPriority(keys, layer)
    print("demo: the level \"" .. tostring(map:getProperty("title")) .. "\" starts")
    return scene
end

return game
