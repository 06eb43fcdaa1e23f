// TurtleGraph's reading in the Windows build, which has no Turtle parser:
// presets are read by the Linux songtool.
#include "tools/song_source/turtle_graph.h"

bool TurtleGraph::Add(const std::string&, const std::string&, std::string* error) {
    *error = "reading LV2 presets is not available in the Windows build of songtool";
    return false;
}

std::string TurtleGraph::FilePath(const std::string&) { return ""; }
