// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// code_list: the code lists of the manual pages, made from the one list of
// return codes (return_codes.def).
//
// A page marks each list it carries with two comment lines:
//   .\" codes: SELECTION
//   .\" end of codes
// SELECTION is "library" (every pair the library reports itself, verb by
// verb, then those for an unknown opcode), "verb NAME" (the pairs of one
// verb: START_ZEPH, STOP_ZEPH, DEFINE_LOCAL_LU_ZEPH, DEFINE_PARTNER_LU) or
// "node" (the stand-in node's pairs for the definition verbs).
//
//   code_list check PAGE...   exit 1, naming the page, when a list differs
//   code_list update PAGE...  rewrite the lists in place
//   code_list show SELECTION  print one list
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "tools/code_table.h"

namespace {

using Row = CodeRow;
const auto &libraryRows = libraryCodeRows;
const auto &nodeRows = nodeCodeRows;

struct Verb {
    const char *name;
    uint16_t opcode;
};

const Verb verbs[] = {{"START_ZEPH", OP_START_ZEPH},
                      {"STOP_ZEPH", OP_STOP_ZEPH},
                      {"DEFINE_LOCAL_LU_ZEPH", OP_DEFINE_LOCAL_LU_ZEPH},
                      {"DEFINE_PARTNER_LU", OP_DEFINE_PARTNER_LU}};

const char beginMark[] = ".\\\" codes: ";
const char endMark[] = ".\\\" end of codes";

std::string Hex(uint32_t v, int digits) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// Text for troff: a backslash would be an escape.
std::string Troff(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

// One text line: a leading '.' or '\'' would make it a request.
void PutLine(std::ostream &out, const std::string &line) {
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out << "\\&";
    out << line << "\n";
}

// Text lines of at most 72 bytes, broken at blanks: a page's source stays
// readable and its lint quiet; troff joins them again.
void PutText(std::ostream &out, const std::string &text) {
    const size_t width = 72;
    size_t start = 0;
    while (text.size() - start > width) {
        size_t cut = text.rfind(' ', start + width);
        if (cut == std::string::npos || cut <= start) cut = text.find(' ', start + width);
        if (cut == std::string::npos) break;
        PutLine(out, text.substr(start, cut - start));
        start = cut + 1;
    }
    PutLine(out, text.substr(start));
}

void PutRow(std::ostream &out, const Row &r, int primaryDigits, int secondaryDigits) {
    out << ".TP\n.BR " << r.primaryName << " \" (" << Hex(r.primary, primaryDigits) << "), ";
    if (*r.secondaryName)
        out << "\" " << r.secondaryName << " \" (" << Hex(r.secondary, secondaryDigits) << ")\"\n";
    else
        out << "0\"\n";
    PutText(out, Troff(std::string(r.meaning) + "."));
}

void PutVerb(std::ostream &out, uint16_t opcode) {
    for (const Row &r : libraryRows)
        if (r.opcode == opcode) PutRow(out, r, 4, 8);
}

// The list for a selection; false when the selection is unknown.
bool MakeList(const std::string &selection, std::string &list) {
    std::ostringstream out;
    if (selection == "library") {
        for (const Verb &v : verbs) {
            out << ".SS " << v.name << "\n";
            PutVerb(out, v.opcode);
        }
        out << ".SS Any other opcode\n";
        PutVerb(out, 0);
    } else if (selection.rfind("verb ", 0) == 0) {
        std::string name = selection.substr(5);
        const Verb *found = nullptr;
        for (const Verb &v : verbs)
            if (name == v.name) found = &v;
        if (!found) return false;
        PutVerb(out, found->opcode);
    } else if (selection == "node") {
        for (const Row &r : nodeRows)
            PutRow(out, r, 4, 8);
    } else {
        return false;
    }
    list = out.str();
    return true;
}

// The page with every list made afresh; false (with a message) when a mark
// is unknown or unclosed.
bool Remake(const std::string &path, const std::string &page, std::string &remade) {
    std::istringstream in(page);
    std::ostringstream out;
    std::string line;
    bool inList = false;
    while (std::getline(in, line)) {
        if (inList) {
            if (line != endMark) continue;
            inList = false;
            out << line << "\n";
            continue;
        }
        out << line << "\n";
        if (line.rfind(beginMark, 0) != 0) continue;
        std::string list;
        if (!MakeList(line.substr(sizeof beginMark - 1), list)) {
            std::cerr << path << ": unknown code list \"" << line << "\"\n";
            return false;
        }
        out << list;
        inList = true;
    }
    if (inList) {
        std::cerr << path << ": a code list without \"" << endMark << "\"\n";
        return false;
    }
    remade = out.str();
    return true;
}

bool ReadFile(const std::string &path, std::string &text) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    text = s.str();
    return !f.bad();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::cerr << "usage: code_list check|update PAGE... | code_list show SELECTION\n";
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "show") {
        std::string list;
        if (!MakeList(argv[2], list)) {
            std::cerr << "code_list: unknown selection \"" << argv[2] << "\"\n";
            return 2;
        }
        std::cout << list;
        return 0;
    }
    if (mode != "check" && mode != "update") {
        std::cerr << "code_list: unknown mode \"" << mode << "\"\n";
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        std::string page, remade;
        if (!ReadFile(argv[i], page)) {
            std::cerr << argv[i] << ": cannot be read\n";
            return 2;
        }
        if (!Remake(argv[i], page, remade)) return 2;
        if (remade == page) continue;
        if (mode == "check") {
            std::cerr << argv[i]
                      << ": its code lists differ from return_codes.def; run the target "
                         "update-code-lists\n";
            status = 1;
            continue;
        }
        std::ofstream f(argv[i], std::ios::binary | std::ios::trunc);
        f << remade;
        if (!f.flush()) {
            std::cerr << argv[i] << ": cannot be written\n";
            return 2;
        }
    }
    return status;
}
