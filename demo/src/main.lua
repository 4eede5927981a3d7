-- Gem Fall, the demo game: gems rain onto a meadow and the player catches
-- them. The title screen leads into the level; the back key leads out again.
-- Scripts: services.lua (log-in, update check, best score, sounds), look.lua
-- (fonts and labels), title.lua (the title screen), game.lua (the level).

-- The game's modules sit beside this script.
package.path = "src/?.lua;" .. package.path

-- The game's one source of randomness, seeded so that runs repeat.
math.randomseed(20261215)

local services = require("services")
local title = require("title")

local function main()
    services.logIn()
    services.checkForUpdate()
    services.playMusic()
    print("demo: best score so far " .. services.bestScore())
    local director = ge.Director:getInstance()
    local scene = title.createScene()
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
end

main()
