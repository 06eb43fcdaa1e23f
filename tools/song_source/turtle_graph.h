#pragma once

#include <string>
#include <vector>

// The statements of Turtle files (RDF), read with serd: what songtool needs
// of the LV2 presets a sequencer saves. Every URI comes out whole (prefixes
// expanded, relative ones resolved against the file's own location), and
// blank nodes are named apart per file, so that the statements of several
// files can be looked up together.
class TurtleGraph {
public:
    struct Node {
        enum class Kind { Uri, Blank, Literal };
        Kind kind = Kind::Uri;
        std::string text;      // the URI, the blank node's name or the literal's text
        std::string datatype;  // a literal's datatype URI, if it has one

        bool operator==(const Node& other) const { return kind == other.kind && text == other.text; }
    };
    struct Statement {
        Node subject;
        Node predicate;
        Node object;
    };

    // Adds the statements of the Turtle text of the file at path (its
    // location resolves relative URIs). False with *error saying where the
    // text breaks; the statements read before the fault are kept.
    bool Add(const std::string& path, const std::string& text, std::string* error);

    // The objects of every statement about subject with the predicate URI.
    std::vector<Node> Objects(const Node& subject, const std::string& predicate) const;
    // The first of them, or null.
    const Node* Object(const Node& subject, const std::string& predicate) const;
    // The subjects of every statement (predicate, object URI).
    std::vector<Node> Subjects(const std::string& predicate, const std::string& object) const;

    // "file:///a/b%20c.ttl" -> "/a/b c.ttl"; "" for a URI of another kind.
    static std::string FilePath(const std::string& uri);

    std::vector<Statement> statements;

private:
    int files = 0;  // read so far: each file's blank nodes are named apart
};
