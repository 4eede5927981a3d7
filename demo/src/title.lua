-- The title screen: the game's name, the best score, a bobbing row of gems
-- and the player, a menu whose PLAY button fades into the level, and QUIT
-- (also the back key, Escape on a desktop, or Ctrl+Q) to leave the game.
local look = require("look")
local services = require("services")
local sprites = require("sprites")

local title = {}

local TRANSITION_SECONDS = 0.4

local function bobbingGem(x, y, delay)
    local gem = ge.Sprite:create("res/sprites/gem.png")
    gem:setPosition(x, y)
    gem:runAction(ge.Sequence:create(ge.DelayTime:create(delay), ge.CallFunc:create(function(node)
        local bob = ge.Sequence:create(ge.MoveBy:create(0.5, {x = 0, y = 18}), ge.MoveBy:create(0.5, {x = 0, y = -18}))
        node:runAction(ge.RepeatForever:create(bob))
    end)))
    return gem
end

function title.createScene()
    local game = require("game")
    local director = ge.Director:getInstance()
    local size, origin = look.visible()
    local cx = origin.x + size.width / 2

    local scene = ge.Scene:create()
    scene:addChild(ge.LayerGradient:create({r = 90, g = 170, b = 250, a = 255}, {r = 70, g = 40, b = 120, a = 255}))

    local name = look.label("GEM FALL", 104, {r = 255, g = 220, b = 60, a = 255}, 6)
    name:setPosition(cx, origin.y + size.height * 0.72)
    scene:addChild(name)
    local line = look.label("catch the falling gems", 34)
    line:setPosition(cx, origin.y + size.height * 0.72 - 100)
    scene:addChild(line)
    local best = look.label("BEST " .. services.bestScore(), 44, {r = 180, g = 255, b = 180, a = 255})
    best:setPosition(cx, origin.y + size.height * 0.52)
    scene:addChild(best)

    -- Who is logged in: follows the SDK's answer while the title shows.
    local account = look.label(services.accountText(), 30, {r = 255, g = 255, b = 255, a = 255})
    account:setPosition(origin.x + 20, origin.y + size.height - 40)
    account:setAnchorPoint({x = 0, y = 0.5})
    scene:addChild(account)
    local shown = services.accountText()
    account:scheduleUpdateWithPriorityLua(function()
        local now = services.accountText()
        if now ~= shown and account.setString then
            shown = now
            account:setString(now)
            print("demo: the title shows " .. now)
        end
    end, 0)

    for i, x in ipairs({cx - 180, cx, cx + 180}) do
        scene:addChild(bobbingGem(x, origin.y + size.height * 0.86, 0.15 * (i - 1)))
    end

    local player = sprites.player()
    player:setPosition(cx, origin.y + 200)
    player:setScale(1.5)
    player:runAction(sprites.walking())
    scene:addChild(player)

    -- The sound button pauses and resumes the music.
    local sound = geui and geui.Button and geui.Button:create("res/ui/button.png", "res/ui/button-pressed.png")
    if sound then
        local function caption()
            sound:setTitleText(services.musicOn() and "SOUND ON" or "SOUND OFF")
        end
        sound:setTitleFontName(look.FONT)
        sound:setTitleFontSize(32)
        caption()
        sound:setPosition(cx, origin.y + size.height * 0.26)
        sound:addTouchEventListener(function(_, event)
            if event ~= geui.Widget.TouchEventType.ENDED then return end
            services.setMusicOn(not services.musicOn())
            caption()
        end)
        scene:addChild(sound)
    end

    local play = ge.MenuItemLabel:create(look.label("PLAY", 80, {r = 255, g = 255, b = 255, a = 255}, 5))
    play:registerScriptTapHandler(function()
        play:setEnabled(false)
        services.playEffect("click")
        print("demo: play")
        director:replaceScene(ge.TransitionFade:create(TRANSITION_SECONDS, game.createScene()))
    end)
    local menu = ge.Menu:create(play)
    menu:setPosition(cx, origin.y + size.height * 0.37)
    scene:addChild(menu)

    -- Leaving: the Director ends, and with it the run (never os.exit: the
    -- engine ends its scenes, sounds and stored data first).
    local function quit()
        print("demo: quit")
        director:endToLua()
    end
    local quitItem = ge.MenuItemLabel:create(look.label("QUIT", 40))
    quitItem:registerScriptTapHandler(quit)
    local corner = ge.Menu:create(quitItem)
    corner:setPosition(origin.x + size.width - 70, origin.y + size.height - 40)
    scene:addChild(corner)

    -- The back key, and Ctrl+Q, quit too. Ctrl+Q counts when Q is pressed
    -- with Ctrl held, whichever is released first; the back key counts when
    -- it is released, and only when it was pressed here (not the back key
    -- that left the level).
    local layer = ge.Layer:create()
    scene:addChild(layer)
    local held = {}
    local keys = ge.EventListenerKeyboard:create()
    keys:registerScriptHandler(function(code)
        held[code] = true
        local ctrl = held[ge.KeyCode.KEY_CTRL] or held[ge.KeyCode.KEY_RIGHT_CTRL]
        if code == ge.KeyCode.KEY_Q and ctrl then quit() end
    end, ge.Handler.EVENT_KEYBOARD_PRESSED)
    keys:registerScriptHandler(function(code)
        local pressedHere = held[code]
        held[code] = nil
        if pressedHere and code == ge.KeyCode.KEY_BACK then quit() end
    end, ge.Handler.EVENT_KEYBOARD_RELEASED)
    layer:getEventDispatcher():addEventListenerWithSceneGraphPriority(keys, layer)
    return scene
end

return title
