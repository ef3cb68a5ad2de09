// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// event_capture.h - a verb issued with ZEPH_TRACE_EVENT naming a descriptor
// of zephctl's own, so that zephctl reads the library's account of it. The
// caller's own ZEPH_TRACE_EVENT is put back afterwards, and the events are
// copied to the target it names, so that a user's trace still reaches them.
#pragma once

#include <functional>
#include <string>

namespace zephctl {

// Where a ZEPH_TRACE_EVENT (or ZEPH_TRACE) value sends the lines, read as
// the library reads it: unset, "", "0", "false": off; "1", "2", "true":
// standard error; "3" to "9": that descriptor; an absolute path: appended
// to that regular file; anything else: off.
struct TraceTarget {
    enum Kind { Off, Stderr, Descriptor, File } kind = Off;
    int fd = -1;      // Descriptor: its number
    std::string path; // File: the path
};
TraceTarget ParseTraceTarget(const char *value);

// Appends text, whole lines, to the target, one write per line; a target
// that cannot be opened or written gets nothing, and nothing else changes.
void ForwardEventLines(const TraceTarget &target, const std::string &text);

struct CapturedEvents {
    bool ok = false;     // the events were collected
    std::string problem; // when not: why
    std::string text;    // the lines the library wrote
};

// Whose events are collected: a verb's (the caller's own target gets a
// copy), or those of zephctl's look through the library's own routines,
// which are zephctl's alone (no verb was issued: the caller's targets,
// ZEPH_TRACE's included, get nothing of it).
enum class CaptureFor { Verb, Look };

// Runs issue() with ZEPH_TRACE_EVENT set to a descriptor from 3 to 9 that
// zephctl does not use (an anonymous memory file duplicated there: the
// library may write any amount while zephctl waits in the verb), then puts
// the variable back as it was, closes the descriptor and copies the lines
// to the caller's own target. When no such descriptor can be had, issue()
// runs with the environment as it is and ok is false.
CapturedEvents CaptureEvents(const std::function<void()> &issue,
                             CaptureFor whose = CaptureFor::Verb);

} // namespace zephctl
