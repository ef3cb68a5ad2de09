// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// state_tree.h - a state file's text as a small tree of its own, built from
// the YAML parser's events (JSON is YAML's flow style): a few dozen bytes a
// node where the parser's own tree takes over a kilobyte an LU, each node
// with its line. What a state file may not hold is found while it is read:
// a second document, a tag, a nesting deeper than the parser takes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zephctl {

struct StateNode {
    enum class Kind : uint8_t { Null, Scalar, Sequence, Map };
    Kind kind = Kind::Null;
    bool plain = false;    // a scalar written without quotes
    int line = 0;          // 1-based; 0 when not known
    std::string_view text; // a scalar's value, held by the tree
    // A sequence's items; a map's keys and values, a key before its value,
    // held by the tree (set when the collection ends). An alias is the
    // anchored node itself (shared, never copied).
    const StateNode *const *items = nullptr;
    uint32_t count = 0;

    bool IsNull() const { return kind == Kind::Null; }
    bool IsScalar() const { return kind == Kind::Scalar; }
    bool IsSequence() const { return kind == Kind::Sequence; }
    bool IsMap() const { return kind == Kind::Map; }
    size_t size() const { return IsMap() ? count / 2 : count; }
    const StateNode &operator[](size_t i) const { return *items[i]; }
    const StateNode &Key(size_t i) const { return *items[2 * i]; }
    const StateNode &Value(size_t i) const { return *items[2 * i + 1]; }
};

// A file of many LUs makes a node or five an LU: each node is a few dozen
// bytes, and the texts and item lists lie packed in the tree's chunks.
struct StateTree {
    std::deque<StateNode> nodes; // owns every node
    const StateNode *root = nullptr;
    // Room for size bytes, aligned for a pointer, that lives as the tree.
    void *Take(size_t size);

  private:
    std::vector<std::unique_ptr<unsigned char[]>> chunks_, large_;
    size_t left_ = 0; // free bytes at the end of the last of chunks_
};

// Something the text may not hold: its line (0: the whole file), the key
// path ("local_lus[0].lu_name", "" for the file) and why.
struct StateTextProblem {
    int line = 0;
    std::string key;
    std::string message;
};

// Reads text into tree; json says the text is JSON (its own parser has
// accepted it), for the messages. False, with the problems, when the text
// is not one YAML document without tags.
bool ReadStateTree(const std::string &text, bool json, StateTree *tree,
                   std::vector<StateTextProblem> *problems);

} // namespace zephctl
