// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Unified diff. The shortest edit script comes from Myers' O(ND) search;
// past a bound on the edit distance (texts that share next to nothing) it
// falls back to "every line removed, every line added", which is still a
// correct diff, so that memory stays bounded.
#include "tools/zephctl/start/unified_diff.h"

#include <algorithm>
#include <vector>

namespace zephctl {

namespace {

struct Line {
    std::string text;
    bool newline; // the line ended with '\n'
    bool operator==(const Line &o) const { return newline == o.newline && text == o.text; }
};

std::vector<Line> SplitLines(const std::string &s) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < s.size()) {
        size_t nl = s.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back({s.substr(start), false});
            break;
        }
        lines.push_back({s.substr(start, nl - start), true});
        start = nl + 1;
    }
    return lines;
}

enum class Op { Keep, Remove, Add };
struct Edit {
    Op op;
    size_t a, b; // line indexes in before and after
};

constexpr long maxDistance = 4000;

std::vector<Edit> FallbackScript(size_t n, size_t m) {
    std::vector<Edit> e;
    for (size_t i = 0; i < n; i++)
        e.push_back({Op::Remove, i, 0});
    for (size_t j = 0; j < m; j++)
        e.push_back({Op::Add, n, j});
    return e;
}

std::vector<Edit> EditScript(const std::vector<Line> &a, const std::vector<Line> &b) {
    const long n = (long)a.size(), m = (long)b.size();
    // trace[d][k + d]: the furthest x on diagonal k (x - y) after d edits.
    std::vector<std::vector<long>> trace;
    auto down = [&trace](long d, long k) { // step d reached diagonal k by an added line
        const std::vector<long> &p = trace[(size_t)d - 1];
        return k == -d || (k != d && p[(size_t)(k - 1 + d - 1)] < p[(size_t)(k + 1 + d - 1)]);
    };
    long found = -1;
    for (long d = 0; d <= std::min(n + m, maxDistance) && found < 0; d++) {
        std::vector<long> v((size_t)(2 * d + 1));
        for (long k = -d; k <= d; k += 2) {
            long x = 0;
            if (d > 0) {
                const std::vector<long> &p = trace[(size_t)d - 1];
                x = down(d, k) ? p[(size_t)(k + 1 + d - 1)] : p[(size_t)(k - 1 + d - 1)] + 1;
            }
            long y = x - k;
            while (x < n && y < m && a[(size_t)x] == b[(size_t)y]) {
                x++;
                y++;
            }
            v[(size_t)(k + d)] = x;
            if (x >= n && y >= m) found = d;
        }
        trace.push_back(std::move(v));
    }
    if (found < 0) return FallbackScript((size_t)n, (size_t)m);

    std::vector<Edit> rev;
    long x = n, y = m;
    for (long d = found; d > 0; d--) {
        long k = x - y;
        bool added = down(d, k);
        long prevK = added ? k + 1 : k - 1;
        long prevX = trace[(size_t)d - 1][(size_t)(prevK + d - 1)];
        long prevY = prevX - prevK;
        long midX = added ? prevX : prevX + 1; // after the edit, before the snake
        while (x > midX) {
            x--;
            y--;
            rev.push_back({Op::Keep, (size_t)x, (size_t)y});
        }
        rev.push_back({added ? Op::Add : Op::Remove, (size_t)prevX, (size_t)prevY});
        x = prevX;
        y = prevY;
    }
    while (x > 0) {
        x--;
        y--;
        rev.push_back({Op::Keep, (size_t)x, (size_t)y});
    }
    std::reverse(rev.begin(), rev.end());
    return rev;
}

std::string Range(size_t start, size_t count) {
    // diff -u numbers from 1; an empty range names the line before it.
    size_t first = count == 0 ? start : start + 1;
    return count == 1 ? std::to_string(first) : std::to_string(first) + "," + std::to_string(count);
}

void PutLine(std::string &out, char mark, const Line &l) {
    out += mark;
    out += l.text;
    out += '\n';
    if (!l.newline) out += "\\ No newline at end of file\n";
}

} // namespace

std::string UnifiedDiff(const std::string &before, const std::string &after,
                        const std::string &beforeLabel, const std::string &afterLabel,
                        int context) {
    std::vector<Line> a = SplitLines(before), b = SplitLines(after);
    std::vector<Edit> e = EditScript(a, b);
    const size_t ctx = (size_t)std::max(context, 0);
    std::string out;
    size_t i = 0;
    while (i < e.size()) {
        if (e[i].op == Op::Keep) {
            i++;
            continue;
        }
        // One hunk: changes whose kept lines between them are at most
        // 2 * ctx, with ctx kept lines before and after.
        size_t start = i >= ctx ? i - ctx : 0;
        size_t lastChange = i;
        for (size_t k = i + 1; k < e.size(); k++) {
            if (e[k].op != Op::Keep)
                lastChange = k;
            else if (k - lastChange > 2 * ctx)
                break;
        }
        size_t end = std::min(lastChange + ctx + 1, e.size());
        size_t aStart = e[start].a, bStart = e[start].b, aCount = 0, bCount = 0;
        std::string body;
        for (size_t j = start; j < end; j++) {
            const Edit &x = e[j];
            if (x.op != Op::Add) aCount++;
            if (x.op != Op::Remove) bCount++;
            if (x.op == Op::Keep)
                PutLine(body, ' ', a[x.a]);
            else if (x.op == Op::Remove)
                PutLine(body, '-', a[x.a]);
            else
                PutLine(body, '+', b[x.b]);
        }
        if (out.empty()) out = "--- " + beforeLabel + "\n+++ " + afterLabel + "\n";
        out += "@@ -" + Range(aStart, aCount) + " +" + Range(bStart, bCount) + " @@\n" + body;
        i = end;
    }
    return out;
}

} // namespace zephctl
