-- The editor's two polls, alternating on every connection: status, then the working macro.
local paths = { "/api/status", "/api/events" }
local n = 0
request = function()
    n = n + 1
    return wrk.format("GET", paths[n % 2 + 1])
end
