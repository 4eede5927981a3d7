-- The player's sprite and walk, from the sheet res/sprites/player.plist.
local sprites = {}

local FRAMES = 4
local FRAME_SECONDS = 0.1

local function loadSheet()
    local cache = ge.SpriteFrameCache:getInstance()
    if not cache:getSpriteFrame("player-0.png") then cache:addSpriteFrames("res/sprites/player.plist") end
    return cache
end

function sprites.player()
    loadSheet()
    return ge.Sprite:createWithSpriteFrameName("player-0.png")
end

-- The walk, forever: a new action on each call.
function sprites.walking()
    local cache = loadSheet()
    local frames = {}
    for i = 0, FRAMES - 1 do frames[#frames + 1] = cache:getSpriteFrame("player-" .. i .. ".png") end
    return ge.RepeatForever:create(ge.Animate:create(ge.Animation:createWithSpriteFrames(frames, FRAME_SECONDS)))
end

-- The standing pose.
function sprites.standing(sprite)
    sprite:setSpriteFrame(loadSheet():getSpriteFrame("player-0.png"))
end

return sprites
