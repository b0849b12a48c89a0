-- Wireshark dissector for the TK-880 gateways' configuration protocols: the search (UDP 18801),
-- the configuration transfers (TCP 18801), the I/O monitor (UDP 18802) and the serial frames
-- that tk880 captures write under the USER0 link type behind a 4-byte header (direction,
-- verdict, two bytes zero). Field names follow the program's own frame decoder.
--
-- Install: copy into Wireshark's Lua plugin folder (Help > About > Folders), or run
--   wireshark -X lua_script:tk880.lua capture.pcapng
-- SPDX-License-Identifier: GPL-3.0-or-later

local CONFIG_PORT = 18801
local MONITOR_PORT = 18802

local eth = Proto("tk880", "TK-880 gateway configuration")
local ser = Proto("tk880s", "TK-880 serial configuration")

local eth_codes = {
    [3] = "Search", [5] = "ReadConfig", [6] = "WriteConfig", [10] = "Restart",
    [14] = "Monitor", [16] = "MonitorKeepAlive",
}
local models = { [60001] = "KVS-600QT", [60002] = "KVS-600EN", [61001] = "KV-610QT" }

local ef = {
    name = ProtoField.string("tk880.name", "Frame"),
    code = ProtoField.uint32("tk880.code", "Code", base.DEC, eth_codes),
    length = ProtoField.uint32("tk880.length", "Body length"),
    model = ProtoField.string("tk880.model", "Model"),
    model_code = ProtoField.uint32("tk880.model_code", "Model code"),
    firmware = ProtoField.string("tk880.firmware", "Firmware"),
    mac = ProtoField.ether("tk880.mac", "MAC"),
    ip = ProtoField.ipv4("tk880.ip", "IP address"),
    remote = ProtoField.uint32("tk880.remote", "Remote configuration allowed"),
    input_bytes = ProtoField.uint16("tk880.inputBytes", "Input bytes"),
    output_bytes = ProtoField.uint16("tk880.outputBytes", "Output bytes"),
    commands = ProtoField.uint32("tk880.commands", "Port 0 commands"),
    signature = ProtoField.string("tk880.signature", "Restart signature"),
    action = ProtoField.string("tk880.action", "Monitor action"),
    count1 = ProtoField.uint16("tk880.count1", "EtherNet->Profibus bytes"),
    count2 = ProtoField.uint16("tk880.count2", "Profibus->EtherNet bytes"),
    data1 = ProtoField.bytes("tk880.data1", "EtherNet->Profibus data"),
    data2 = ProtoField.bytes("tk880.data2", "Profibus->EtherNet data"),
}
eth.fields = ef

local function eth_length(tvb, offset)
    if tvb:len() - offset < 8 then
        return 0
    end
    local code = tvb(offset, 4):uint()
    -- The read answer counts its length in the low 16 bits.
    if code == 5 then
        return tvb(offset + 6, 2):uint()
    end
    return tvb(offset + 4, 4):uint()
end

local function dissect_eth_frame(tvb, pinfo, tree, answer)
    local size = tvb:len()
    local t = tree:add(eth, tvb())
    if size < 8 then
        t:add(ef.name, "short frame")
        return
    end
    local code = tvb(0, 4):uint()
    local name = eth_codes[code] or ("unknown code " .. code)
    if answer and eth_codes[code] then
        name = name .. " answer"
    end
    t:add(ef.name, name)
    t:add(ef.code, tvb(0, 4))
    if code == 5 and answer then
        t:add(ef.length, tvb(6, 2))
    else
        t:add(ef.length, tvb(4, 4))
    end
    pinfo.cols.protocol = "TK880"
    pinfo.cols.info = name
    if code == 3 and answer and size >= 16 then
        local m = tvb(8, 4):uint()
        t:add(ef.model_code, tvb(8, 4))
        t:add(ef.model, tvb(8, 4), models[m] or tostring(m))
        if size >= 28 then
            t:add(ef.firmware, tvb(24, 4), tvb(24, 2):uint() .. "." .. tvb(26, 2):uint())
        end
        if size >= 34 then t:add(ef.mac, tvb(28, 6)) end
        if size >= 40 then t:add(ef.ip, tvb(36, 4)) end
        if size >= 68 then t:add(ef.remote, tvb(64, 4)) end
        pinfo.cols.info = name .. " " .. (models[m] or tostring(m))
    elseif (code == 6 and not answer or code == 5 and answer) and size >= 68 then
        t:add(ef.input_bytes, tvb(8, 2))
        t:add(ef.output_bytes, tvb(10, 2))
        t:add(ef.commands, tvb(64, 4))
    elseif code == 10 and size >= 16 then
        t:add(ef.signature, tvb(8, 8))
    elseif code == 14 and not answer and size >= 12 then
        local v = tvb(8, 4):uint()
        local action = v == 0xEAEAEAEA and "start" or v == 0xF0F0F0F0 and "stop" or string.format("%08X", v)
        t:add(ef.action, tvb(8, 4), action)
    elseif code == 14 and answer and size >= 12 then
        local c1 = tvb(8, 2):uint()
        local c2 = tvb(10, 2):uint()
        t:add(ef.count1, tvb(8, 2))
        t:add(ef.count2, tvb(10, 2))
        local off2 = 10 + math.floor((c1 + 3) / 4) * 4
        if c1 > 0 and 12 + c1 <= size then t:add(ef.data1, tvb(12, c1)) end
        if c2 > 0 and off2 + 2 + c2 <= size then t:add(ef.data2, tvb(off2 + 2, c2)) end
    end
