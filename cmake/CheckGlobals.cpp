// Finds mutable state at namespace scope in the tree's own code: globals,
// file-static and anonymous-namespace variables that are neither const nor
// constexpr, namespace-scope references to mutable objects, and static data
// members that are not const. Function-local statics are not counted.
//
//   vm_check_globals <tree> <list file> [folder...]
//
// The list file names what may stay, one "path|name|reason" a line, under
// "[allowed]" (every entry with its reason) or "[being removed]" (state that
// other work is taking out; the reason may be left empty). Exits 1 with the
// offending variables, 2 on a bad call or list.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One finding: the file path relative to the tree, the line where the statement's first non-space
// character stands, and the variable name, with a class member shown as "Class::name".
struct TFound
{
    std::string Path;
    int Line = 0;
    std::string Name;
};

// Comments, literal texts and preprocessor lines blanked out, line breaks kept.
std::string StripNoise(const std::string &src)
{
    // Only characters inside a noise region are replaced, so every offset and every newline stays
    // where it was in src and ScanFile counts lines correctly.
    std::string out = src;
    const size_t n = src.size();
    size_t i = 0;
    // Stays true while only whitespace has been seen since the last newline, so a '#' counts as a
    // directive only when it is the first visible character of a line.
    bool lineStart = true;
    // Replaces with spaces but keeps newlines, and stops at n even when to runs past the end.
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < n) {
        const char c = src[i];
        if (lineStart && c == '#') {
            size_t e = i;
            // A directive runs to the first newline without a backslash before it, so a macro
            // continued with backslashes is blanked as a whole.
            while (e < n && !(src[e] == '\n' && (e == 0 || src[e - 1] != '\\')))
                ++e;
            blank(i, e);
            // i stops on the newline itself, so the next pass sets lineStart for the following
            // line.
            i = e;
            continue;
        }
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c)))
            lineStart = false;
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            size_t e = src.find('\n', i);
            e = e == std::string::npos ? n : e;
            blank(i, e);
            i = e;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            size_t e = src.find("*/", i + 2);
            // A block comment with no closing mark blanks everything to the end of the text.
            e = e == std::string::npos ? n : e + 2;
            blank(i, e);
            i = e;
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"'
                   && (i == 0 || !(std::isalnum(static_cast<unsigned char>(src[i - 1])) || src[i - 1] == '_'))) {
            const size_t open = src.find('(', i + 2);
            // The closing mark is ")" plus the delimiter plus a quote: for R"x(a)b)x" it is )x",
            // so the ")b" inside does not end the literal.
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            size_t e = src.find(close, open);
            e = e == std::string::npos ? n : e + close.size();
            // The opening and closing quotes remain and only the text between them is blanked, so
            // a literal still looks like "" to later patterns.
            blank(i + 2, e - 1);
            i = e;
        } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1]))))) {
            size_t e = i + 1;
            while (e < n && src[e] != c && src[e] != '\n')
                e += src[e] == '\\' ? 2 : 1;
            // The content is blanked but both quotes remain: extern "C" becomes extern " ", which
            // ScanFile's namespace pattern expects.
            blank(i + 1, e);
            i = e + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// Text without balanced <...> lists, so that template arguments hide their
// parentheses, commas and equal signs.
std::string DropAngles(const std::string &text)
{
    std::string out;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '<' followed directly by another '<' is kept as text instead of opening a list.
        if (c == '<' && (i + 1 >= text.size() || text[i + 1] != '<'))
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

// Each pattern compiled once: the scan meets the same few thousands of times.
const std::regex &Rx(const std::string &pattern)
{
    // std::map nodes never move when others are added, so each returned reference stays valid for
    // the rest of the run. A function-local static like this is not counted by the scan.
    static std::map<std::string, std::regex> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end())
        it = compiled.emplace(pattern, std::regex(pattern)).first;
    return it->second;
}

std::string Trim(const std::string &s)
{
    // Strips spaces, tabs, CRs and newlines from both ends; an all-whitespace string gives an
    // empty one.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool HasWord(const std::string &text, const std::string &word)
{
    // word is placed into the pattern unescaped, as regex text.
    return std::regex_search(text, Rx("\\b" + word + "\\b"));
}

bool StartsWithWord(const std::string &text, const char *words)
{
    // words sits inside a group, so an alternation such as "static|inline static" is anchored as a
    // whole to the start.
    return std::regex_search(text, Rx(std::string("^(") + words + ")\\b"));
}

// The declared name of a variable declaration, or empty when the statement
// declares no mutable variable.
std::string MutableVariable(std::string stmt, bool classScope)
{
    // A statement runs from the previous ';' or brace, so a member can arrive with an access label
    // such as "public:" in front. The label is removed before the first word is checked.
    stmt = std::regex_replace(stmt, Rx("^((public|private|protected)\\s*(slots)?|signals)\\s*:\\s*"), "");
    stmt = Trim(std::regex_replace(stmt, Rx("\\[\\[[^\\]]*\\]\\]"), " "));
    // Statements that begin with these words are never treated as variable declarations.
    if (stmt.empty()
        || StartsWithWord(stmt, "using|typedef|namespace|static_assert|friend|template|extern|concept|return"))
        return {};
    if (classScope) {
        // Inside a class only static members count; ordinary members belong to each object.
        if (!StartsWithWord(stmt, "static|inline static"))
            return {};
    }
    stmt = std::regex_replace(stmt, Rx("\\boperator\\s*[^\\s(]*"), "operator");
    std::string decl = DropAngles(stmt);
    const bool typeBody = std::regex_search(decl, Rx("\\b(class|struct|union|enum)\\b"));
    // ScanFile puts "{}" where a class body was. In "struct {} g" the "{}" is dropped and g is the
    // name, while "struct S {}" has nothing after the body and so declares no variable.
    if (typeBody) {
        // Only "struct { ... } name;" declares a variable.
        const auto body = decl.find("{}");
        if (body == std::string::npos || Trim(decl.substr(body + 2)).empty())
            return {};
        decl = decl.substr(0, body) + " " + decl.substr(body + 2);
    }
    // The head is the text before any initializer, cut at the first comma, so "int a = 1, b" gives
    // only "int a ".
    std::string head = decl.substr(0, decl.find_first_of("={"));
    head = head.substr(0, head.find(','));
    if (HasWord(head, "operator"))
        return {};
    std::smatch m;
    bool isConst = false;
    std::string name;
    const auto paren = head.find('(');
    if (paren != std::string::npos) {
        // A pointer to a function is a variable, and so is a name followed by
        // arguments that are values (texts, numbers, calls); other parentheses
        // make a function declaration.
        const std::string args = head.substr(paren + 1);
        const std::string callee = head.substr(0, paren);
        // A name in "(*name)" or "(&name)" is a pointer or reference to a function. "void
        // (*handler)(int)" is mutable, while "(* const handler)" and any reference count as const.
        if (std::regex_search(head, m, Rx("\\(\\s*([*&]+)\\s*(const\\s+)?(\\w+)\\s*\\)"))) {
            isConst = m[2].matched || m[1] == "&";
            name = m[3];
        } else if (std::regex_search(args, Rx("[\"'(]|(^|[^\\w])[0-9]"))
                   && std::regex_search(callee, m, Rx("((?:\\w+::)*\\w+)\\s*$"))) {
            name = m[1];
            isConst = HasWord(callee, "const|constexpr");
        } else {
            return {};
        }
    } else {
        head = std::regex_replace(head, Rx("\\[[^\\]]*\\]"), "");
        head = std::regex_replace(head, Rx("\\{\\}"), " ");
        // The last name may be qualified, so the out-of-class definition "int Foo::count" reports
        // "Foo::count".
        if (!std::regex_search(head, m, Rx("((?:\\w+::)*\\w+)\\s*$")))
            return {};
        name = m[1];
        const std::string type = head.substr(0, size_t(m.position(1)));
        // With no type before the name, as in a bare macro call, the statement declares nothing.
        if (Trim(type).empty() || Trim(type) == "static" || Trim(type) == "inline")
            return {};
        const auto star = type.rfind('*');
        const auto amp = type.find('&');
        // constexpr anywhere makes the variable const. After a '*', only a const behind the last
        // star fixes the pointer itself: "const char *p" is mutable, while "char *const p" is
        // const.
        if (HasWord(type, "constexpr"))
            isConst = true;
        else if (star != std::string::npos)
            isConst = HasWord(type.substr(star), "const");
        else if (amp != std::string::npos)
            isConst = HasWord(type.substr(0, amp), "const");
        else
            isConst = HasWord(type, "const");
    }
    return isConst ? std::string() : name;
}

// Namespace stands for the file level and for namespace and extern "C" blocks, and Class for class
// bodies. Other stands for function bodies, initializers and enum bodies, whose contents are not
// searched.
enum class TScope { Namespace, Class, Other };

struct TLevel
{
    TScope Kind;
    std::string Name; // the class's name
    // When true, the statement in front of the brace is dropped as the brace closes.
    bool Function;    // an Other brace that is a function's body
};

std::vector<TFound> ScanFile(const std::string &path, const std::string &src)
{
    const std::string text = StripNoise(src);
    std::vector<TFound> found;
    // stmts and stmtLines hold one pending statement for each Namespace or Class level on the
    // stack and grow and shrink with those levels. Other levels have no entry.
    std::vector<TLevel> stack{{TScope::Namespace, "", false}};
    std::vector<std::string> stmts{""};
    std::vector<int> stmtLines{0};
    int line = 1;
    // A ';' inside parentheses does not end the pending statement.
    int parens = 0;
    auto declaring = [&] { return stack.back().Kind != TScope::Other; };
    auto finish = [&] {
        const bool inClass = stack.back().Kind == TScope::Class;
        const std::string name = MutableVariable(Trim(stmts.back()), inClass);
        if (!name.empty())
            found.push_back({path, stmtLines.back(), inClass ? stack.back().Name + "::" + name : name});
        stmts.back().clear();
        stmtLines.back() = 0;
    };
    for (const char c : text) {
        // Lines are counted before any other handling, so newlines inside skipped braces are
        // counted too.
        if (c == '\n')
            ++line;
        if (!declaring()) {
            if (c == '{') {
                stack.push_back({TScope::Other, "", false});
            } else if (c == '}') {
                const TLevel closed = stack.back();
                stack.pop_back();
                if (declaring()) {
                    // Dropping the text of a function's signature keeps it from running into the
                    // next declaration. An initializer or enum body leaves "{}" in place, so "int
                    // table[] = {1, 2};" reaches ';' as "int table[] = {}".
                    if (closed.Function) {
                        stmts.back().clear();
                        stmtLines.back() = 0;
                    } else {
                        stmts.back() += "{}";
                    }
                }
            }
            continue;
        }
        if (c == '(')
            ++parens;
        if (c == ')')
            --parens;
        if (c == '{') {
            const std::string stmt = DropAngles(Trim(stmts.back()));
            const std::string plain = std::regex_replace(stmt, Rx("\\boperator\\s*[^\\s(]*"), "operator");
            std::smatch m;
            // Matches namespace, inline namespace, and extern "C", whose literal StripNoise
            // blanked to " ". The pending text is cleared so the block's opening words join no
            // statement.
            if (std::regex_search(plain, Rx("^(inline\\s+)?namespace\\b|^extern\\s*\"\\s*\"$"))) {
                stmts.back().clear();
                stmtLines.back() = 0;
                stack.push_back({TScope::Namespace, "", false});
                stmts.push_back("");
                stmtLines.push_back(0);
            } else if (plain.find('(') == std::string::npos && plain.find("{}") == std::string::npos
                       && std::regex_search(
                           plain, m, Rx("\\b(class|struct|union)\\s+(\\w+\\s+)*?(\\w+)?\\s*(final\\s*)?(:[^:].*)?$"))
                       && plain.find('=') == std::string::npos) {
                // The class statement stays pending in the outer level, so that after the body the
                // outer statement can hold "struct {} g".
                stack.push_back({TScope::Class, m[3].matched ? m[3].str() : std::string("(anonymous)"), false});
                stmts.push_back("");
                stmtLines.push_back(0);
            } else {
                // An '=', no parentheses at all, or the enum keyword mark the brace as an
                // initializer or enum body. Otherwise, as in "void f(int a)", it is a function
                // body.
                const bool initializer = plain.find('=') != std::string::npos || plain.find('(') == std::string::npos
                                         || std::regex_search(plain, Rx("\\benum\\b"));
                stack.push_back({TScope::Other, "", !initializer});
            }
            continue;
        }
        if (c == '}') {
            // At file level a stray '}' is ignored, so the stack never loses its root level.
            if (stack.size() == 1)
                continue; // a stray brace closes nothing
            const TLevel closed = stack.back();
            stack.pop_back();
            // Any unfinished text left inside the closed level is thrown away.
            stmts.pop_back();
            stmtLines.pop_back();
            if (closed.Kind == TScope::Class)
                stmts.back() += "{}";
            continue;
        }
        if (c == ';' && parens == 0) {
            finish();
            continue;
        }
        // Each finding reports the line of its statement's first visible character.
        if (stmtLines.back() == 0 && !std::isspace(static_cast<unsigned char>(c)))
            stmtLines.back() = line;
        stmts.back() += c;
    }
    return found;
}

// Used is set when a finding matches the entry. An entry that is never used is reported as a note
// at the end.
struct TEntry
{
    std::string Reason;
    bool BeingRemoved = false;
    bool Used = false;
};

bool ReadList(const std::string &file, std::map<std::string, TEntry> &entries)
{
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        return false;
    }
    std::string line;
    int section = 0;
    int number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line);
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "[allowed]" || line == "[being removed]") {
            section = line == "[allowed]" ? 1 : 2;
            continue;
        }
        std::vector<std::string> parts;
        std::stringstream fields(line);
        for (std::string part; std::getline(fields, part, '|');)
            parts.push_back(Trim(part));
        // An entry before any section header is an error. Under [allowed] a non-empty reason is
        // required, while [being removed] needs only path and name.
        if (section == 0 || parts.size() < 2 || (section == 1 && (parts.size() < 3 || parts[2].empty()))) {
            std::cerr << file << ":" << number
                      << ": expected \"path|name|reason\" under [allowed] or [being removed]\n";
            ok = false;
            // The reading goes on after an error so that every bad line is reported, and the whole
            // call then returns false.
            continue;
        }
        // The key is "path|name", for example "src/a.cpp|Foo::count". A repeated key replaces the
        // earlier entry, and fields after the third are ignored.
        entries[parts[0] + "|" + parts[1]] = {parts.size() > 2 ? parts[2] : std::string(), section == 2, false};
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: vm_check_globals <tree> <list file> [folder...]\n";
        return 2;
    }
    const fs::path root = argv[1];
    std::map<std::string, TEntry> entries;
    if (!ReadList(argv[2], entries))
        return 2;
    // Folders are relative to the tree; with none given the whole tree is scanned, and a folder
    // that does not exist is skipped.
    std::vector<std::string> folders(argv + 3, argv + argc);
    if (folders.empty())
        folders.push_back(".");
    std::vector<std::string> files;
    for (const std::string &folder : folders) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto &e : fs::recursive_directory_iterator(root / folder)) {
            // The generic form uses '/' on every platform, so the paths match the list file.
            const std::string rel = fs::relative(e.path(), root).generic_string();
            const std::string ext = e.path().extension().string();
            // Only .h and .cpp files are scanned, and any path with a tests folder, at the top or
            // deeper, is left out.
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp") && rel.find("/tests/") == std::string::npos
                && rel.rfind("tests/", 0) != 0)
                files.push_back(rel);
        }
    }
    // Sorting makes the output order the same from run to run.
    std::sort(files.begin(), files.end());
    int failures = 0;
    for (const std::string &rel : files) {
        std::ifstream in(root / rel, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        for (const TFound &f : ScanFile(rel, buffer.str())) {
            // A listed entry covers every finding with the same path and name.
            const auto it = entries.find(f.Path + "|" + f.Name);
            if (it != entries.end()) {
                it->second.Used = true;
                continue;
            }
            std::cout << f.Path << ":" << f.Line << ": mutable state at namespace scope: " << f.Name << "\n";
            ++failures;
        }
    }
    // Unused entries are only notes and do not change the exit code.
    for (const auto &[key, entry] : entries)
        if (!entry.Used)
            std::cout << "note: listed but not found (take it off the list): " << key << "\n";
    // The exit code is 1 only for findings that match no entry; entries under either section count
    // as listed.
    if (failures) {
        std::cout << failures << " mutable variable(s) outside the session object: make them const, move them into "
                  << "the session, or list them with a reason in " << argv[2] << "\n";
        return 1;
    }
    std::cout << "no unlisted mutable state at namespace scope\n";
    return 0;
}
