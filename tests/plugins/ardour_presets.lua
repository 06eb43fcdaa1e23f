-- Run by ardour_presets.sh in ardour7-lua (Ardour's headless Lua session
-- tool, on its dummy backend): arg[1] a new session's folder, arg[2] the
-- label of a preset to load into the FM synth, arg[3] the name of a preset
-- to save from it after setting two controls, arg[4] the number of its
-- controls. Prints each control as "control INDEX VALUE" after the load.
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(arg[1], "presets", 44100)
assert(s, "no session")
local info = ARDOUR.LuaAPI.new_plugin_info("urn:song-player:fm", ARDOUR.PluginType.LV2)
assert(not info:isnil(), "Ardour does not find urn:song-player:fm")
local tracks = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "lead",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local insert = tracks:front():nth_plugin(0)
local plugin = insert:to_insert():plugin(0)
local preset = plugin:preset_by_label(arg[2])
assert(preset, "Ardour lists no preset \"" .. arg[2] .. "\"")
assert(plugin:load_preset(preset), "Ardour could not load preset \"" .. arg[2] .. "\"")
for n = 0, tonumber(arg[4]) - 1 do
  print(string.format("control %d %.9g", n, ARDOUR.LuaAPI.get_processor_param(insert, n)))
end
-- Two controls of the FM synth moved (op1Harmonics, op1Attack), then saved.
ARDOUR.LuaAPI.set_processor_param(insert, 0, 0.25)
ARDOUR.LuaAPI.set_processor_param(insert, 5, 250)
local saved = plugin:save_preset(arg[3])
assert(saved and saved.valid, "Ardour could not save preset \"" .. arg[3] .. "\"")
print("saved " .. saved.uri)
close_session()
