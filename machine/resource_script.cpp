/*
 * Reads a resource script into a ResourceScript of dialogs, menus, string tables, icon ids and a
 * manifest flag. ParseResourceScript first runs the Lexer over the script and its headers, then
 * hands the whole token list and the #define map to a recursive-descent Parser that walks the
 * tokens once with a cursor. Numbers go through Expression and Primary, which resolve a name from
 * the #define map, evaluated by a nested Parser, or else from the Win32 constant table. A
 * ScriptError thrown by either stage becomes the returned ResourceScriptError.
 */
#include "machine/resource_script.h"

#include <optional>
#include <set>

#include "base/ascii_text.h"
#include "machine/resource_constants.h"
#include "machine/resource_lexer.h"

namespace tv::machine {
namespace {

using rc::Fail;
using rc::Lexer;
using rc::ScriptError;
using rc::Token;
using rc::Win32Constants;

constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsGroup = 0x00020000;

class Parser {
  public:
    // Tokens are taken by value while the define map is held by reference, so the map's owner must
    // outlive the Parser; end_ takes the last token's file and line so errors at the end of input
    // still name a place.
    Parser(std::vector<Token> tokens,
           const std::map<std::string, std::vector<Token>, std::less<>>& defines)
        : tokens_(std::move(tokens)), defines_(defines) {
        end_.kind = Token::Kind::End;
        if (!tokens_.empty()) {
            end_.file = tokens_.back().file;
            end_.line = tokens_.back().line;
        }
    }

