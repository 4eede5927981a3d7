-- What the game asks of the world around it: the account log-in through the
-- SDK, the update check, the best score kept between runs, and sounds.
local services = {}

local BEST_KEY = "demo.bestScore"
-- The log-in answers or is reported missing after this long.
local LOGIN_WAIT_SECONDS = 2

local loginAnswered = false

-- The SDKs answer through this global, on the main thread.
function __G__ON_SDK_CALLBACK__(event, result, text)
    loginAnswered = true
    if event == "initDone" then
        print("demo: the SDK is ready; asking for a log-in")
        pmx.Sdk.openLogin()
    elseif event == "loginDone" then
        -- The account's token stays out of the log.
        local account = json.decode(text or "") or {}
        print("demo: logged in (result " .. tostring(result) .. ", channel " .. tostring(account.channelId) .. ")")
    else
        print("demo: the SDK says " .. tostring(event))
    end
end

function services.logIn()
    if not (pmx and pmx.Sdk and pmx.Sdk.init) then
        print("demo: no log-in: pmx.Sdk is not registered")
        return
    end
    pmx.Sdk.init()
    local scheduler = ge.Director:getInstance():getScheduler()
    local entry
    entry = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(entry)
        if not loginAnswered then
            -- The demo ships no SDK configuration (Info.plist) and no SDK
            -- server, so the channel never reports its start.
            print("demo: no log-in: pmx.Sdk.init did not answer (the demo has no SDK configuration or server)")
        end
    end, LOGIN_WAIT_SECONDS, false)
end

-- The URL comes from the client's command line (--update-manifest).
function services.checkForUpdate()
    local url = os.getenv("GE_UPDATE_MANIFEST")
    if not url or url == "" then
        print("demo: no update manifest given; the update check is skipped")
        return
    end
    -- The URL itself stays out of the log: such URLs may carry tokens.
    if not ge.AssetsManagerEx then
        print("demo: the update check is skipped: ge.AssetsManagerEx is not in this build")
        return
    end
    print("demo: the update check is skipped: this game does not drive ge.AssetsManagerEx yet")
end

function services.bestScore()
    return ge.UserDefault:getInstance():getIntegerForKey(BEST_KEY, 0)
end

-- Keeps `score` when it beats the best; answers whether it did.
function services.offerScore(score)
    if score <= services.bestScore() then return false end
    local store = ge.UserDefault:getInstance()
    store:setIntegerForKey(BEST_KEY, score)
    store:flush()
    return true
end

local function audio()
    return ge.SimpleAudioEngine and ge.SimpleAudioEngine:getInstance()
end

function services.playMusic()
    local engine = audio()
    if not engine then return end
    engine:setMusicVolume(0.4)
    engine:playMusic("res/sounds/music.wav", true)
end

function services.playEffect(name)
    local engine = audio()
    if engine then engine:playEffect("res/sounds/" .. name .. ".wav") end
end

return services
