-- What the game asks of the world around it: the account log-in through the
-- SDK, the update check, the best score kept between runs, and sounds.
local services = {}

local BEST_KEY = "demo.bestScore"
-- The log-in answers or is reported missing after this long.
local LOGIN_WAIT_SECONDS = 2

local loginAnswered = false
-- The logged-in player's account number, once the SDK said.
local player = nil
local loginState = "signing in"

-- The SDKs answer through this global, on the main thread.
function __G__ON_SDK_CALLBACK__(event, result, text)
    loginAnswered = true
    if event == "initDone" then
        print("demo: the SDK is ready; asking for a log-in")
        pmx.Sdk.openLogin()
    elseif event == "initFail" then
        -- The SDK server refused the start or could not be reached: the
        -- game goes on without an account and says why.
        local reason = json.decode(text or "") or {}
        loginState = "offline"
        print("demo: no log-in: the SDK could not start (" .. tostring(reason.msg) .. ")")
    elseif event == "loginDone" then
        -- The account's token stays out of the log.
        local account = json.decode(text or "") or {}
        player = account.uin
        loginState = player and "logged in" or "no account"
        print("demo: logged in as player " .. tostring(account.uin) .. " (result " .. tostring(result) ..
              ", channel " .. tostring(account.channelId) .. ")")
    else
        print("demo: the SDK says " .. tostring(event))
    end
end

-- What the title shows of the account: "PLAYER <number>" once logged in.
function services.accountText()
    if player then return "PLAYER " .. player end
    return string.upper(loginState)
end

function services.logIn()
    if not (pmx and pmx.Sdk and pmx.Sdk.init) then
        print("demo: no log-in: pmx.Sdk is not registered")
        loginState = "offline"
        return
    end
    pmx.Sdk.init()
    local scheduler = ge.Director:getInstance():getScheduler()
    local entry
    entry = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(entry)
        if not loginAnswered then
            -- scripts/run starts the local SDK server; without it nothing
            -- answers the SDK's start.
            loginState = "offline"
            print("demo: no log-in: pmx.Sdk.init did not answer (is the SDK server running?)")
        end
    end, LOGIN_WAIT_SECONDS, false)
end

-- The game's own version, compared with the manifest's.
local GAME_VERSION = "1.0.0"

-- The check runs while the game does; its outcome is a log line. The URL
-- comes from the client's command line (--update-manifest) and stays out
-- of the log: such URLs may carry tokens.
function services.checkForUpdate()
    local url = os.getenv("GE_UPDATE_MANIFEST")
    if not url or url == "" then
        print("demo: no update manifest given; the update check is skipped")
        return
    end
    if not (ge.AssetsManagerEx and ge.EventListenerAssetsManagerEx) then
        print("demo: the update check is skipped: ge.AssetsManagerEx is not in this build")
        return
    end
    -- The game's manifest names the remote one; the manager keeps its
    -- files in the writable folder.
    local files = ge.FileUtils:getInstance()
    local storage = files:getWritablePath() .. "update/"
    files:createDirectory(storage)
    local manifestPath = storage .. "game.manifest"
    local out = io.open(manifestPath, "wb")
    if not out then
        print("demo: the update check is skipped: its manifest cannot be written")
        return
    end
    out:write(json.encode({packageUrl = url:match("^(.*/)") or url, remoteManifestUrl = url,
                           version = GAME_VERSION, assets = {}, searchPaths = {}}))
    out:close()

    local manager = ge.AssetsManagerEx:create(manifestPath, storage)
    if not manager then
        print("demo: the update check is skipped: the asset manager cannot start")
        return
    end
    manager:retain()
    local dispatcher = ge.Director:getInstance():getEventDispatcher()
    local listener
    local Code = ge.EventAssetsManagerEx.EventCode
    listener = ge.EventListenerAssetsManagerEx:create(manager, function(event)
        local code = event:getEventCode()
        if code == Code.NEW_VERSION_AVAILABLE then
            local remote = manager:getRemoteManifest()
            print("demo: an update is available: version " .. (remote and remote:getVersion() or "?"))
        elseif code == Code.ALREADY_CURRENT then
            print("demo: the game is up to date (version " .. GAME_VERSION .. ")")
        elseif code == Code.LOCAL_MANIFEST_MISSING or code == Code.MANIFEST_DOWNLOAD_FAILED
            or code == Code.MANIFEST_PARSE_FAILED then
            print("demo: the update check failed (event " .. code .. ")")
        else
            return
        end
        dispatcher:removeEventListener(listener)
        manager:release()
    end)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
    manager:checkUpdate()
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

local musicOn = true

function services.musicOn() return musicOn end

function services.setMusicOn(on)
    musicOn = on
    local engine = audio()
    if not engine then return end
    if on then engine:resumeMusic() else engine:pauseMusic() end
    print("demo: the music " .. (on and "plays" or "pauses"))
end

function services.playEffect(name)
    local engine = audio()
    if engine then engine:playEffect("res/sounds/" .. name .. ".wav") end
end

return services
