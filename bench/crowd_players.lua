-- wrk script for bench/measure_crowd.sh: a player page (or PREFIX KEY SUFFIX) of a
-- random player of CROWD_PLAYERS for each request.
-- Each request a player of its own, so no answer is made twice.
local players = tonumber(os.getenv("CROWD_PLAYERS") or "10000")
local prefix = os.getenv("CROWD_PREFIX") or "/players/"
local suffix = os.getenv("CROWD_SUFFIX") or ""
request = function()
  return wrk.format(nil, prefix .. string.format("%064x", math.random(0, players - 1)) .. suffix)
end
