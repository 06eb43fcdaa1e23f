-- Run by ardour_export.sh in ardour7-lua (Ardour's headless Lua tool, on its
-- dummy backend), in two steps:
--   make FOLDER NAME URI SECONDS: a new session with a MIDI track playing the
--     plugin URI into the master, and in the track an empty MIDI region of
--     SECONDS from the start (Ardour makes one by bouncing the empty track
--     before its instrument), for the caller to fill with a MIDI file;
--   export FOLDER NAME SECONDS: loads the session and exports the master's
--     first SECONDS into FOLDER/export/take.wav as WAV at the session's rate.
local step, folder, name = arg[1], arg[2], arg[3]
AudioEngine:set_backend("None (Dummy)", "", "")
if step == "make" then
  local uri, seconds = arg[4], tonumber(arg[5])
  local s = create_session(folder, name, 44100)
  assert(s, "Ardour made no session")
  local info = ARDOUR.LuaAPI.new_plugin_info(uri, ARDOUR.PluginType.LV2)
  assert(not info:isnil(), "Ardour does not find " .. uri)
  local tracks = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "notes",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  local track = tracks:front()
  -- The processor after the latency compensation is the disk reader, before
  -- the instrument: the bounce holds the track's MIDI, none yet.
  local region = track:bounce_range(0, math.floor(seconds * 44100), ARDOUR.InterThreadInfo(),
    track:nth_processor(1), false, "notes", false)
  assert(not region:isnil(), "Ardour bounced no region")
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
  s:save_state("", false, false, false, false, false)
  close_session()
elseif step == "export" then
  local seconds = tonumber(arg[4])
  local s = load_session(folder, name)
  assert(s, "Ardour could not load the session")
  local export = s:simple_export()
  export:set_folder(folder .. "/export")
  export:set_name("take")
  export:set_range(0, math.floor(seconds * 44100))
  assert(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")  -- WAV @ session rate
  assert(export:run_export(), "Ardour's export failed")
  print("latency " .. s:worst_route_latency() .. " " .. s:io_latency())
  close_session()
end