end

-- Gateways may be set to other ports: the preferences name them (tshark -o tk880.port:N).
eth.prefs.port = Pref.uint("Gateway port", CONFIG_PORT, "The search and configuration port")
eth.prefs.monitor_port = Pref.uint("Monitor port", MONITOR_PORT, "The I/O monitor port")

local function from_gateway(pinfo)
    return pinfo.src_port == eth.prefs.port or pinfo.src_port == eth.prefs.monitor_port
end

function eth.dissector(tvb, pinfo, tree)
    if pinfo.port_type == 2 then  -- TCP: whole frames out of the stream
        local answer = from_gateway(pinfo)
        dissect_tcp_pdus(tvb, tree, 8, function(t, _, o) return 8 + eth_length(t, o) end,
            function(t, p, tr) dissect_eth_frame(t, p, tr, answer) return t:len() end)
        return tvb:len()
    end
    dissect_eth_frame(tvb, pinfo, tree, from_gateway(pinfo))
    return tvb:len()
end

local registered = {}
local function register_ports()
    for _, r in ipairs(registered) do
        DissectorTable.get(r[1]):remove(r[2], eth)
    end
    registered = { { "udp.port", eth.prefs.port }, { "udp.port", eth.prefs.monitor_port },
        { "tcp.port", eth.prefs.port } }
    for _, r in ipairs(registered) do
        DissectorTable.get(r[1]):add(r[2], eth)
    end
end
eth.prefs_changed = register_ports
register_ports()

-- Serial frames: code, L, L data bytes, the sum of all before modulo 256.
local ser_codes = {
    [0x01] = "ReadDeviceInfo", [0x03] = "WriteModbusParams", [0x04] = "ReadModbusParams",
    [0x10] = "WriteCommand", [0x14] = "ClearCommands", [0x15] = "ReadCommandCount",
    [0x16] = "ReadCommandPacket", [0x21] = "WriteDeviceNetParams", [0x22] = "ReadDeviceNetParams",
    [0x30] = "WriteProfibusParams", [0x31] = "ReadProfibusParams",
}
local directions = { [0] = "to gateway", [1] = "from gateway", [2] = "event (no frame)" }
local verdicts = { [0] = "ok", [1] = "bad checksum", [2] = "wrong code", [3] = "short", [4] = "late",
    [5] = "unexpected peer", [6] = "timeout", [7] = "closed" }

local sf = {
    direction = ProtoField.uint8("tk880s.direction", "Direction", base.DEC, directions),
    verdict = ProtoField.uint8("tk880s.verdict", "Verdict", base.DEC, verdicts),
    name = ProtoField.string("tk880s.name", "Frame"),
    code = ProtoField.uint8("tk880s.code", "Code", base.HEX),
    length = ProtoField.uint8("tk880s.length", "Length"),
    checksum = ProtoField.uint8("tk880s.checksum", "Checksum", base.HEX),
    checksum_ok = ProtoField.bool("tk880s.checksum_ok", "Checksum good"),
    port = ProtoField.uint8("tk880s.port", "Port"),
    index = ProtoField.uint8("tk880s.index", "Command index"),
    packet = ProtoField.uint8("tk880s.packet", "Packet"),
    entries = ProtoField.uint8("tk880s.entries", "Entries"),
    count = ProtoField.uint16("tk880s.count", "Command count"),
    device_type = ProtoField.int8("tk880s.deviceType", "DeviceType"),
    e1 = ProtoField.uint8("tk880s.E1", "E1"),
    e2 = ProtoField.uint8("tk880s.E2", "E2"),
    node = ProtoField.uint8("tk880s.NodeAddress", "Slave address"),
    fc = ProtoField.uint8("tk880s.FunctionCode", "Function code"),
    reg = ProtoField.uint16("tk880s.RegisterStart", "Start register"),
    dcount = ProtoField.uint16("tk880s.DataCount", "Data count"),
    map = ProtoField.uint16("tk880s.MapAddress", "Mapping address", base.HEX),
    bit = ProtoField.uint8("tk880s.MapBit", "Mapping bit"),
    scan = ProtoField.uint8("tk880s.ScanMode", "Scan mode", base.DEC, { [0] = "fast", [1] = "slow" }),
    swap = ProtoField.uint8("tk880s.ByteSwap", "Byte swap"),
    d = ProtoField.bytes("tk880s.data", "Data"),
    inputSize = ProtoField.uint8("tk880s.inputSize", "Input size code"),
    outputSize = ProtoField.uint8("tk880s.outputSize", "Output size code"),
    address = ProtoField.uint8("tk880s.address", "Bus address"),
    baud = ProtoField.uint8("tk880s.baud", "Baud rate code"),
}
ser.fields = sf
local bad_sum = ProtoExpert.new("tk880s.bad_checksum", "Checksum does not match", expert.group.CHECKSUM,
    expert.severity.ERROR)
