#include "tools/song_source/source_lexer.h"

namespace {

constexpr int64_t kMaxTokens = SourceLexer::kMaxWords;
// Far longer than any name, number or file name (paths end at 4096 bytes);
// a name of hundreds of megabytes would be copied into every place that
// names its track.
constexpr size_t kMaxWordBytes = 65536;
const char* const kLongWord = "this word is longer than 65536 bytes, far longer than any name or file name";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// UTF-8 continuation bytes do not start a character of their own.
bool StartsCharacter(char c) { return (uint8_t(c) & 0xC0) != 0x80; }

// Reads the token that starts at text[*i] into token's kind and text,
// moving *i and *column past it; nullptr, or why it cannot be read (a
// quote left open, a word too long).
const char* ReadToken(std::string_view text, size_t* i, int32_t* column, Token* token) {
    const char c = text[*i];
    if (c == '=' || c == '|') {
        token->kind = c == '=' ? Token::Kind::Equals : Token::Kind::Bar;
        token->text = std::string(1, c);
        ++*i;
        ++*column;
    } else if (c == '"') {
        token->kind = Token::Kind::Quoted;
        ++*i;
        ++*column;
        while (true) {
            if (*i >= text.size() || text[*i] == '\n') return "unclosed quote: expected a closing \"";
            if (token->text.size() >= kMaxWordBytes) return kLongWord;
            const char q = text[(*i)++];
            if (StartsCharacter(q)) ++*column;
            if (q == '"') break;
            token->text += q;
        }
    } else {
        while (*i < text.size()) {
            const char w = text[*i];
            if (IsSpace(w) || w == '\n' || w == '=' || w == '|' || w == '"' || uint8_t(w) < 0x20 || w == 0x7F) break;
            if (token->text.size() >= kMaxWordBytes) return kLongWord;
            token->text += w;
            if (StartsCharacter(w)) ++*column;
            ++*i;
        }
    }
    return nullptr;
}

}  // namespace

bool SourceLexer::Split(std::string_view text, std::vector<SourceLine>* lines, int32_t* errorLine, int32_t* errorColumn,
                        std::string* error) {
    lines->clear();
    int32_t lineNumber = 1;
    size_t i = 0;
    // Skip a UTF-8 byte-order mark, which some editors write.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    SourceLine current;
    current.line = 1;
    int32_t column = 1;
    auto endLine = [&]() {
        if (!current.tokens.empty()) lines->push_back(std::move(current));
        current = SourceLine();
        current.line = ++lineNumber;
        column = 1;
    };
    auto fail = [&](const std::string& what) {
        *errorLine = lineNumber;
        *errorColumn = column;
        *error = what;
        return false;
    };
    int64_t tokenCount = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            endLine();
            ++i;
            continue;
        }
        if (IsSpace(c)) {
            ++i;
            ++column;
            continue;
        }
        if (c == '#') {  // a comment runs to the end of the line
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (uint8_t(c) < 0x20 || c == 0x7F)
            return fail("unexpected control character (byte " + std::to_string(int(uint8_t(c))) + ")");
        if (++tokenCount > kMaxTokens) {
            return fail("the source has more than " + std::to_string(kMaxTokens) +
                        " words here, far more than any song needs");
        }
        Token token;
        token.line = lineNumber;
        token.column = column;
        if (const char* fault = ReadToken(text, &i, &column, &token)) return fail(fault);
        current.tokens.push_back(std::move(token));
        current.endColumn = column;
    }
    if (!current.tokens.empty()) lines->push_back(std::move(current));
    return true;
}
