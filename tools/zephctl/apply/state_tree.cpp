// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The state file's tree, built from yaml-cpp's parser events.
#include "tools/zephctl/apply/state_tree.h"

#include <cstring>
#include <sstream>
#include <unordered_map>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {

int LineOf(const YAML::Mark &m) {
    return m.is_null() || m.line < 0 ? 0 : m.line + 1;
}

// The most nodes a tree holds: a file of 100 000 local and 100 000 partner
// LUs takes about a million; each costs some 50 bytes.
const size_t maxNodes = 2000000;

// Thrown by the builder to stop the parser: enough nodes.
struct Enough {
    int line;
};

class Builder : public YAML::EventHandler {
  public:
    Builder(StateTree *tree, std::vector<StateTextProblem> *problems, size_t limit)
        : tree_(tree), problems_(problems), limit_(limit) {}

    void OnDocumentStart(const YAML::Mark &) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark &mark, YAML::anchor_t anchor) override {
        Add(StateNode::Kind::Null, mark, "?", anchor);
    }
    void OnAlias(const YAML::Mark &, YAML::anchor_t anchor) override {
        auto it = anchors_.find(anchor);
        if (it != anchors_.end()) Attach(it->second);
    }
    void OnScalar(const YAML::Mark &mark, const std::string &tag, YAML::anchor_t anchor,
                  const std::string &value) override {
        (void)Add(StateNode::Kind::Scalar, mark, tag, anchor, &value);
    }
    void OnSequenceStart(const YAML::Mark &mark, const std::string &tag, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        Open(Add(StateNode::Kind::Sequence, mark, tag, anchor), false);
    }
    void OnSequenceEnd() override { Close(); }
    void OnMapStart(const YAML::Mark &mark, const std::string &tag, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        Open(Add(StateNode::Kind::Map, mark, tag, anchor), true);
    }
    void OnMapEnd() override { Close(); }

  private:
    struct Frame {
        StateNode *node;
        std::string path;
        bool map;
        std::string key; // a map's current key
        size_t index = 0;
        std::vector<const StateNode *> items; // until the collection ends
    };
    StateTree *tree_;
    std::vector<StateTextProblem> *problems_;
    size_t limit_;
    std::vector<Frame> stack_;
    std::unordered_map<YAML::anchor_t, const StateNode *> anchors_;

    // The key path of the next node of the innermost collection.
    std::string NextPath() const {
        if (stack_.empty()) return "";
        const Frame &f = stack_.back();
        if (!f.map) return f.path + "[" + std::to_string(f.index) + "]";
        std::string key = f.items.size() % 2 == 0 ? "" : f.key;
        if (key.empty()) return f.path;
        return f.path.empty() ? key : f.path + "." + key;
    }

    // A node of the kind, with its text for a scalar, attached where it
    // stands.
    StateNode *Add(StateNode::Kind kind, const YAML::Mark &mark, const std::string &tag,
                   YAML::anchor_t anchor, const std::string *text = nullptr) {
        // Plain nodes have the tag "?", quoted scalars "!": any other is a
        // tag of the file's, which would change what a value means
        // ("!!binary TFUx" is not the text "TFUx").
        if (!tag.empty() && tag != "?" && tag != "!") {
            const std::string core = "tag:yaml.org,2002:";
            std::string shown = tag.rfind(core, 0) == 0 ? "!!" + tag.substr(core.size()) : tag;
            problems_->push_back({LineOf(mark), NextPath(),
                                  "a YAML tag (" + Printable(shown) +
                                      ") is not read in a state file; write the value plain or "
                                      "quoted"});
        }
        if (tree_->nodes.size() >= limit_) throw Enough{LineOf(mark)};
        StateNode &n = tree_->nodes.emplace_back();
        n.kind = kind;
        n.line = LineOf(mark);
        if (text) {
            auto *room = static_cast<char *>(tree_->Take(text->size()));
            if (!text->empty()) memcpy(room, text->data(), text->size());
            n.text = std::string_view(room, text->size());
            n.plain = tag == "?";
        }
        if (anchor != YAML::NullAnchor) anchors_[anchor] = &n;
        Attach(&n);
        return &n;
    }

    void Attach(const StateNode *n) {
        if (stack_.empty()) {
            if (!tree_->root) tree_->root = n;
            return;
        }
        Frame &f = stack_.back();
        if (f.map && f.items.size() % 2 == 0)
            f.key = n->IsScalar() ? std::string(n->text) : "?";
        else if (!f.map)
            f.index++;
        f.items.push_back(n);
    }

    // A collection ends: its items go into the tree, packed.
    void Close() {
        Frame &f = stack_.back();
        const size_t bytes = f.items.size() * sizeof(const StateNode *);
        auto *room = static_cast<const StateNode **>(tree_->Take(bytes));
        if (bytes) memcpy(room, f.items.data(), bytes);
        f.node->items = room;
        f.node->count = (uint32_t)f.items.size();
        stack_.pop_back();
    }

    void Open(StateNode *n, bool map) {
        // The path of the collection itself: the one Attach has just used.
        std::string path;
        if (!stack_.empty()) {
            const Frame &f = stack_.back();
            if (f.map) {
                path = f.items.size() % 2 == 1 ? f.path
                                               : (f.path.empty() ? f.key : f.path + "." + f.key);
            } else {
                path = f.path + "[" + std::to_string(f.index - 1) + "]";
            }
        }
        stack_.push_back({n, path, map, "", 0, {}});
    }
};

