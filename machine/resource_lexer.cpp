/*
 * Turns a resource script and the headers it includes into one flat token list, plus a map of
 * #define bodies for the parser. AddFile splits the text into lines and sends lines starting with
 * # to Directive, which keeps a per-file stack of #ifdef conditions and may call Include, which
 * recurses into AddFile for a known header. Other lines reach Tokenize only while every open
 * condition holds. The inComment_ flag carries over between lines and files, and included_ lets
 * each header add its tokens at most once per Lexer.
 */
#include "machine/resource_lexer.h"

#include <algorithm>
#include <cctype>

namespace tv::machine::rc {

[[noreturn]] void Fail(const Token& at, const std::string& what) {
    throw ScriptError(at.file + ":" + std::to_string(at.line) + ": " + what);
}

void Lexer::AddFile(const ResourceFile& file, int depth) {
    // The top script is depth 0, so headers may nest eight levels below it; a header reached at
    // depth 9 fails.
    if (depth > 8) {
        throw ScriptError(file.name + ": #include nested too deep");
    }
    // Holds one entry for each #ifdef or #ifndef opened in this file; an included header keeps its
    // own stack, so it cannot close a condition opened here.
    std::vector<bool> active;  // #ifdef/#ifndef nesting
    size_t start = 0;
    int line = 0;
    // Using <= lets an empty text, or one that does not end in a newline, still yield its last
    // line; the break below stops after that line.
    while (start <= file.text.size()) {
        size_t end = file.text.find('\n', start);
        if (end == std::string::npos) {
            end = file.text.size();
        }
        std::string_view text(file.text.data() + start, end - start);
        ++line;
        start = end + 1;
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        const size_t first = text.find_first_not_of(" \t");
        // A line is live only when every open condition is true: with #ifdef A (A undefined) and a
        // nested #ifndef B, the stack is false,true and the line stays off.
        const bool on = std::all_of(active.begin(), active.end(), [](bool b) { return b; });
        // Directives are seen even in inactive regions, which keeps the condition stack balanced,
        // but not while a block comment is open.
        if (!inComment_ && first != std::string_view::npos && text[first] == '#') {
            Directive(file, line, text.substr(first + 1), active, on, depth);
            continue;
        }
        if (on) {
            Tokenize(file.name, line, text, tokens_);
        }
        if (end == file.text.size()) {
            break;
        }
    }
    if (!active.empty()) {
        throw ScriptError(file.name + ": #ifdef without #endif");
    }
}

void Lexer::Directive(const ResourceFile& file, int line, std::string_view text,
                      std::vector<bool>& active, bool on, int depth) {
    std::vector<Token> words;
    Tokenize(file.name, line, text, words);
    const std::string name = words.empty() ? "" : words[0].text;
    Token at{Token::Kind::End, "", 0, file.name, line};
    if (name == "ifdef" || name == "ifndef") {
        if (words.size() < 2) {
            Fail(at, "#" + name + " without a name");
        }
        const bool defined = defines_.count(words[1].text) != 0;
        active.push_back(name == "ifdef" ? defined : !defined);
    } else if (name == "else") {
        if (active.empty()) {
            Fail(at, "#else without #ifdef");
        }
        // Flips only the innermost condition; a second #else would flip it back.
        active.back() = !active.back();
    } else if (name == "endif") {
        if (active.empty()) {
            Fail(at, "#endif without #ifdef");
        }
        active.pop_back();
    } else if (!on) {
        return;
    } else if (name == "define") {
        if (words.size() < 2 || words[1].kind != Token::Kind::Name) {
            Fail(at, "#define without a name");
        }
        // The body is the rest of the line's tokens, possibly none; a later #define of the same
        // name replaces it.
        defines_[words[1].text] = std::vector<Token>(words.begin() + 2, words.end());
    } else if (name == "undef") {
        if (words.size() >= 2) {
            defines_.erase(words[1].text);
        }
    } else if (name == "include") {
        // Only quoted names are looked up: in #include <x.h> the second word is a '<' Punct token,
        // so the line is passed over.
        if (words.size() >= 2 && words[1].kind == Token::Kind::String) {
            Include(at, words[1].text, depth);
        }
        // <...> includes are the system's headers: their names are known constants here.
    } else if (name != "pragma") {
        Fail(at, "unsupported directive #" + name);
    }
}

void Lexer::Include(const Token& at, const std::string& name, int depth) {
    for (const ResourceFile& header : headers_) {
        if (header.name == name) {
            // insert returns false for a header already read, so a second #include of it adds
            // nothing.
            if (included_.insert(name).second) {
                AddFile(header, depth + 1);
            }
            return;
        }
    }
    Fail(at, "cannot find #include \"" + name + "\"");
}

void Lexer::Tokenize(const std::string& file, int line, std::string_view text,
                     std::vector<Token>& out) {
    size_t i = 0;
    auto make = [&](Token::Kind kind, std::string value) {
        Token token{kind, std::move(value), 0, file, line};
        return token;
    };
    while (i < text.size()) {
        if (inComment_) {
            const size_t close = text.find("*/", i);
            if (close == std::string_view::npos) {
                return;
            }
            inComment_ = false;
            i = close + 2;
            continue;
        }
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (text.substr(i, 2) == "//") {
            return;
        } else if (text.substr(i, 2) == "/*") {
            inComment_ = true;
            i += 2;
        } else if (c == '"' || (c == 'L' && i + 1 < text.size() && text[i + 1] == '"')) {
            i += c == 'L' ? 2 : 1;
            out.push_back(make(Token::Kind::String, ReadString(file, line, text, i)));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // The digit run takes letters too, keeping hex digits and suffixes in one token;
            // suffix letters L and U are then stripped, and std::stoull with base 0 reads 0x as
            // hex and a leading 0 as octal, so 0x10L gives 16.
            size_t end = i;
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            std::string digits(text.substr(i, end - i));
            while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' ||
                                       digits.back() == 'U' || digits.back() == 'u')) {
                digits.pop_back();
            }
            Token token = make(Token::Kind::Number, digits);
            size_t used = 0;
            try {
                token.number = int64_t(std::stoull(digits, &used, 0));
            } catch (const std::exception&) {
                used = 0;
            }
            // Anything stoull left unread is an error: for 12AB it reads only 12, so used is 2 of
            // 4 and the token fails.
            if (used != digits.size() || digits.empty()) {
                Fail(token, "bad number " + std::string(text.substr(i, end - i)));
            }
            out.push_back(token);
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = i;
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) {
                ++end;
            }
            out.push_back(make(Token::Kind::Name, std::string(text.substr(i, end - i))));
            i = end;
        } else {
            out.push_back(make(Token::Kind::Punct, std::string(1, c)));
            ++i;
        }
    }
}

// A string literal after its opening quote: "" is a quote, and the C escapes.
std::string Lexer::ReadString(const std::string& file, int line, std::string_view text, size_t& i) {
    std::string value;
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '"') {
            if (i < text.size() && text[i] == '"') {
                value += '"';
                ++i;
                continue;
            }
            return value;
        }
        // After a backslash, n, t, r and 0 become control characters and any other character is
        // kept as it is, so a backslash before a quote yields a quote.
        if (c == '\\' && i < text.size()) {
            const char e = text[i++];
            value += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
            continue;
        }
        value += c;
    }
    throw ScriptError(file + ":" + std::to_string(line) + ": string without its closing quote");
}

}  // namespace tv::machine::rc
