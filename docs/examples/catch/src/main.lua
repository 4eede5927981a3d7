-- Catch: move the paddle (arrow keys, or drag) under the falling ball.
-- Three misses end the round; the best score is kept; Escape quits.
local director = ge.Director:getInstance()
local size = director:getVisibleSize()                -- GL points, origin bottom left
local store = ge.UserDefault:getInstance()

local function label(text, y)
    local l = ge.Label:createWithSystemFont(text, "DejaVu Sans", 36)
    l:setPosition(size.width / 2, y)
    return l
end

local function gameOver(score)
    local best = math.max(score, store:getIntegerForKey("catch.best", 0))
    store:setIntegerForKey("catch.best", best)
    store:flush()                                      -- written whole to the writable folder
    print("catch: game over, score " .. score .. ", best " .. best)
    local scene = ge.Scene:create()
    scene:addChild(label("GAME OVER " .. score .. " (best " .. best .. ")", size.height / 2))
    director:replaceScene(ge.TransitionFade:create(0.5, scene))
end

local scene = ge.Scene:create()
local layer = ge.LayerColor:create({r = 20, g = 30, b = 60, a = 255})  -- colours are tables
scene:addChild(layer)
local paddle = ge.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 120, 20)
paddle:setPosition(size.width / 2 - 60, 40)
local ball = ge.LayerColor:create({r = 255, g = 200, b = 40, a = 255}, 30, 30)
local info = label("", size.height - 40)
layer:addChild(paddle); layer:addChild(ball); layer:addChild(info)
local score, misses, speed, step = 0, 0, 300, 0
local function drop() ball:setPosition(math.random(0, size.width - 30), size.height) end
local function show() info:setString("SCORE " .. score .. "   MISSES " .. misses .. "/3") end

local H = ge.Handler                                   -- handler kinds by name
local keys = ge.EventListenerKeyboard:create()
keys:registerScriptHandler(function(code)
    if code == ge.KeyCode.KEY_LEFT_ARROW then step = -1 elseif code == ge.KeyCode.KEY_RIGHT_ARROW then step = 1 end
end, H.EVENT_KEYBOARD_PRESSED)
keys:registerScriptHandler(function(code)
    if code == ge.KeyCode.KEY_BACK then director:endToLua() else step = 0 end  -- never os.exit
end, H.EVENT_KEYBOARD_RELEASED)
layer:getEventDispatcher():addEventListenerWithSceneGraphPriority(keys, layer)
local touch = ge.EventListenerTouchOneByOne:create()
local function follow(t) paddle:setPositionX(t:getLocation().x - 60) return true end
touch:registerScriptHandler(follow, H.EVENT_TOUCH_BEGAN)
touch:registerScriptHandler(follow, H.EVENT_TOUCH_MOVED)
layer:getEventDispatcher():addEventListenerWithSceneGraphPriority(touch, layer)

layer:scheduleUpdateWithPriorityLua(function(dt)        -- the frame hook: dt in seconds
    paddle:setPositionX(math.max(0, math.min(size.width - 120, paddle:getPositionX() + step * 600 * dt)))
    ball:setPositionY(ball:getPositionY() - speed * dt)
    local x, px = ball:getPositionX(), paddle:getPositionX()
    if ball:getPositionY() <= 60 and x + 30 >= px and x <= px + 120 then
        score, speed = score + 1, speed + 20
        print("catch: score " .. score); show(); drop()
    elseif ball:getPositionY() < 0 then
        misses = misses + 1; show(); drop()
        if misses == 3 then layer:unscheduleUpdate(); gameOver(score) end
    end
end, 0)

math.randomseed(7)
drop(); show()
director:runWithScene(scene)
