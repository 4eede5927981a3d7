-- The demo's fonts, colours and text: every label is the game's own font
-- with a dark outline.
local look = {}

look.FONT = "res/fonts/game.ttf"
look.OUTLINE = {r = 30, g = 20, b = 60, a = 255}

function look.label(text, size, colour, outlineWidth)
    local label = ge.Label:createWithTTF(text, look.FONT, size)
    if not label then
        print("demo: the font " .. look.FONT .. " cannot be used")
        return ge.Node:create()
    end
    label:setTextColor(colour or {r = 255, g = 255, b = 255, a = 255})
    label:enableOutline(look.OUTLINE, outlineWidth or 3)
    return label
end

-- The visible area: its size and its origin.
function look.visible()
    local director = ge.Director:getInstance()
    return director:getVisibleSize(), director:getVisibleOrigin()
end

return look