// The chunks the texts and item lists are put in: large enough that a
// chunk's own cost is nothing, small enough that a small file takes little.
const size_t chunkBytes = 64 * 1024;

} // namespace

void *StateTree::Take(size_t size) {
    static void *nothing[1];
    if (size == 0) return nothing;
    size = (size + alignof(void *) - 1) & ~(alignof(void *) - 1);
    if (size > chunkBytes / 4) {
        // A long text or list has a chunk of its own; the current chunk's
        // free room stays for the small ones.
        large_.emplace_back(new unsigned char[size]);
        return large_.back().get();
    }
    if (size > left_) {
        chunks_.emplace_back(new unsigned char[chunkBytes]);
        left_ = chunkBytes;
    }
    void *p = chunks_.back().get() + (chunkBytes - left_);
    left_ -= size;
    return p;
}

bool ReadStateTree(const std::string &text, bool json, StateTree *tree,
                   std::vector<StateTextProblem> *problems) {
    const size_t before = problems->size();
    std::istringstream in(text);
    try {
        YAML::Parser parser(in);
        Builder builder(tree, problems, maxNodes);
        if (parser.HandleNextDocument(builder)) {
            // A second document is refused: reading only the first would
            // drop the other's items (and --prune delete them).
            // Only its first node is read, for its line; nor are more
            // documents counted: the parser may find them without end in
            // some broken text.
            StateTree second;
            std::vector<StateTextProblem> ignored;
            Builder rest(&second, &ignored, 1);
            bool more = false;
            int line = 0;
            try {
                more = parser.HandleNextDocument(rest);
                if (second.root) line = second.root->line;
            } catch (const Enough &e) {
                more = true;
                line = second.root ? second.root->line : e.line;
            }
            if (more)
                problems->push_back({line, "",
                                     "the file holds more than one YAML document; a state file "
                                     "is one document (remove the '---' that starts the second, "
                                     "or split the file)"});
        }
    } catch (const Enough &e) {
        problems->push_back(
            {e.line, "",
             "more than " + std::to_string(maxNodes) + " values: larger than a state file can be"});
    } catch (const YAML::DeepRecursion &e) {
        problems->push_back({LineOf(e.mark), "",
                             "nested too deeply: more than " + std::to_string(e.depth()) +
                                 " levels (a state file needs four)"});
    } catch (const YAML::Exception &e) {
        // JSON that its own parser took: what YAML's reader refuses is a
        // string, a \u escape beyond what it reads.
        problems->push_back({LineOf(e.mark), "",
                             json ? "a JSON string zephctl cannot read (" + e.msg +
                                        "); the values of a state file are ASCII"
                                  : "not valid YAML: " + e.msg});
    }
    return problems->size() == before;
}

} // namespace zephctl
