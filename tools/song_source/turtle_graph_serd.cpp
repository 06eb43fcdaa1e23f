// TurtleGraph's reading, on Linux: Debian's serd parses the Turtle.
#include <serd/serd.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "tools/song_source/turtle_graph.h"

namespace {

// The state each serd callback gets as its handle during one Add: the graph to fill, the
// environment holding the base and prefixes, this file's blank node prefix and the first error
// reported.
struct Reading {
    TurtleGraph* graph;
    SerdEnv* env;
    std::string blankPrefix;
    std::string error;
};

// Copies exactly n_bytes from buf, without relying on a terminator.
std::string Text(const SerdNode& node) { return std::string(reinterpret_cast<const char*>(node.buf), node.n_bytes); }

// A URI or CURIE made whole; its text as it stands if it cannot be.
std::string WholeUri(const Reading& reading, const SerdNode& node) {
    // A node whose buf is null means the expansion failed, and the text is then kept as written.
    // The expanded copy is freed once its text has been taken.
    SerdNode expanded = serd_env_expand_node(reading.env, &node);
    std::string text = expanded.buf ? Text(expanded) : Text(node);
    serd_node_free(&expanded);
    return text;
}

TurtleGraph::Node Convert(const Reading& reading, const SerdNode& node, const SerdNode* datatype) {
    TurtleGraph::Node converted;
    switch (node.type) {
        case SERD_BLANK:
            converted.kind = TurtleGraph::Node::Kind::Blank;
            // Blank names are prefixed per file: "b0" read from the second file becomes "f2_b0",
            // apart from the first file's "f1_b0".
            converted.text = reading.blankPrefix + Text(node);
            break;
        case SERD_LITERAL:
            converted.kind = TurtleGraph::Node::Kind::Literal;
            converted.text = Text(node);
            if (datatype && datatype->buf) converted.datatype = WholeUri(reading, *datatype);
            break;
        // URIs and prefixed names both go through WholeUri.
        default: converted.text = WholeUri(reading, node); break;
    }
    return converted;
}

SerdStatus OnBase(void* handle, const SerdNode* uri) {
    return serd_env_set_base_uri(static_cast<Reading*>(handle)->env, uri);
}

SerdStatus OnPrefix(void* handle, const SerdNode* name, const SerdNode* uri) {
    return serd_env_set_prefix(static_cast<Reading*>(handle)->env, name, uri);
}

// The graph, the flags and the language node are ignored. Only the object is passed a datatype, so
// subjects and predicates never carry one.
SerdStatus OnStatement(void* handle, SerdStatementFlags, const SerdNode*, const SerdNode* subject,
                       const SerdNode* predicate, const SerdNode* object, const SerdNode* datatype, const SerdNode*) {
    auto* reading = static_cast<Reading*>(handle);
    reading->graph->statements.push_back({Convert(*reading, *subject, nullptr), Convert(*reading, *predicate, nullptr),
                                          Convert(*reading, *object, datatype)});
    return SERD_SUCCESS;
}

SerdStatus OnError(void* handle, const SerdError* error) {
    auto* reading = static_cast<Reading*>(handle);
    // Keeps only the first error; later ones neither overwrite it nor stop the reading.
    if (!reading->error.empty()) return SERD_SUCCESS;
    char message[512];
    va_list arguments;
    // vsnprintf consumes a copy of the arguments, and a message longer than the buffer is cut
    // short.
    va_copy(arguments, *error->args);
    std::vsnprintf(message, sizeof message, error->fmt, arguments);
    va_end(arguments);
    std::string text = message;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    reading->error = "line " + std::to_string(error->line) + ", column " + std::to_string(error->col) + ": " + text;
    return SERD_SUCCESS;
}

}  // namespace

bool TurtleGraph::Add(const std::string& path, const std::string& text, std::string* error) {
    // The base URI is built from the file's path so that relative URIs resolve against the file.
    // It is freed as soon as the environment has been made from it.
    SerdNode base = serd_node_new_file_uri(reinterpret_cast<const uint8_t*>(path.c_str()), nullptr, nullptr, true);
    const std::unique_ptr<SerdEnv, void (*)(SerdEnv*)> env(serd_env_new(&base), serd_env_free);
    serd_node_free(&base);
    // files is incremented first, so the first file's blank nodes are prefixed "f1_".
    Reading reading{this, env.get(), std::string("f").append(std::to_string(++files)).append("_"), ""};
    const std::unique_ptr<SerdReader, void (*)(SerdReader*)> reader(
        serd_reader_new(SERD_TURTLE, &reading, nullptr, OnBase, OnPrefix, OnStatement, nullptr), serd_reader_free);
    serd_reader_set_error_sink(reader.get(), OnError, &reading);
    const SerdStatus status = serd_reader_read_string(reader.get(), reinterpret_cast<const uint8_t*>(text.c_str()));
    // Success needs both a SERD_SUCCESS status and no error reported. A failure with no error text
    // is described by serd_strerror's message for the status instead.
    if (status == SERD_SUCCESS && reading.error.empty()) return true;
    *error = reading.error.empty() ? std::string("not Turtle: ") + reinterpret_cast<const char*>(serd_strerror(status))
                                   : reading.error;
    return false;
}

std::string TurtleGraph::FilePath(const std::string& uri) {
    // Only "file:" URIs are parsed, and any other URI, or one serd cannot parse, gives "".
    if (uri.rfind("file:", 0) != 0) return "";
    uint8_t* path = serd_file_uri_parse(reinterpret_cast<const uint8_t*>(uri.c_str()), nullptr);
    if (!path) return "";
    std::string text = reinterpret_cast<const char*>(path);
    serd_free(path);
    return text;
}
