#include "machine/resource_script.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <stdexcept>

namespace tv::platform::posix {
namespace {

// The Win32 names the scripts use, with their values.
const std::map<std::string, int64_t, std::less<>>& Win32Constants() {
    static const std::map<std::string, int64_t, std::less<>> constants = {
        {"WS_OVERLAPPED", 0},
        {"WS_POPUP", 0x80000000},
        {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000},
        {"WS_VISIBLE", 0x10000000},
        {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000},
        {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000},
        {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000},
        {"WS_HSCROLL", 0x00100000},
        {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000},
        {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000},
        {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
        {"WS_POPUPWINDOW", 0x80880000},
        {"WS_EX_DLGMODALFRAME", 0x1},
        {"WS_EX_NOPARENTNOTIFY", 0x4},
        {"WS_EX_TOPMOST", 0x8},
        {"WS_EX_ACCEPTFILES", 0x10},
        {"WS_EX_TRANSPARENT", 0x20},
        {"WS_EX_TOOLWINDOW", 0x80},
        {"WS_EX_WINDOWEDGE", 0x100},
        {"WS_EX_CLIENTEDGE", 0x200},
        {"WS_EX_CONTEXTHELP", 0x400},
        {"WS_EX_CONTROLPARENT", 0x10000},
        {"WS_EX_STATICEDGE", 0x20000},
        {"WS_EX_APPWINDOW", 0x40000},
        {"WS_EX_LAYERED", 0x80000},
        {"WS_EX_NOACTIVATE", 0x08000000},
        {"DS_ABSALIGN", 0x1},
        {"DS_SYSMODAL", 0x2},
        {"DS_3DLOOK", 0x4},
        {"DS_FIXEDSYS", 0x8},
        {"DS_NOFAILCREATE", 0x10},
        {"DS_LOCALEDIT", 0x20},
        {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80},
        {"DS_NOIDLEMSG", 0x100},
        {"DS_SETFOREGROUND", 0x200},
        {"DS_CONTROL", 0x400},
        {"DS_CENTER", 0x800},
        {"DS_CENTERMOUSE", 0x1000},
        {"DS_CONTEXTHELP", 0x2000},
        {"DS_SHELLFONT", 0x48},
        {"ES_LEFT", 0},
        {"ES_CENTER", 0x1},
        {"ES_RIGHT", 0x2},
        {"ES_MULTILINE", 0x4},
        {"ES_UPPERCASE", 0x8},
        {"ES_LOWERCASE", 0x10},
        {"ES_PASSWORD", 0x20},
        {"ES_AUTOVSCROLL", 0x40},
        {"ES_AUTOHSCROLL", 0x80},
        {"ES_NOHIDESEL", 0x100},
        {"ES_OEMCONVERT", 0x400},
        {"ES_READONLY", 0x800},
        {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        {"BS_PUSHBUTTON", 0},
        {"BS_DEFPUSHBUTTON", 0x1},
        {"BS_CHECKBOX", 0x2},
        {"BS_AUTOCHECKBOX", 0x3},
        {"BS_RADIOBUTTON", 0x4},
        {"BS_3STATE", 0x5},
        {"BS_AUTO3STATE", 0x6},
        {"BS_GROUPBOX", 0x7},
        {"BS_AUTORADIOBUTTON", 0x9},
        {"BS_OWNERDRAW", 0xB},
        {"BS_LEFTTEXT", 0x20},
        {"BS_TEXT", 0},
        {"BS_ICON", 0x40},
        {"BS_BITMAP", 0x80},
        {"BS_LEFT", 0x100},
        {"BS_RIGHT", 0x200},
        {"BS_CENTER", 0x300},
        {"BS_TOP", 0x400},
        {"BS_BOTTOM", 0x800},
        {"BS_VCENTER", 0xC00},
        {"BS_MULTILINE", 0x2000},
        {"BS_NOTIFY", 0x4000},
        {"BS_FLAT", 0x8000},
        {"SS_LEFT", 0},
        {"SS_CENTER", 0x1},
        {"SS_RIGHT", 0x2},
        {"SS_ICON", 0x3},
        {"SS_BLACKRECT", 0x4},
        {"SS_ETCHEDHORZ", 0x10},
        {"SS_SIMPLE", 0xB},
        {"SS_LEFTNOWORDWRAP", 0xC},
        {"SS_BITMAP", 0xE},
        {"SS_NOPREFIX", 0x80},
        {"SS_NOTIFY", 0x100},
        {"SS_CENTERIMAGE", 0x200},
        {"SS_REALSIZEIMAGE", 0x800},
        {"SS_SUNKEN", 0x1000},
        {"LBS_NOTIFY", 0x1},
        {"LBS_SORT", 0x2},
        {"LBS_NOREDRAW", 0x4},
        {"LBS_MULTIPLESEL", 0x8},
        {"LBS_OWNERDRAWFIXED", 0x10},
        {"LBS_HASSTRINGS", 0x40},
        {"LBS_USETABSTOPS", 0x80},
        {"LBS_NOINTEGRALHEIGHT", 0x100},
        {"LBS_MULTICOLUMN", 0x200},
        {"LBS_WANTKEYBOARDINPUT", 0x400},
        {"LBS_EXTENDEDSEL", 0x800},
        {"LBS_DISABLENOSCROLL", 0x1000},
        {"LBS_NOSEL", 0x4000},
        {"LBS_STANDARD", 0x00A00003},
        {"CBS_SIMPLE", 0x1},
        {"CBS_DROPDOWN", 0x2},
        {"CBS_DROPDOWNLIST", 0x3},
        {"CBS_OWNERDRAWFIXED", 0x10},
        {"CBS_AUTOHSCROLL", 0x40},
        {"CBS_OEMCONVERT", 0x80},
        {"CBS_SORT", 0x100},
        {"CBS_HASSTRINGS", 0x200},
        {"CBS_NOINTEGRALHEIGHT", 0x400},
        {"CBS_DISABLENOSCROLL", 0x800},
        {"CBS_UPPERCASE", 0x2000},
        {"CBS_LOWERCASE", 0x4000},
        {"IDOK", 1},
        {"IDCANCEL", 2},
        {"IDABORT", 3},
        {"IDRETRY", 4},
        {"IDIGNORE", 5},
        {"IDYES", 6},
        {"IDNO", 7},
        {"IDCLOSE", 8},
        {"IDHELP", 9},

        {"LANG_NEUTRAL", 0},
        {"LANG_GERMAN", 0x07},
        {"LANG_ENGLISH", 0x09},
        {"LANG_JAPANESE", 0x11},
        {"SUBLANG_NEUTRAL", 0},
        {"SUBLANG_DEFAULT", 1},
        {"SUBLANG_SYS_DEFAULT", 2},
        {"SUBLANG_ENGLISH_US", 1},
        {"SUBLANG_JAPANESE_JAPAN", 1},
        {"SUBLANG_GERMAN", 1},
        {"RT_MANIFEST", 24},
        {"CREATEPROCESS_MANIFEST_RESOURCE_ID", 1},
        {"ISOLATIONAWARE_MANIFEST_RESOURCE_ID", 2},
    };
    return constants;
}

constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsGroup = 0x00020000;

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

[[noreturn]] void Fail(const Token& at, const std::string& what) {
    throw ScriptError(at.file + ":" + std::to_string(at.line) + ": " + what);
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Preprocesses and tokenizes the script and its headers.
class Lexer {
  public:
    explicit Lexer(const std::vector<ResourceFile>& headers) : headers_(headers) {}

    void AddFile(const ResourceFile& file, int depth) {
        if (depth > 8) {
            throw ScriptError(file.name + ": #include nested too deep");
        }
        std::vector<bool> active;  // #ifdef/#ifndef nesting
        size_t start = 0;
        int line = 0;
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
            const bool on = std::all_of(active.begin(), active.end(), [](bool b) { return b; });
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

    std::vector<Token> tokens_;
    std::map<std::string, std::vector<Token>, std::less<>> defines_;

  private:
    void Directive(const ResourceFile& file, int line, std::string_view text,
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
            defines_[words[1].text] = std::vector<Token>(words.begin() + 2, words.end());
        } else if (name == "undef") {
            if (words.size() >= 2) {
                defines_.erase(words[1].text);
            }
        } else if (name == "include") {
            if (words.size() >= 2 && words[1].kind == Token::Kind::String) {
                Include(at, words[1].text, depth);
            }
            // <...> includes are the system's headers: their names are known constants here.
        } else if (name != "pragma") {
            Fail(at, "unsupported directive #" + name);
        }
    }

    void Include(const Token& at, const std::string& name, int depth) {
        for (const ResourceFile& header : headers_) {
            if (header.name == name) {
                if (included_.insert(name).second) {
                    AddFile(header, depth + 1);
                }
                return;
            }
        }
        Fail(at, "cannot find #include \"" + name + "\"");
    }

    void Tokenize(const std::string& file, int line, std::string_view text,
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
    static std::string ReadString(const std::string& file, int line, std::string_view text,
                                  size_t& i) {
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
            if (c == '\\' && i < text.size()) {
                const char e = text[i++];
                value += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
                continue;
            }
            value += c;
        }
        throw ScriptError(file + ":" + std::to_string(line) + ": string without its closing quote");
    }

    const std::vector<ResourceFile>& headers_;
    std::set<std::string> included_;
    bool inComment_ = false;
};

class Parser {
  public:
    Parser(std::vector<Token> tokens,
           const std::map<std::string, std::vector<Token>, std::less<>>& defines)
        : tokens_(std::move(tokens)), defines_(defines) {
        end_.kind = Token::Kind::End;
        if (!tokens_.empty()) {
            end_.file = tokens_.back().file;
            end_.line = tokens_.back().line;
        }
    }

    ResourceScript Parse() {
        ResourceScript script;
        while (!AtEnd()) {
            const Token& first = Peek();
            const std::string word = Upper(first.text);
            if (first.kind == Token::Kind::Name && word == "LANGUAGE") {
                Next();
                Expression();
                Expect(",");
                Expression();
            } else if (first.kind == Token::Kind::Name && word == "STRINGTABLE") {
                Next();
                Strings(script);
            } else {
                Resource(script);
            }
        }
        return script;
    }

  private:
    bool AtEnd() const { return pos_ >= tokens_.size(); }
    const Token& Peek(size_t ahead = 0) const {
        return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end_;
    }
    const Token& Next() {
        const Token& token = Peek();
        if (!AtEnd()) {
            ++pos_;
        }
        return token;
    }
    bool IsPunct(const Token& token, std::string_view text) const {
        return token.kind == Token::Kind::Punct && token.text == text;
    }
    bool IsWord(const Token& token, std::string_view word) const {
        return token.kind == Token::Kind::Name && Upper(token.text) == word;
    }
    void Expect(std::string_view punct) {
        if (!IsPunct(Peek(), punct)) {
            Fail(Peek(), "expected '" + std::string(punct) + "'");
        }
        Next();
    }
    bool Accept(std::string_view punct) {
        if (IsPunct(Peek(), punct)) {
            Next();
            return true;
        }
        return false;
    }
    bool IsBegin(const Token& token) const { return IsWord(token, "BEGIN") || IsPunct(token, "{"); }
    bool IsEndWord(const Token& token) const { return IsWord(token, "END") || IsPunct(token, "}"); }
    void ExpectBegin() {
        if (!IsBegin(Peek())) {
            Fail(Peek(), "expected BEGIN");
        }
        Next();
    }
    std::string String() {
        if (Peek().kind != Token::Kind::String) {
            Fail(Peek(), "expected a string");
        }
        return Next().text;
    }

    // One name's value: a #define (evaluated in its own tokens) or a Win32 constant.
    int64_t NameValue(const Token& name, int depth) {
        if (depth > 16) {
            Fail(name, "#define " + name.text + " refers to itself");
        }
        auto define = defines_.find(name.text);
        if (define != defines_.end()) {
            if (define->second.empty()) {
                Fail(name, name.text + " has no value");
            }
            Parser inner(define->second, defines_);
            inner.depth_ = depth + 1;
            const int64_t value = inner.Expression();
            if (!inner.AtEnd()) {
                Fail(name, "#define " + name.text + " is no expression");
            }
            return value;
        }
        auto constant = Win32Constants().find(name.text);
        if (constant == Win32Constants().end()) {
            Fail(name, "unknown name " + name.text);
        }
        return constant->second;
    }

    int64_t Primary() {
        const Token& token = Next();
        if (token.kind == Token::Kind::Number) {
            return token.number;
        }
        if (token.kind == Token::Kind::Name && !IsWord(token, "NOT")) {
            return NameValue(token, depth_);
        }
        if (IsPunct(token, "-")) {
            return -Primary();
        }
        if (IsPunct(token, "~")) {
            return ~Primary();
        }
        if (IsPunct(token, "(")) {
            const int64_t value = Expression();
            Expect(")");
            return value;
        }
        Fail(token, "expected a number or a name");
    }

    // Terms joined with | or +; NOT name clears bits of what stands before it (rc's style
    // arithmetic, applied onto `base`).
    int64_t Expression(int64_t base = 0, bool hasBase = false) {
        int64_t value = base;
        bool first = !hasBase;
        for (;;) {
            if (IsWord(Peek(), "NOT")) {
                Next();
                value &= ~Primary();
            } else if (first) {
                value = Primary();
            } else {
                value |= Primary();
            }
            first = false;
            if (Accept("|")) {
                continue;
            }
            if (Accept("+")) {
                continue;
            }
            return value;
        }
    }

    uint32_t Style(uint32_t base) { return uint32_t(Expression(base, true)); }

    int Id() { return int(Expression()); }

    void Strings(ResourceScript& script) {
        while (!IsBegin(Peek())) {
            if (AtEnd()) {
                Fail(Peek(), "STRINGTABLE without BEGIN");
            }
            Next();  // memory options
        }
        Next();
        while (!IsEndWord(Peek())) {
            if (AtEnd()) {
                Fail(Peek(), "STRINGTABLE without END");
            }
            const int id = Id();
            Accept(",");
            script.strings[id] = String();
        }
        Next();
    }

    void Resource(ResourceScript& script) {
        const Token& idToken = Peek();
        if (idToken.kind != Token::Kind::Number && idToken.kind != Token::Kind::Name) {
            Fail(idToken, "expected a resource");
        }
        // A name that is no #define names the resource by text: not used by the desktop.
        const bool numbered = idToken.kind == Token::Kind::Number || defines_.count(idToken.text) ||
                              Win32Constants().count(idToken.text);
        const int id = numbered ? Id() : (Next(), 0);
        const Token& typeToken = Next();
        const std::string type = Upper(typeToken.text);
        if (type == "DIALOG" || type == "DIALOGEX") {
            DialogTemplate dialog = Dialog(type == "DIALOGEX");
            dialog.id = id;
            if (numbered) {
                script.dialogs[id] = std::move(dialog);
            }
        } else if (type == "MENU") {
            SkipOptions();
            auto items = MenuItems();
            if (numbered) {
                script.menus[id] = std::move(items);
            }
        } else if (type == "ICON") {
            SkipOptions();
            String();
            script.icons.push_back(id);
        } else if (type == "RT_MANIFEST" ||
                   (typeToken.kind == Token::Kind::Number && typeToken.number == 24)) {
            String();
            script.manifest = true;
        } else if (typeToken.kind == Token::Kind::Name) {
            // ACCELERATORS, VERSIONINFO and the like: skipped whole.
            SkipResource();
        } else {
            Fail(typeToken, "unknown resource type " + typeToken.text);
        }
    }

    void SkipOptions() {
        static const std::set<std::string> options = {
            "DISCARDABLE", "PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "PURE", "IMPURE"};
        while (Peek().kind == Token::Kind::Name && options.count(Upper(Peek().text))) {
            Next();
        }
    }

    void SkipResource() {
        while (!AtEnd() && !IsBegin(Peek())) {
            if (Peek().kind == Token::Kind::String && !IsPunct(Peek(1), ",")) {
                Next();  // a resource from a file
                return;
            }
            Next();
        }
        int depth = 0;
        do {
            if (AtEnd()) {
                Fail(Peek(), "resource without END");
            }
            const Token& token = Next();
            depth += IsBegin(token) ? 1 : IsEndWord(token) ? -1 : 0;
        } while (depth > 0);
    }

    std::vector<MenuItemTemplate> MenuItems() {
        ExpectBegin();
        std::vector<MenuItemTemplate> items;
        while (!IsEndWord(Peek())) {
            const Token& word = Next();
            MenuItemTemplate item;
            if (IsWord(word, "POPUP")) {
                item.text = String();
                SkipMenuOptions();
                item.items = MenuItems();
            } else if (IsWord(word, "MENUITEM")) {
                if (IsWord(Peek(), "SEPARATOR")) {
                    Next();
                    item.separator = true;
                } else {
                    item.text = String();
                    Expect(",");
                    item.command = Id();
                    SkipMenuOptions();
                }
            } else {
                Fail(word, "expected POPUP or MENUITEM");
            }
            items.push_back(std::move(item));
        }
        Next();
        return items;
    }

    void SkipMenuOptions() {
        static const std::set<std::string> options = {"CHECKED",  "GRAYED",       "HELP",
                                                      "INACTIVE", "MENUBARBREAK", "MENUBREAK"};
        while (Accept(",") ||
               (Peek().kind == Token::Kind::Name && options.count(Upper(Peek().text)))) {
            if (Peek().kind == Token::Kind::Name && options.count(Upper(Peek().text))) {
                Next();
            }
        }
    }

    DialogTemplate Dialog(bool extended) {
        DialogTemplate dialog;
        dialog.extended = extended;
        SkipOptions();
        dialog.x = int(Expression());
        Expect(",");
        dialog.y = int(Expression());
        Expect(",");
        dialog.width = int(Expression());
        Expect(",");
        dialog.height = int(Expression());
        if (extended && Accept(",")) {
            Expression();  // help id
        }
        bool styled = false;
        while (!IsBegin(Peek())) {
            const Token& word = Next();
            const std::string statement = Upper(word.text);
            if (word.kind != Token::Kind::Name) {
                Fail(word, "expected a dialog statement");
            }
            if (statement == "STYLE") {
                dialog.style = Style(0);
                styled = true;
            } else if (statement == "EXSTYLE") {
                dialog.exStyle = Style(0);
            } else if (statement == "CAPTION") {
                dialog.caption = String();
            } else if (statement == "CLASS") {
                dialog.className = String();
            } else if (statement == "MENU") {
                dialog.menu = Id();
            } else if (statement == "FONT") {
                dialog.fontSize = int(Expression());
                Expect(",");
                dialog.fontName = String();
                while (Accept(",")) {
                    Expression();  // weight, italic, charset
                }
            } else if (statement == "LANGUAGE") {
                Expression();
                Expect(",");
                Expression();
            } else {
                Fail(word, "unsupported dialog statement " + word.text);
            }
        }
        if (!styled) {
            dialog.style = kWsPopup | kWsBorder | kWsSysMenu;
        }
        if (!dialog.caption.empty()) {
            dialog.style |= kWsCaption;
        }
        Next();
        while (!IsEndWord(Peek())) {
            if (AtEnd()) {
                Fail(Peek(), "dialog without END");
            }
            dialog.controls.push_back(Control());
        }
        Next();
        return dialog;
    }

    struct ControlKind {
        std::string_view statement;
        std::string_view windowClass;
        bool hasText;
        uint32_t style;
    };

    ControlTemplate Control() {
        static const ControlKind kinds[] = {
            {"LTEXT", "static", true, 0x0 | kWsGroup},
            {"RTEXT", "static", true, 0x2 | kWsGroup},
            {"CTEXT", "static", true, 0x1 | kWsGroup},
            {"EDITTEXT", "edit", false, kWsBorder | kWsTabStop},
            {"PUSHBUTTON", "button", true, 0x0 | kWsTabStop},
            {"DEFPUSHBUTTON", "button", true, kBsDefPushButton | kWsTabStop},
            {"CHECKBOX", "button", true, 0x2 | kWsTabStop},
            {"AUTOCHECKBOX", "button", true, 0x3 | kWsTabStop},
            {"GROUPBOX", "button", true, 0x7},
            {"LISTBOX", "listbox", false, kLbsNotify | kWsBorder},
            {"COMBOBOX", "combobox", false, 0x1 | kWsTabStop},
            {"ICON", "static", true, 0x3},
        };
        const Token& word = Next();
        ControlTemplate control;
        control.statement = Upper(word.text);
        if (control.statement == "CONTROL") {
            control.text = ControlText();
            Expect(",");
            control.id = Id();
            Expect(",");
            control.windowClass = ControlClass();
            Expect(",");
            control.style = Style(kWsChild | kWsVisible);
            Expect(",");
            Rectangle(control);
            if (Accept(",")) {
                control.exStyle = Style(0);
            }
            return control;
        }
        const ControlKind* kind = nullptr;
        for (const ControlKind& candidate : kinds) {
            if (candidate.statement == control.statement) {
                kind = &candidate;
            }
        }
        if (kind == nullptr) {
            Fail(word, "unsupported control " + word.text);
        }
        control.windowClass = kind->windowClass;
        if (kind->hasText) {
            control.text = ControlText();
            Expect(",");
        }
        control.id = Id();
        Expect(",");
        control.style = kWsChild | kWsVisible | kind->style;
        if (control.statement == "ICON") {
            // ICON name, id, x, y [, width, height [, style [, exstyle]]]
            control.x = int(Expression());
            Expect(",");
            control.y = int(Expression());
            if (Accept(",")) {
                control.width = int(Expression());
                Expect(",");
                control.height = int(Expression());
            }
        } else {
            Rectangle(control);
        }
        if (Accept(",")) {
            control.style = Style(control.style);
            if (Accept(",")) {
                control.exStyle = Style(0);
            }
        }
        return control;
    }

    // A control's text: a string, or (ICON, CONTROL) a resource id.
    std::string ControlText() {
        if (Peek().kind == Token::Kind::String) {
            return Next().text;
        }
        return std::to_string(Expression());
    }

    std::string ControlClass() {
        const Token& token = Next();
        if (token.kind != Token::Kind::String && token.kind != Token::Kind::Name) {
            Fail(token, "expected a window class");
        }
        std::string name = token.text;
        for (char& c : name) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        return name;
    }

    void Rectangle(ControlTemplate& control) {
        control.x = int(Expression());
        Expect(",");
        control.y = int(Expression());
        Expect(",");
        control.width = int(Expression());
        Expect(",");
        control.height = int(Expression());
    }

    std::vector<Token> tokens_;
    const std::map<std::string, std::vector<Token>, std::less<>>& defines_;
    size_t pos_ = 0;
    int depth_ = 0;
    Token end_;
};

}  // namespace

std::variant<ResourceScript, ResourceScriptError> ParseResourceScript(
    const ResourceFile& script, const std::vector<ResourceFile>& headers) {
    try {
        Lexer lexer(headers);
        lexer.AddFile(script, 0);
        Parser parser(std::move(lexer.tokens_), lexer.defines_);
        return parser.Parse();
    } catch (const ScriptError& error) {
        return ResourceScriptError{error.what()};
    }
}

}  // namespace tv::platform::posix
