// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// manual_help: the commands' help texts, taken from the manual page so that
// each is written once. For every subsection of the page's COMMANDS
// section (".SS node init"), its first paragraph, as plain text wrapped to
// the width of a terminal, becomes the help text of the command of that
// name; an indented block (.RS ... .RE) that the paragraph leads into
// belongs to it.
//
//   manual_help generate PAGE OUT.cpp   write the table zephctl compiles
//   manual_help show PAGE SECTION       print one text
//
// The page's markup is the man macros' small set it uses: font macros
// (.B, .I and the alternating ones), \f font escapes, \- and \e, .br, and
// comments. Anything else ends a paragraph.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t wrapWidth = 80;

struct Section {
    std::string name, text;
};

// Text of a roff line with its escapes rendered: fonts dropped, \- as a
// hyphen, \e as a backslash; \" starts a comment.
std::string Unescape(const std::string &in) {
    std::string out;
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        if (c == '"') break;
        if (c == 'f') {
            ++i; // the font's letter
            continue;
        }
        if (c == '&') continue; // a zero-width mark
        if (c == '-')
            out += '-';
        else if (c == 'e' || c == '\\')
            out += '\\';
        else
            out += c;
    }
    return out;
}

// The arguments of a macro line: words, or "quoted words" ("" a quote).
std::vector<std::string> MacroArguments(const std::string &rest) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == ' ')
            i++;
        if (i == rest.size()) break;
        std::string arg;
        if (rest[i] == '"') {
            for (i++; i < rest.size(); i++) {
                if (rest[i] == '"' && i + 1 < rest.size() && rest[i + 1] == '"') {
                    arg += '"';
                    i++;
                } else if (rest[i] == '"') {
                    i++;
                    break;
                } else {
                    arg += rest[i];
                }
            }
        } else {
            while (i < rest.size() && rest[i] != ' ')
                arg += rest[i++];
        }
        args.push_back(arg);
    }
    return args;
}

// A font macro's line as text: .B and .I join their arguments with
// spaces, the alternating ones (.BR, .IR, ...) without.
bool FontMacroText(const std::string &macro, const std::string &rest, std::string *text) {
    static const char *const joined[] = {"B", "I"};
    static const char *const alternating[] = {"BR", "RB", "IR", "RI", "BI", "IB"};
    const char *sep = nullptr;
    for (const char *m : joined)
        if (macro == m) sep = " ";
    for (const char *m : alternating)
        if (macro == m) sep = "";
    if (!sep) return false;
    text->clear();
    const std::vector<std::string> args = MacroArguments(rest);
    for (size_t i = 0; i < args.size(); i++)
        *text += (i ? sep : "") + Unescape(args[i]);
    return true;
}

// words filled into lines of at most wrapWidth, each after indent.
void Fill(const std::string &words, const std::string &indent, std::string *out) {
    std::istringstream in(words);
    std::string word, line;
    while (in >> word) {
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > wrapWidth) {
            *out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) *out += indent + line + "\n";
}

// The first paragraph of each COMMANDS subsection of the page.
std::vector<Section> ReadSections(std::istream &page) {
    std::vector<Section> sections;
    bool inCommands = false, open = false, block = false, blockNext = false;
    std::string words; // the paragraph's words not yet filled
    auto flush = [&](const std::string &indent) {
        if (!words.empty()) Fill(words, indent, &sections.back().text);
        words.clear();
    };
    std::string line;
    while (std::getline(page, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(".\\\"", 0) == 0 || line == ".") continue;
        std::string macro, rest;
        if (!line.empty() && line[0] == '.') {
            const size_t space = line.find(' ');
            macro = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
            rest = space == std::string::npos ? "" : line.substr(space + 1);
        }
        if (macro == "SH") {
            if (open) flush(block ? "    " : "");
            inCommands = rest == "COMMANDS";
            open = false;
            continue;
        }
        if (!inCommands) continue;
        if (macro == "SS") {
            if (open) flush(block ? "    " : "");
            sections.push_back({Unescape(rest), ""});
            open = true;
            block = blockNext = false;
            continue;
        }
        if (!open) continue;
        std::string text;
        if (macro.empty()) {
            text = Unescape(line);
        } else if (FontMacroText(macro, rest, &text)) {
        } else if (macro == "br") {
            flush(block ? "    " : "");
            continue;
        } else if (macro == "PP" || macro == "LP" || macro == "P") {
            // The paragraph goes on only into a block it announces.
            flush("");
            blockNext = true;
            continue;
        } else if (macro == "RS" && blockNext) {
            block = true;
            blockNext = false;
            continue;
        } else if (macro == "RE" && block) {
            flush("    ");
            open = false;
            continue;
        } else {
            flush(block ? "    " : "");
            open = false;
            continue;
        }
        if (blockNext) { // a second paragraph: not the first's
            open = false;
            continue;
        }
        words += (words.empty() ? "" : " ") + text;
    }
    if (open) flush(block ? "    " : "");
    for (Section &s : sections)
        while (!s.text.empty() && s.text.back() == '\n')
            s.text.pop_back();
    return sections;
}

// text as a C string literal, a line of the text a line of the literal.
std::string Literal(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += std::string("\\") + c;
        else if (c == '\n')
            out += "\\n\"\n     \"";
        else
            out += c;
    }
    return out + "\"";
}

int Generate(const std::vector<Section> &sections, const char *page, const char *outPath) {
    std::ostringstream out;
    out << "// Made by manual_help from " << page << ": do not edit.\n"
        << "#include \"tools/zephctl/cli/manual_help.h\"\n\n"
        << "namespace zephctl {\n\n"
        << "namespace {\n\n"
        << "struct ManualText {\n    const char *section, *text;\n};\n\n"
        << "const ManualText texts[] = {\n";
    for (const Section &s : sections) {
        if (s.text.empty()) continue;
        out << "    {" << Literal(s.name) << ",\n     " << Literal(s.text) << "},\n";
    }
    out << "};\n\n"
        << "} // namespace\n\n"
        << "const char *ManualHelp(const std::string &section) {\n"
        << "    for (const ManualText &t : texts)\n"
        << "        if (section == t.section) return t.text;\n"
        << "    return nullptr;\n"
        << "}\n\n"
        << "} // namespace zephctl\n";
    // Written only when it changes, so that an edit of another part of
    // the page rebuilds nothing.
    std::ifstream old(outPath, std::ios::binary);
    std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (before == out.str()) return 0;
    std::ofstream f(outPath, std::ios::binary | std::ios::trunc);
    f << out.str();
    f.close();
    if (!f) {
        std::cerr << "manual_help: cannot write " << outPath << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc != 4 || (command != "generate" && command != "show")) {
        std::cerr << "usage: manual_help generate PAGE OUT.cpp | manual_help show PAGE SECTION\n";
        return 2;
    }
    std::ifstream page(argv[2], std::ios::binary);
    if (!page) {
        std::cerr << "manual_help: cannot read " << argv[2] << "\n";
        return 1;
    }
    const std::vector<Section> sections = ReadSections(page);
    if (command == "generate") return Generate(sections, argv[2], argv[3]);
    for (const Section &s : sections)
        if (s.name == argv[3] && !s.text.empty()) {
            std::cout << s.text << "\n";
            return 0;
        }
    std::cerr << "manual_help: the page has no text for " << argv[3] << "\n";
    return 1;
}
