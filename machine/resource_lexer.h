#pragma once

// The first stage of reading a resource script: its preprocessor (#include of the given
// headers, #define, #ifdef) and its tokens, each with the file and line it came from.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/resource_script.h"

namespace tv::machine::rc {

struct Token {
    enum class Kind { Name, Number, String, Punct, End } kind = Kind::End;
    std::string text;
    int64_t number = 0;
    std::string file;
    int line = 0;
};

class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Ends the reading with "<file>:<line>: <what>".
[[noreturn]] void Fail(const Token& at, const std::string& what);

// Preprocesses and tokenizes the script and its headers.
class Lexer {
  public:
    explicit Lexer(const std::vector<ResourceFile>& headers) : headers_(headers) {}

    // Adds the file's tokens; `depth` counts the #include levels above it.
    void AddFile(const ResourceFile& file, int depth);

    std::vector<Token> tokens_;
    std::map<std::string, std::vector<Token>, std::less<>> defines_;

  private:
    void Directive(const ResourceFile& file, int line, std::string_view text,
                   std::vector<bool>& active, bool on, int depth);
    void Include(const Token& at, const std::string& name, int depth);
    void Tokenize(const std::string& file, int line, std::string_view text,
                  std::vector<Token>& out);

    // A string literal after its opening quote: "" is a quote, and the C escapes.
    static std::string ReadString(const std::string& file, int line, std::string_view text,
                                  size_t& i);

    const std::vector<ResourceFile>& headers_;
    std::set<std::string> included_;
    bool inComment_ = false;
};

}  // namespace tv::machine::rc