ser.experts = { bad_sum }

local function add_record(tree, tvb, at)
    local r = tree:add(tvb(at, 11), "Command record")
    r:add(sf.node, tvb(at, 1))
    r:add(sf.fc, tvb(at + 1, 1))
    r:add(sf.reg, tvb(at + 2, 2))
    r:add(sf.dcount, tvb(at + 4, 2))
    r:add(sf.map, tvb(at + 6, 2))
    r:add(sf.bit, tvb(at + 8, 1))
    r:add(sf.scan, tvb(at + 9, 1))
    r:add(sf.swap, tvb(at + 10, 1))
end

function ser.dissector(tvb, pinfo, tree)
    if tvb:len() < 4 then return 0 end
    pinfo.cols.protocol = "TK880-serial"
    local t = tree:add(ser, tvb())
    local dir = tvb(0, 1):uint()
    t:add(sf.direction, tvb(0, 1))
    t:add(sf.verdict, tvb(1, 1))
    local f = tvb(4)
    local size = tvb:len() - 4
    if size == 0 then
        pinfo.cols.info = "no frame: " .. (verdicts[tvb(1, 1):uint()] or "?")
        return tvb:len()
    end
    local code = f(0, 1):uint()
    local err = code >= 0x80 and code ~= 0x80
    local base_name = ser_codes[err and code - 0x80 or code]
    local name
    if not base_name then
        name = string.format("unknown code %02X", code)
    elseif err then
        name = "error reply to " .. base_name
    else
        name = base_name
        if dir == 1 and size == 3 and f(1, 1):uint() == 0 then name = name .. " ack" end
    end
    t:add(sf.name, name)
    t:add(sf.code, f(0, 1))
    pinfo.cols.info = name
    if size < 2 then return tvb:len() end
    local l = f(1, 1):uint()
    t:add(sf.length, f(1, 1))
    if size >= l + 3 then
        local sum = 0
        for i = 0, l + 1 do sum = sum + f(i, 1):uint() end
        local ok = (sum % 256) == f(l + 2, 1):uint()
        local c = t:add(sf.checksum, f(l + 2, 1))
        t:add(sf.checksum_ok, ok)
        if not ok then c:add_proto_expert_info(bad_sum) end
    end
    local have = math.min(size, l + 3)
    local request = dir == 0
    if err then
        if have >= 5 then
            t:add(sf.e1, f(2, 1))
            t:add(sf.e2, f(3, 1))
        end
    elseif code == 0x01 and not request and have >= 11 then
        t:add(sf.d, f(2, 8))
        t:add(sf.device_type, f(2, 1), f(2, 1):uint() - 1)
    elseif code == 0x10 and request and have >= 16 then
        t:add(sf.port, f(2, 1))
        t:add(sf.index, f(3, 1))
        add_record(t, f, 4)
    elseif (code == 0x14 or code == 0x15 or code == 0x16 or code == 0x04) and l > 0 and have > 2 then
        t:add(sf.port, f(2, 1))
        if code == 0x15 and not request and have >= 6 then
            t:add(sf.count, f(3, 2))
        elseif code == 0x16 and request and have > 3 then
            t:add(sf.packet, f(3, 1))
        elseif code == 0x16 and not request then
            local n = math.floor((l - 1) / 12)
            t:add(sf.entries, n)
            for i = 0, n - 1 do
                local at = 3 + i * 12
                if at + 12 <= have then
                    t:add(sf.index, f(at, 1))
                    add_record(t, f, at + 1)
                end
            end
        elseif l > 1 then
            t:add(sf.d, f(3, l - 1))
        end
    elseif (code == 0x21 or code == 0x22) and l == 4 and have >= 7 then
        t:add(sf.address, f(2, 1))
        t:add(sf.baud, f(3, 1))
        t:add(sf.inputSize, f(4, 1))
        t:add(sf.outputSize, f(5, 1))
    elseif (code == 0x30 or code == 0x31) and l >= 2 and have >= l + 3 then
        t:add(sf.inputSize, f(2, 1))
        t:add(sf.outputSize, f(3, 1))
    elseif l > 0 and have >= l + 2 then
        t:add(sf.d, f(2, l))
    end
    return tvb:len()
end

DissectorTable.get("wtap_encap"):add(wtap.USER0, ser)