    // LANGUAGE statements are read and both values discarded; every other top-level statement must
    // be a STRINGTABLE or a resource.
    ResourceScript Parse() {
        ResourceScript script;
        while (!AtEnd()) {
            const Token& first = Peek();
            const std::string word = UpperAscii(first.text);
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
    // Past the end, Peek returns the End sentinel, so lookahead never indexes out of range and
    // parsing routines meet an End token instead.
    const Token& Peek(size_t ahead = 0) const {
        return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end_;
    }
    // Returns a reference into tokens_, which is never changed after construction, so callers may
    // keep it while parsing continues.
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
    // Matches keywords case-insensitively: begin and BEGIN are the same word, provided word is
    // passed in upper case.
    bool IsWord(const Token& token, std::string_view word) const {
        return token.kind == Token::Kind::Name && UpperAscii(token.text) == word;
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
        // Each nested define adds one level, so a cycle such as #define A A stops with an error
        // after 16 levels.
        if (depth > 16) {
            Fail(name, "#define " + name.text + " refers to itself");
        }
        auto define = defines_.find(name.text);
        if (define != defines_.end()) {
            // A define with no body still satisfies #ifdef but has no value in an expression.
            if (define->second.empty()) {
                Fail(name, name.text + " has no value");
            }
            // The body is evaluated by a fresh Parser over its own tokens: with #define IDD 100
            // and #define IDD2 IDD+1, IDD2 gives 101. Leftover tokens, as in #define X 1 2, are an
            // error.
            Parser inner(define->second, defines_);
            inner.depth_ = depth + 1;
            const int64_t value = inner.Expression();
            if (!inner.AtEnd()) {
                Fail(name, "#define " + name.text + " is no expression");
            }
            return value;
        }
        // Only reached when no #define of that name exists, so a define overrides a Win32 constant
        // of the same name.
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
        // NOT is left to Expression, where it clears bits; met here, it falls through to the
        // error.
        if (token.kind == Token::Kind::Name && !IsWord(token, "NOT")) {
            return NameValue(token, depth_);
        }
        // Unary minus and ~ bind to a single primary, so -A|B negates only A.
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
        // With hasBase, the first term is ORed onto base instead of replacing it. Here + combines
        // like |, so 3+1 gives 3 and 4+1 gives 5. For base WS_CHILD|WS_VISIBLE, the text WS_BORDER
        // | NOT WS_VISIBLE gives child and border without visible; a NOT before any term clears
        // bits of 0.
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

    // Keeps only the low 32 bits of the expression's value.
    uint32_t Style(uint32_t base) { return uint32_t(Expression(base, true)); }

    int Id() { return int(Expression()); }

    void Strings(ResourceScript& script) {
        // Every token before BEGIN or { is passed over; running out of tokens first is an error.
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
            // Each entry is an id, an optional comma and a string; a repeated id keeps the last
            // string.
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
        // A name that is no number, define or Win32 constant is consumed as a text name, and the
        // id becomes 0.
        const int id = numbered ? Id() : (Next(), 0);
        const Token& typeToken = Next();
        const std::string type = UpperAscii(typeToken.text);
        if (type == "DIALOG" || type == "DIALOGEX") {
            DialogTemplate dialog = Dialog(type == "DIALOGEX");
            dialog.id = id;
            // Text-named dialogs and menus are parsed only to move past them and are not stored.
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
            // The file name string is read and dropped; a text-named icon is recorded with id 0.
            script.icons.push_back(id);
        } else if (type == "RT_MANIFEST" ||
                   (typeToken.kind == Token::Kind::Number && typeToken.number == 24)) {
            String();
            script.manifest = true;
        } else if (typeToken.kind == Token::Kind::Name) {
            // ACCELERATORS, VERSIONINFO and the like: skipped whole.
            SkipResource();
        } else {
            // Only named types are skipped; any other numeric type fails.
            Fail(typeToken, "unknown resource type " + typeToken.text);
        }
    }

    void SkipOptions() {
        static const std::set<std::string> options = {
            "DISCARDABLE", "PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "PURE", "IMPURE"};
        while (Peek().kind == Token::Kind::Name && options.count(UpperAscii(Peek().text))) {
            Next();
        }
    }

    void SkipResource() {
        while (!AtEnd() && !IsBegin(Peek())) {
            // A string not followed by a comma ends a one-line resource that names its file, and
            // nothing further is skipped.
            if (Peek().kind == Token::Kind::String && !IsPunct(Peek(1), ",")) {
                Next();  // a resource from a file
                return;
            }
            Next();
        }
        // The loop above stopped on BEGIN, which raises depth to 1; nested BEGIN and END pairs are
        // then counted until the matching END brings it back to 0.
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
        // Without an AtEnd check, input that ends early makes Next return the End sentinel, which
        // then fails as neither POPUP nor MENUITEM.
        while (!IsEndWord(Peek())) {
            const Token& word = Next();
            MenuItemTemplate item;
            // POPUP recurses for its own BEGIN and END block, so submenus nest to any depth.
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
        // Commas and known option words are taken in any order, so both "&Open", 101, CHECKED,
        // GRAYED and "&Open", 101 CHECKED end here.
        while (Accept(",") ||
               (Peek().kind == Token::Kind::Name && options.count(UpperAscii(Peek().text)))) {
            if (Peek().kind == Token::Kind::Name && options.count(UpperAscii(Peek().text))) {
                Next();
            }
        }
    }

    DialogTemplate Dialog(bool extended) {
        DialogTemplate dialog;
        dialog.extended = extended;
        SkipOptions();
        // The header is x, y, width and height; DIALOGEX may add a help id, which is read and
        // dropped.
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
        // Statements run until BEGIN; at the end of input the End sentinel is no Name and fails
        // below.
        while (!IsBegin(Peek())) {
            const Token& word = Next();
            const std::string statement = UpperAscii(word.text);
            if (word.kind != Token::Kind::Name) {
                Fail(word, "expected a dialog statement");
            }
            if (statement == "STYLE") {
                // STYLE sets the style outright instead of adding to a default.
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
                // FONT is size and face name; values after further commas are read and dropped.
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
        // Without STYLE, the dialog gets popup, border and system menu.
        if (!styled) {
            dialog.style = kWsPopup | kWsBorder | kWsSysMenu;
        }
        // A caption always adds the caption bits, even over an explicit STYLE that left them out.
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

    // One row per short control statement: its window class, whether a text comes before the id,
    // and style bits added to WS_CHILD and WS_VISIBLE.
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
        control.statement = UpperAscii(word.text);
        // The generic form is text, id, class, style, x, y, width, height and an optional extended
        // style; its style is ORed onto child and visible.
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
        // A linear search of the table; a statement not listed fails below.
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
        // An ICON control gives its position; width and height are optional and keep their
        // ControlTemplate values when absent.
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
        // An optional style is ORed onto the row's default, so NOT WS_TABSTOP removes a default
        // bit; an extended style may follow it.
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
        // A numeric text becomes its decimal form: ICON 100 gives the text 100.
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
        // Class names may be a string or a bare name and are lowercased, so "Button" and BUTTON
        // both give button.
        return LowerAscii(token.text);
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
    // The Lexer's map in ParseResourceScript, which lives for the whole parse; nested Parsers for
    // define bodies share it.
    const std::map<std::string, std::vector<Token>, std::less<>>& defines_;
    size_t pos_ = 0;
    // The define nesting level of this Parser, passed to NameValue to stop runaway expansion.
    int depth_ = 0;
    Token end_;
};

}  // namespace

std::variant<ResourceScript, ResourceScriptError> ParseResourceScript(
    const ResourceFile& script, const std::vector<ResourceFile>& headers) {
    // Only ScriptError is caught; any other exception leaves the function.
    try {
        Lexer lexer(headers);
        lexer.AddFile(script, 0);
        // Lexing ends before parsing starts, so expressions see each name's final #define: a name
        // defined twice takes its last body everywhere, and one removed by #undef is unknown
        // everywhere.
        Parser parser(std::move(lexer.tokens_), lexer.defines_);
        return parser.Parse();
    } catch (const ScriptError& error) {
        return ResourceScriptError{error.what()};
    }
}

}  // namespace tv::machine
