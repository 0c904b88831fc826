-- wrk script of `make load` (bench/load): one connection per wrk thread, so
-- that each thread's requests and answers alternate and every answer can be
-- matched to its request.
--
-- Environment: LOAD_MIX  getters | setters
--              LOAD_OUT  folder for one record file per thread
--              LOAD_TAG  text that makes this run's host names and scopes unique
--              LOAD_SAMPLE  every how many answers a body is kept (default 10)
--
-- Per thread, LOAD_OUT/t<N>.tsv gets one line per answer:
--   operation <TAB> value <TAB> status <TAB> outcome
-- outcome: ok (the operation's response element), unavailable (the
-- unavailable fault), fault (another fault), other.  Every LOAD_SAMPLE-th body
-- goes to LOAD_OUT/t<N>.bodies as "<length>\n<body>\n".

local mix = os.getenv("LOAD_MIX") or "getters"
local out = os.getenv("LOAD_OUT") or "."
local tag = os.getenv("LOAD_TAG") or "x"
local sample = tonumber(os.getenv("LOAD_SAMPLE") or "10")

-- Threads that add and remove scopes: the table has room for three beside
-- the five fixed ones, and each of these threads holds at most one.
local scopethreads = 3

local counter = 0
local threads = {}

function setup(thread)
  counter = counter + 1
  thread:set("id", counter)
  table.insert(threads, thread)
end

local DEVICE = 'http://www.onvif.org/ver10/device/wsdl'
local MEDIA = 'http://www.onvif.org/ver10/media/wsdl'
local SCHEMA = 'http://www.onvif.org/ver10/schema'

local function envelope(body)
  return '<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"' ..
         ' xmlns:tds="' .. DEVICE .. '" xmlns:trt="' .. MEDIA .. '" xmlns:tt="' .. SCHEMA .. '"><s:Body>' ..
         body .. '</s:Body></s:Envelope>'
end

local ops = {
  GetProfiles = function() return '<trt:GetProfiles/>', '' end,
  GetDeviceInformation = function() return '<tds:GetDeviceInformation/>', '' end,
  GetSystemDateAndTime = function() return '<tds:GetSystemDateAndTime/>', '' end,
  SetHostname = function(n)
    local name = 'load-' .. tag .. '-' .. id .. '-' .. n
    return '<tds:SetHostname><tds:Name>' .. name .. '</tds:Name></tds:SetHostname>', name
  end,
  AddScopes = function(n)
    local item = 'onvif://www.onvif.org/load/' .. tag .. '-' .. id .. '-' .. n
    return '<tds:AddScopes><tds:ScopeItem>' .. item .. '</tds:ScopeItem></tds:AddScopes>', item
  end,
  RemoveScopes = function(n)
    local item = 'onvif://www.onvif.org/load/' .. tag .. '-' .. id .. '-' .. n
    return '<tds:RemoveScopes><tds:ScopeItem>' .. item .. '</tds:ScopeItem></tds:RemoveScopes>', item
  end,
  SetVideoEncoderConfiguration = function(n)
    local width = (n % 2 == 0) and 640 or 704
    return '<trt:SetVideoEncoderConfiguration><trt:Configuration token="VideoEncoderConfig_2">' ..
           '<tt:Name>SubStream</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding>' ..
           '<tt:Resolution><tt:Width>' .. width .. '</tt:Width><tt:Height>360</tt:Height></tt:Resolution>' ..
           '<tt:Quality>60</tt:Quality><tt:RateControl><tt:FrameRateLimit>15</tt:FrameRateLimit>' ..
           '<tt:EncodingInterval>1</tt:EncodingInterval><tt:BitrateLimit>512</tt:BitrateLimit></tt:RateControl>' ..
           '<tt:H264><tt:GovLength>30</tt:GovLength><tt:H264Profile>Baseline</tt:H264Profile></tt:H264>' ..
           '<tt:SessionTimeout>PT60S</tt:SessionTimeout></trt:Configuration>' ..
           '<trt:ForcePersistence>true</trt:ForcePersistence></trt:SetVideoEncoderConfiguration>', 'VideoEncoderConfig_2'
  end,
}

local cycle
local step = 0
local pending_op, pending_value
local records, bodies
local answers = 0

function init(args)
  if mix == "getters" then
    cycle = {"GetProfiles", "GetDeviceInformation", "GetSystemDateAndTime"}
  elseif id <= scopethreads then
    -- A scope is added and removed again by the same thread, in turn.
    cycle = {"AddScopes", "SetHostname", "RemoveScopes", "SetVideoEncoderConfiguration"}
  else
    cycle = {"SetHostname", "SetVideoEncoderConfiguration", "GetProfiles"}
  end
  records = assert(io.open(out .. "/t" .. id .. ".tsv", "w"))
  bodies = assert(io.open(out .. "/t" .. id .. ".bodies", "wb"))
end

function request()
  local op = cycle[step % #cycle + 1]
  -- AddScopes and RemoveScopes of one round name the same scope.
  local round = math.floor(step / #cycle)
  step = step + 1
  local body, value = ops[op](round)
  pending_op, pending_value = op, value
  return wrk.format("POST", "/onvif/device_service",
                    {["Content-Type"] = "application/soap+xml; charset=utf-8"}, envelope(body))
end

function response(status, headers, body)
  answers = answers + 1
  local outcome = "other"
  if body:find("Configuration service unavailable", 1, true) then
    outcome = "unavailable"
  elseif body:find(":Fault>", 1, true) then
    outcome = "fault"
  elseif pending_op and body:find(pending_op .. "Response", 1, true) then
    outcome = "ok"
  end
  records:write(tostring(pending_op), "\t", tostring(pending_value), "\t", status, "\t", outcome, "\n")
  records:flush()
  if answers % sample == 1 or outcome ~= "ok" then
    bodies:write(#body, "\n", body, "\n")
    bodies:flush()
  end
  pending_op, pending_value = nil, nil
end

function done(summary, latency, requests)
  io.write(string.format('{"requests": %d, "duration_us": %d, "p50_us": %d, "p99_us": %d, ' ..
                         '"connect_errors": %d, "read_errors": %d, "write_errors": %d, "status_errors": %d, ' ..
                         '"timeouts": %d}\n',
                         summary.requests, summary.duration, latency:percentile(50), latency:percentile(99),
                         summary.errors.connect, summary.errors.read, summary.errors.write,
                         summary.errors.status, summary.errors.timeout))
end
