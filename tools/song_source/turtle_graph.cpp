/*
 * Answers lookups on the statements of every file added so far, each by a linear scan in the order
 * the statements were added. Nodes are matched with Node's ==, which compares kind and text but
 * not datatype.
 */
#include "tools/song_source/turtle_graph.h"

std::vector<TurtleGraph::Node> TurtleGraph::Objects(const Node& subject, const std::string& predicate) const {
    std::vector<Node> objects;
    for (const Statement& s : statements) {
        if (s.subject == subject && s.predicate.text == predicate) objects.push_back(s.object);
    }
    return objects;
}

// The pointer refers into statements, so it stays valid only until the vector grows with a later
// Add.
const TurtleGraph::Node* TurtleGraph::Object(const Node& subject, const std::string& predicate) const {
    for (const Statement& s : statements) {
        if (s.subject == subject && s.predicate.text == predicate) return &s.object;
    }
    return nullptr;
}

std::vector<TurtleGraph::Node> TurtleGraph::Subjects(const std::string& predicate, const std::string& object) const {
    std::vector<Node> subjects;
    for (const Statement& s : statements) {
        // Only URI objects match, so a literal with the same text is never taken for the object.
        if (s.predicate.text == predicate && s.object.kind == Node::Kind::Uri && s.object.text == object) {
            subjects.push_back(s.subject);
        }
    }
    return subjects;
}
