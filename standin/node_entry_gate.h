// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * node_entry_gate.h - the node's library across a fork. Each entry of the
 * library (APPC, the kernel queries, every member of the node's view)
 * holds a NodeEntry for its length; a fork waits until no other thread is
 * inside an entry, and an entry waits while a fork is being made. So a
 * child never inherits SQLite's mutexes or a store connection in the
 * middle of a call, and may call every entry. Internal to the stand-in
 * node.
 */
#ifndef ZEPH_STANDIN_NODE_ENTRY_GATE_H
#define ZEPH_STANDIN_NODE_ENTRY_GATE_H

class NodeEntry {
  public:
    NodeEntry();
    ~NodeEntry();
    NodeEntry(const NodeEntry &) = delete;
    NodeEntry &operator=(const NodeEntry &) = delete;
};

#endif /* ZEPH_STANDIN_NODE_ENTRY_GATE_H */
